// The UI quad: texture times vertex colour, with edges softened over one screen pixel using the
// quad's on-screen size "_FWidth" (width, height in pixels); the second uv set offsets the lookup.
@shader Vemora/UIQuad
@tag RenderType Transparent
@property _MainTex texture white
@property _FWidth vector 64 64 0 0
@pass
@state blend=alpha ztest=always zwrite=off cull=off
@vertex
out vec2 v_uv;
out vec2 v_quad;
out vec4 v_color;
void main() {
    v_uv = a_UV0 + a_UV1;
    v_quad = a_UV0;
    v_color = a_Color;
    gl_Position = u_MVP * vec4(a_Position, 1.0);
}
@fragment
uniform sampler2D _MainTex;
uniform vec4 _FWidth;
in vec2 v_uv;
in vec2 v_quad;
in vec4 v_color;
out vec4 fragColor;
void main() {
    vec2 edge = min(v_quad, 1.0 - v_quad) * max(_FWidth.xy, vec2(1.0));
    float coverage = clamp(min(edge.x, edge.y) + 0.5, 0.0, 1.0);
    vec4 c = texture(_MainTex, v_uv) * v_color;
    fragColor = vec4(c.rgb, c.a * coverage);
}
