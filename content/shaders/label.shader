// The label band: the label art ("_LabelTex") over the blurred prepass image ("_VideoTex"),
// tinted by "_Color"; "_Offset" moves the band in object space.
@shader Vemora/Label
@tag RenderType Opaque
@property _VideoTex texture black
@property _LabelTex texture clear
@property _Color color 1 1 1 1
@property _Offset vector 0 0 0 0
@pass
@state cull=off
@vertex
uniform vec4 _Offset;
out vec2 v_uv;
void main() {
    v_uv = a_UV0;
    gl_Position = u_MVP * vec4(a_Position + _Offset.xyz, 1.0);
}
@fragment
uniform sampler2D _VideoTex;
uniform sampler2D _LabelTex;
uniform vec4 _Color;
in vec2 v_uv;
out vec4 fragColor;
void main() {
    vec4 under = texture(_VideoTex, v_uv);
    vec4 art = texture(_LabelTex, v_uv);
    fragColor = vec4(mix(under.rgb, art.rgb, art.a), 1.0) * _Color;
}
