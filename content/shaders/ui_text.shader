// UI glyph runs: the glyph atlas holds coverage in its alpha (white colour); the vertex colour
// tints it.
@shader UI/Text
@tag RenderType Transparent
@property _MainTex texture white
@pass
@state blend=alpha ztest=always zwrite=off cull=off
@vertex
out vec2 v_uv;
out vec4 v_color;
void main() {
    v_uv = a_UV0;
    v_color = a_Color;
    gl_Position = u_MVP * vec4(a_Position, 1.0);
}
@fragment
uniform sampler2D _MainTex;
in vec2 v_uv;
in vec4 v_color;
out vec4 fragColor;
void main() { fragColor = vec4(v_color.rgb, v_color.a * texture(_MainTex, v_uv).a); }
