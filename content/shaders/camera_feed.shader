// Shows the live camera image ("_MainTex") where the object lands on screen. The screen point,
// centred, is turned by the 2x2 matrix "_MainTexR" (xy first row, zw second) and scaled by
// "_Projection" (xy factors, zw extra scale) into the camera texture.
@shader Vemora/CameraFeed
@tag RenderType Opaque
@property _MainTex texture black
@property _MainTexR vector 1 0 0 1
@property _Projection vector 1 1 1 1
@property _Offset vector 0 0 0 0
@pass
@state cull=off
@vertex
uniform vec4 _Offset;
void main() { gl_Position = u_MVP * vec4(a_Position + _Offset.xyz, 1.0); }
@fragment
uniform sampler2D _MainTex;
uniform vec4 _MainTexR;
uniform vec4 _Projection;
out vec4 fragColor;
void main() {
    vec2 c = gl_FragCoord.xy * u_ScreenSize.zw - 0.5;
    vec2 r = vec2(dot(_MainTexR.xy, c), dot(_MainTexR.zw, c));
    vec2 uv = r * _Projection.xy * _Projection.zw + 0.5;
    fragColor = vec4(texture(_MainTex, uv).rgb, 1.0);
}
