// Flat-shaded low-poly models: the vertex colour as albedo, Lambert light from up to four scene
// lights plus ambient (the content tool gives every face its own vertices and normal).
@shader Lit/VertexColor
@tag RenderType Opaque
@property _Color color 1 1 1 1
@pass
@state cull=off
@vertex
out vec4 v_color;
out vec3 v_normal;
out vec3 v_world;
void main() {
    vec4 world = u_Model * vec4(a_Position, 1.0);
    v_world = world.xyz;
    v_normal = mat3(u_Model) * a_Normal;
    v_color = a_Color;
    gl_Position = u_ViewProj * world;
}
@fragment
uniform vec4 _Color;
in vec4 v_color;
in vec3 v_normal;
in vec3 v_world;
out vec4 fragColor;
void main() {
    vec3 n = normalize(v_normal);
    vec3 light = u_Ambient.rgb;
    for (int i = 0; i < 4; ++i) {
        if (i >= u_LightCount) break;
        vec3 toLight;
        float attenuation = 1.0;
        if (u_LightPos[i].w == 0.0) {
            toLight = -normalize(u_LightPos[i].xyz);
        } else {
            vec3 d = u_LightPos[i].xyz - v_world;
            float range = max(u_LightColor[i].w, 0.0001);
            toLight = normalize(d);
            attenuation = clamp(1.0 - dot(d, d) / (range * range), 0.0, 1.0);
        }
        light += u_LightColor[i].rgb * max(dot(n, toLight), 0.0) * attenuation;
    }
    vec4 albedo = v_color * _Color;
    fragColor = vec4(albedo.rgb * light, albedo.a);
}
