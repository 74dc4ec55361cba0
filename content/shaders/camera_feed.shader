// Shows the live camera image ("_MainTex") where the object lands on screen, so that the object
// shows exactly what the video-background plane shows behind it. "_Projection" holds the capture's
// factors: x = -1, y = -(texture aspect) / (plane height in viewport units); zw scale further.
// "_MainTexR" is the quarter turn between a phone's screen and its camera sensor (xy first row, zw
// second); the desktop's camera texture is stored the way the screen shows it, so the point is
// turned to sensor axes and back (the transpose), which leaves it as it is.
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
uniform vec4 _MainTex_TexelSize;
void main() {
    vec2 c = gl_FragCoord.xy * u_ScreenSize.zw - 0.5;  // viewport point from the centre
    vec2 r = vec2(dot(_MainTexR.xy, c), dot(_MainTexR.zw, c));
    vec2 v = vec2(dot(_MainTexR.xz, r), dot(_MainTexR.yw, r));
    float textureAspect = _MainTex_TexelSize.z / max(_MainTex_TexelSize.w, 1.0);
    float screenAspect = u_ScreenSize.x / u_ScreenSize.y;
    // One over the plane's height in viewport units; its width is that height x the aspects' ratio.
    float k = _Projection.x * _Projection.y / textureAspect;
    vec2 uv = vec2(v.x * screenAspect / textureAspect, v.y) * k * _Projection.zw + 0.5;
    fragColor = vec4(texture(_MainTex, uv).rgb, 1.0);
}
