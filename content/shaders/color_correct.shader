// Colour correction around a reference point: the texture tinted by "_Color", fading back to the
// plain texture with distance from "_RefPosition" (object space xyz, w = radius).
@shader Vemora/ColorCorrect
@tag RenderType Opaque
@property _MainTex texture white
@property _Color color 1 1 1 1
@property _RefPosition vector 0 0 0 1
@pass
@vertex
out vec2 v_uv;
out vec3 v_local;
void main() {
    v_uv = a_UV0;
    v_local = a_Position;
    gl_Position = u_MVP * vec4(a_Position, 1.0);
}
@fragment
uniform sampler2D _MainTex;
uniform vec4 _Color;
uniform vec4 _RefPosition;
in vec2 v_uv;
in vec3 v_local;
out vec4 fragColor;
void main() {
    float k = clamp(1.0 - distance(v_local, _RefPosition.xyz) / max(_RefPosition.w, 0.0001), 0.0, 1.0);
    vec4 base = texture(_MainTex, v_uv);
    fragColor = mix(base, base * _Color, k);
}
