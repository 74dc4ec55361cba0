// The camera image on the video-background plane, behind everything else.
@shader Video/Background
@tag RenderType Background
@tag Queue Background
@property _MainTex texture black
@pass
@state ztest=always zwrite=off cull=off
@vertex
out vec2 v_uv;
void main() {
    v_uv = a_UV0;
    gl_Position = u_MVP * vec4(a_Position, 1.0);
}
@fragment
uniform sampler2D _MainTex;
in vec2 v_uv;
out vec4 fragColor;
void main() { fragColor = vec4(texture(_MainTex, v_uv).rgb, 1.0); }
