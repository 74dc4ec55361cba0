// Water ripples on the lake, drawn normally: a soft white ring, alpha blended.
@shader Vemora/Ripple
@tag RenderType Ripple
@property _Color color 1 1 1 0.6
@pass
@state blend=alpha zwrite=off cull=off
@vertex
out vec2 v_uv;
void main() {
    v_uv = a_UV0;
    gl_Position = u_MVP * vec4(a_Position, 1.0);
}
@fragment
uniform vec4 _Color;
in vec2 v_uv;
out vec4 fragColor;
void main() {
    float r = length(v_uv - 0.5) * 2.0;
    float ring = smoothstep(0.6, 0.8, r) * (1.0 - smoothstep(0.8, 1.0, r));
    fragColor = vec4(_Color.rgb, _Color.a * ring);
}
