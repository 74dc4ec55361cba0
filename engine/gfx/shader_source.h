#pragma once
// The text format of shader assets (content/shaders/*.shader), parsed without a GPU.
//
//   @shader Unlit/Texture            name the asset is found by (required, once)
//   @tag RenderType Opaque           tags (replacement shaders match on them)
//   @property _Color color 1 1 1 1   defaults: float V | vector X Y Z W | color R G B A |
//                                    texture white|black|gray|bump|clear
//   @common                          GLSL shared by both stages of every pass
//   @pass Horizontal                 a pass (name optional); passes are numbered from 0
//   @state blend=off|alpha|add|premultiplied ztest=lequal|less|always zwrite=on|off
//          cull=back|front|off
//   @vertex / @fragment              the pass's GLSL ES 3.00 stages (without #version)
//
// Lines starting with "//" before the first section are comments.
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "engine/gfx/gpu_device.h"

namespace engine {

enum class ShaderPropertyKind { Float, Vector, Color, Texture };

// A declared property with its default value.
struct ShaderPropertyDecl {
    std::string name;
    ShaderPropertyKind kind = ShaderPropertyKind::Float;
    float value[4] = {0, 0, 0, 0};
    std::string textureDefault = "white";
};

// One stage's source and the file line it starts on (for compiler messages).
struct ShaderStageSource {
    std::string text;
    int firstLine = 1;
};

struct ShaderPassSource {
    std::string name;
    RenderState state;
    ShaderStageSource vertex;
    ShaderStageSource fragment;
};

struct ShaderSource {
    std::string name;
    std::map<std::string, std::string> tags;
    std::vector<ShaderPropertyDecl> properties;
    ShaderStageSource common;
    std::vector<ShaderPassSource> passes;
};

// Parses one shader file. On failure returns nothing and sets `error` to "line N: reason".
std::optional<ShaderSource> ParseShaderSource(const std::string& text, std::string& error);

// The complete GLSL of one stage: version, precision, the engine's built-in uniforms and vertex
// attributes, the common block and the stage, with #line directives so that compiler messages
// name the lines of the .shader file.
std::string BuildStageSource(const ShaderSource& shader, const ShaderPassSource& pass,
                             bool vertexStage);

}  // namespace engine
