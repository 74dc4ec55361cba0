// Writes depth only: hides what lies behind the bottle (the depth mask of a label).
@shader Vemora/DepthMask
@tag RenderType Opaque
@pass
@vertex
void main() { gl_Position = u_MVP * vec4(a_Position, 1.0); }
@fragment
out vec4 fragColor;
void main() { fragColor = vec4(0.0); }
