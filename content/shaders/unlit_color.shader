// One flat colour.
@shader Unlit/Color
@tag RenderType Opaque
@property _Color color 1 1 1 1
@pass
@vertex
void main() { gl_Position = u_MVP * vec4(a_Position, 1.0); }
@fragment
uniform vec4 _Color;
out vec4 fragColor;
void main() { fragColor = _Color; }
