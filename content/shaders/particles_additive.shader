// Particle quads: texture times vertex colour, added to what is behind.
@shader Particles/Additive
@tag RenderType Transparent
@property _MainTex texture white
@property _Color color 1 1 1 1
@pass
@state blend=add zwrite=off cull=off
@vertex
uniform vec4 _Color;
out vec2 v_uv;
out vec4 v_color;
void main() {
    v_uv = a_UV0;
    v_color = a_Color * _Color;
    gl_Position = u_MVP * vec4(a_Position, 1.0);
}
@fragment
uniform sampler2D _MainTex;
in vec2 v_uv;
in vec4 v_color;
out vec4 fragColor;
void main() { fragColor = texture(_MainTex, v_uv) * v_color; }
