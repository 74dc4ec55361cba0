/*
 * Turns the text of a shader asset into a ShaderSource, and a parsed pass back into GLSL ready to
 * compile. The parser walks the text once, line by line: lines that start with '@' are split into
 * words and change the result or choose a section, and other lines are collected for the section
 * that is open. The first error ends the parse, so a half-filled result never reaches the caller.
 * The line numbers stored while parsing come back as #line directives when a stage is built, which
 * ties the two halves together.
 */
#include "engine/gfx/shader_source.h"

#include <sstream>

namespace engine {
namespace {

// Splits on runs of whitespace, so tabs and repeated spaces do not matter and no word is ever
// empty.
std::vector<std::string> Words(const std::string& line) {
    std::istringstream in(line);
    std::vector<std::string> words;
    std::string w;
    while (in >> w) words.push_back(w);
    return words;
}

// The whole word has to be a number: stof stops at the first character it cannot use, so "1.5x"
// gives used = 3 against a size of 4 and is refused. stof throws on words such as "abc" and on
// values out of range, which the catch turns into false.
bool ParseFloat(const std::string& s, float& out) {
    try {
        std::size_t used = 0;
        out = std::stof(s, &used);
        return used == s.size();
    } catch (...) {
        return false;
    }
}

// Changes only the keys that are named, so the others keep their defaults or what an earlier
// @state of the same pass set. Words are applied from left to right, and a repeated key takes its
// last value.
bool ParseState(const std::vector<std::string>& words, RenderState& state, std::string& why) {
    for (std::size_t i = 1; i < words.size(); ++i) {
        const std::string& w = words[i];
        const auto eq = w.find('=');
        if (eq == std::string::npos) {
            why = "expected key=value in @state, got '" + w + "'";
            return false;
        }
        // Cuts at the first '=': "blend=add" has eq = 5 and gives "blend" and "add". With spaces
        // around the '=' the pair arrives as separate words and is refused above.
        const std::string key = w.substr(0, eq), value = w.substr(eq + 1);
        if (key == "blend") {
            if (value == "off")
                state.blend = BlendMode::Off;
            else if (value == "alpha")
                state.blend = BlendMode::Alpha;
            else if (value == "add")
                state.blend = BlendMode::Additive;
            else if (value == "premultiplied")
                state.blend = BlendMode::Premultiplied;
            else {
                why = "unknown blend '" + value + "'";
                return false;
            }
        } else if (key == "ztest") {
            if (value == "lequal")
                state.depthTest = CompareFunc::LessEqual;
            else if (value == "less")
                state.depthTest = CompareFunc::Less;
            else if (value == "always")
                state.depthTest = CompareFunc::Always;
            else {
                why = "unknown ztest '" + value + "'";
                return false;
            }
        } else if (key == "zwrite") {
            if (value == "on")
                state.depthWrite = true;
            else if (value == "off")
                state.depthWrite = false;
            else {
                why = "zwrite must be on or off";
                return false;
            }
        } else if (key == "cull") {
            if (value == "back")
                state.cull = CullMode::Back;
            else if (value == "front")
                state.cull = CullMode::Front;
            else if (value == "off")
                state.cull = CullMode::Off;
            else {
                why = "unknown cull '" + value + "'";
                return false;
            }
        } else {
            why = "unknown state '" + key + "'";
            return false;
        }
    }
    return true;
}

bool ParseProperty(const std::vector<std::string>& words, ShaderPropertyDecl& p, std::string& why) {
    if (words.size() < 3) {
        why = "@property needs a name and a kind";
        return false;
    }
    // words[0] is the directive itself, so the name, the kind and the values start at index 1, 2
    // and 3.
    p.name = words[1];
    const std::string& kind = words[2];
    std::size_t expected = 0;
    if (kind == "float") {
        p.kind = ShaderPropertyKind::Float;
        expected = 1;
    } else if (kind == "vector") {
        p.kind = ShaderPropertyKind::Vector;
        expected = 4;
    } else if (kind == "color") {
        p.kind = ShaderPropertyKind::Color;
        expected = 4;
    } else if (kind == "texture") {
        p.kind = ShaderPropertyKind::Texture;
        // The default is optional for textures. It is checked here so that a misspelt one is
        // reported with its line.
        p.textureDefault = words.size() > 3 ? words[3] : "white";
        if (p.textureDefault != "white" && p.textureDefault != "black" &&
            p.textureDefault != "gray" && p.textureDefault != "bump" &&
            p.textureDefault != "clear") {
            why = "unknown texture default '" + p.textureDefault + "'";
            return false;
        }
        return true;
    } else {
        why = "unknown property kind '" + kind + "'";
        return false;
    }
    // Three words come before the values, so a float needs 4 words in all and a color 7. Checking
    // the count first keeps words[3 + i] in range below.
    if (words.size() != 3 + expected) {
        why = "@property " + p.name + " expects " + std::to_string(expected) + " value(s)";
        return false;
    }
    for (std::size_t i = 0; i < expected; ++i) {
        if (!ParseFloat(words[3 + i], p.value[i])) {
            why = "not a number: '" + words[3 + i] + "'";
            return false;
        }
    }
    return true;
}

}  // namespace

std::optional<ShaderSource> ParseShaderSource(const std::string& text, std::string& error) {
    ShaderSource shader;
    ShaderStageSource* stage = nullptr;  // where GLSL lines go
    bool inPass = false;
    std::istringstream in(text);
    std::string line;
    int number = 0;
    // Reads number by reference, so an error names the line being parsed at the time of the call.
    auto fail = [&](const std::string& why) {
        error = "line " + std::to_string(number) + ": " + why;
        return std::nullopt;
    };
    while (std::getline(in, line)) {
        ++number;
        // getline removes only the '\n'. In a CRLF file a blank line would still hold '\r', which
        // the search below does not count as blank, and outside a section it would be refused as
        // GLSL.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        const auto first = line.find_first_not_of(" \t");
        if (first != std::string::npos && line[first] == '@') {
            // The line has at least its '@', so words[0] exists.
            const std::vector<std::string> words = Words(line.substr(first));
            const std::string& d = words[0];
            if (d == "@shader") {
                if (words.size() != 2) return fail("@shader needs one name (no spaces)");
                if (!shader.name.empty()) return fail("@shader given twice");
                shader.name = words[1];
                stage = nullptr;
            } else if (d == "@tag") {
                if (words.size() != 3) return fail("@tag needs a key and a value");
                // A key given again replaces the earlier value.
                shader.tags[words[1]] = words[2];
            } else if (d == "@property") {
                ShaderPropertyDecl p;
                std::string why;
                if (!ParseProperty(words, p, why)) return fail(why);
                shader.properties.push_back(p);
            } else if (d == "@common") {
                if (inPass) return fail("@common must come before the first @pass");
                // The section's text begins on the line after its directive.
                shader.common.firstLine = number + 1;
                stage = &shader.common;
            } else if (d == "@pass") {
                ShaderPassSource pass;
                if (words.size() > 1) pass.name = words[1];
                shader.passes.push_back(pass);
                inPass = true;
                // push_back may move the passes in memory, so a stage pointer into an earlier pass
                // must not outlive it. Clearing it also makes GLSL between @pass and the next
                // section an error.
                stage = nullptr;
            } else if (d == "@state") {
                if (!inPass) return fail("@state outside a @pass");
                std::string why;
                if (!ParseState(words, shader.passes.back().state, why)) return fail(why);
            } else if (d == "@vertex" || d == "@fragment") {
                if (!inPass) return fail(d + " outside a @pass");
                ShaderPassSource& pass = shader.passes.back();
                stage = d == "@vertex" ? &pass.vertex : &pass.fragment;
                if (!stage->text.empty()) return fail(d + " given twice in one pass");
                stage->firstLine = number + 1;
            } else {
                return fail("unknown directive " + d);
            }
            continue;
        }
        // With no section open, only blank lines and "//" comments are accepted.
        if (stage == nullptr) {
            if (first == std::string::npos || line.compare(first, 2, "//") == 0) continue;
            return fail("GLSL outside @common, @vertex or @fragment");
        }
        // Blank and comment lines inside a section are kept too; dropping one would shift the line
        // numbers of everything after it. getline took the newline off, so it is put back.
        stage->text += line;
        stage->text += '\n';
    }
    if (shader.name.empty()) {
        // No single line is to blame for a missing name, so the error points at the top of the
        // file.
        number = 1;
        return fail("missing @shader name");
    }
    // The loop has ended, so number is the count of lines and the errors from here on name the
    // last one.
    if (shader.passes.empty()) return fail("no @pass");
    for (std::size_t i = 0; i < shader.passes.size(); ++i) {
        const ShaderPassSource& pass = shader.passes[i];
        if (pass.vertex.text.empty() || pass.fragment.text.empty()) {
            return fail("pass " + std::to_string(i) + " needs both @vertex and @fragment");
        }
    }
    return shader;
}

// The #version line has to stay first, as GLSL ES requires. The common block comes after the
// built-in declarations and before the stage, so it can use the former and be used by the latter;
// it is compiled into both stages and must be valid in each.
std::string BuildStageSource(const ShaderSource& shader, const ShaderPassSource& pass,
                             bool vertexStage) {
    std::string out =
        "#version 300 es\n"
        "precision highp float;\n"
        "precision highp int;\n"
        "uniform mat4 u_Model;\n"
        "uniform mat4 u_View;\n"
        "uniform mat4 u_Proj;\n"
        "uniform mat4 u_ViewProj;\n"
        "uniform mat4 u_MVP;\n"
        "uniform vec4 u_CameraPos;\n"
        "uniform vec4 u_Time;\n"
        "uniform vec4 u_ScreenSize;\n"
        "uniform vec4 u_Ambient;\n"
        "uniform int u_LightCount;\n"
        "uniform vec4 u_LightPos[4];\n"
        "uniform vec4 u_LightColor[4];\n";
    // Vertex attributes exist only in the vertex stage; in a fragment shader, "in" would declare
    // values coming from the vertex stage.
    if (vertexStage) {
        out +=
            "layout(location = 0) in vec3 a_Position;\n"
            "layout(location = 1) in vec3 a_Normal;\n"
            "layout(location = 2) in vec2 a_UV0;\n"
            "layout(location = 3) in vec2 a_UV1;\n"
            "layout(location = 4) in vec4 a_Color;\n";
    }
    if (!shader.common.text.empty()) {
        out += "#line " + std::to_string(shader.common.firstLine) + "\n";
        out += shader.common.text;
    }
    const ShaderStageSource& stage = vertexStage ? pass.vertex : pass.fragment;
    out += "#line " + std::to_string(stage.firstLine) + "\n";
    out += stage.text;
    return out;
}

}  // namespace engine
