// Separable Gaussian blur (9 taps, sigma 2 texels). Pass 0 copies; passes 1 (horizontal) and 2
// (vertical) are the two halves of one blur iteration. Each pass reads its whole input and writes
// a texture of the same size; edges clamp.
@shader Vemora/GaussianBlur
@tag RenderType Opaque
@property _MainTex texture white
@common
uniform sampler2D _MainTex;
uniform vec4 _MainTex_TexelSize;
@pass Copy
@state ztest=always zwrite=off cull=off
@vertex
out vec2 v_uv;
void main() { v_uv = a_UV0; gl_Position = vec4(a_Position.xy, 0.0, 1.0); }
@fragment
in vec2 v_uv;
out vec4 fragColor;
void main() { fragColor = texture(_MainTex, v_uv); }
@pass Horizontal
@state ztest=always zwrite=off cull=off
@vertex
out vec2 v_uv;
void main() { v_uv = a_UV0; gl_Position = vec4(a_Position.xy, 0.0, 1.0); }
@fragment
in vec2 v_uv;
out vec4 fragColor;
const float kWeights[5] = float[5](0.2041637, 0.1801738, 0.1238315, 0.0662822, 0.0276306);
void main() {
    vec2 step = vec2(_MainTex_TexelSize.x, 0.0);
    vec4 sum = texture(_MainTex, v_uv) * kWeights[0];
    for (int i = 1; i < 5; ++i) {
        sum += texture(_MainTex, v_uv + step * float(i)) * kWeights[i];
        sum += texture(_MainTex, v_uv - step * float(i)) * kWeights[i];
    }
    fragColor = sum;
}
@pass Vertical
@state ztest=always zwrite=off cull=off
@vertex
out vec2 v_uv;
void main() { v_uv = a_UV0; gl_Position = vec4(a_Position.xy, 0.0, 1.0); }
@fragment
in vec2 v_uv;
out vec4 fragColor;
const float kWeights[5] = float[5](0.2041637, 0.1801738, 0.1238315, 0.0662822, 0.0276306);
void main() {
    vec2 step = vec2(0.0, _MainTex_TexelSize.y);
    vec4 sum = texture(_MainTex, v_uv) * kWeights[0];
    for (int i = 1; i < 5; ++i) {
        sum += texture(_MainTex, v_uv + step * float(i)) * kWeights[i];
        sum += texture(_MainTex, v_uv - step * float(i)) * kWeights[i];
    }
    fragColor = sum;
}
