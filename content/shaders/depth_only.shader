// Writes depth and no colour: hides the parts of the experience behind the bottle's surface
// while the camera image stays visible through it.
@shader Korvel/DepthOnly
@tag RenderType Opaque
@pass
@state blend=alpha zwrite=on cull=off
@vertex
void main() { gl_Position = u_MVP * vec4(a_Position, 1.0); }
@fragment
out vec4 fragColor;
void main() { fragColor = vec4(0.0); }
