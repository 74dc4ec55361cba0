// Replacement shader of the ripple camera: objects whose shader has the tag RenderType=Ripple are
// drawn as white height on black; every other object is skipped.
@shader Vemora/RippleHeight
@tag RenderType Ripple
@pass
@state blend=add zwrite=off cull=off
@vertex
out vec2 v_uv;
void main() {
    v_uv = a_UV0;
    gl_Position = u_MVP * vec4(a_Position, 1.0);
}
@fragment
in vec2 v_uv;
out vec4 fragColor;
void main() {
    float r = length(v_uv - 0.5) * 2.0;
    float h = 1.0 - smoothstep(0.0, 1.0, r);
    fragColor = vec4(h, h, h, 1.0);
}
