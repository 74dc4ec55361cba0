// Texture times colour, no lighting.
@shader Unlit/Texture
@tag RenderType Opaque
@property _MainTex texture white
@property _Color color 1 1 1 1
@pass
@vertex
out vec2 v_uv;
void main() {
    v_uv = a_UV0;
    gl_Position = u_MVP * vec4(a_Position, 1.0);
}
@fragment
uniform sampler2D _MainTex;
uniform vec4 _Color;
in vec2 v_uv;
out vec4 fragColor;
void main() { fragColor = texture(_MainTex, v_uv) * _Color; }
