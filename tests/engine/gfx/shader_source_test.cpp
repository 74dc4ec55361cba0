// Parsing shader assets: sections, states, properties, line numbers and the refusals.
#include "engine/gfx/shader_source.h"

#include <gtest/gtest.h>

namespace engine {
namespace {

// Feeds small shader texts to ParseShaderSource and checks either the parsed result or the error.
// The first test parses a two-pass asset and passes the result on to BuildStageSource, to see that
// the generated GLSL still refers to the asset's own lines. The parameterized suite gives one
// broken text per case and looks for a part of the message, so the wording around that part is
// free to change.
TEST(ShaderSource, ParsesPassesTagsStatesAndProperties) {
    const std::string text =
        "// comment\n"
        "@shader Test/Two\n"
        "@tag RenderType Transparent\n"
        "@property _Color color 1 0.5 0 1\n"
        "@property _MainTex texture black\n"
        "@common\n"
        "uniform vec4 _Color;\n"
        "@pass First\n"
        "@state blend=alpha ztest=always zwrite=off cull=off\n"
        "@vertex\n"
        "void main() { gl_Position = vec4(0.0); }\n"
        "@fragment\n"
        "out vec4 c; void main() { c = _Color; }\n"
        "@pass\n"
        "@vertex\n"
        "void main() { gl_Position = vec4(1.0); }\n"
        "@fragment\n"
        "out vec4 c; void main() { c = vec4(1.0); }\n";
    std::string error;
    auto s = ParseShaderSource(text, error);
    ASSERT_TRUE(s) << error;
    EXPECT_EQ(s->name, "Test/Two");
    EXPECT_EQ(s->tags.at("RenderType"), "Transparent");
    ASSERT_EQ(s->passes.size(), 2u);
    EXPECT_EQ(s->passes[0].name, "First");
    EXPECT_EQ(s->passes[0].state.blend, BlendMode::Alpha);
    EXPECT_EQ(s->passes[0].state.depthTest, CompareFunc::Always);
    EXPECT_FALSE(s->passes[0].state.depthWrite);
    EXPECT_EQ(s->passes[0].state.cull, CullMode::Off);
    EXPECT_EQ(s->passes[1].state.blend, BlendMode::Off);  // defaults
    EXPECT_TRUE(s->passes[1].state.depthWrite);
    ASSERT_EQ(s->properties.size(), 2u);
    EXPECT_EQ(s->properties[0].kind, ShaderPropertyKind::Color);
    // The default is 1 0.5 0 1, so index 1 holds the only 0.5 and a shifted or reordered value
    // shows.
    EXPECT_FLOAT_EQ(s->properties[0].value[1], 0.5f);
    EXPECT_EQ(s->properties[1].textureDefault, "black");
    // Compiler messages point into the .shader file: the fragment of pass 0 starts on line 13.
    EXPECT_EQ(s->passes[0].fragment.firstLine, 13);
    const std::string glsl = BuildStageSource(*s, s->passes[0], false);
    // Searching backwards from position 0 can match only at the start, which makes this a prefix
    // test. GLSL wants #version ahead of everything but blanks and comments.
    EXPECT_EQ(glsl.rfind("#version 300 es\n", 0), 0u);
    EXPECT_NE(glsl.find("#line 13\nout vec4 c;"), std::string::npos);
    EXPECT_NE(glsl.find("#line 7\nuniform vec4 _Color;"), std::string::npos);
}

// The name becomes the test's suffix, so it must be unique and hold only letters, digits or
// underscores.
struct BadCase {
    const char* name;
    const char* text;
    const char* expected;  // part of the error
};

class ShaderSourceRefuses : public ::testing::TestWithParam<BadCase> {};

TEST_P(ShaderSourceRefuses, WithLineAndReason) {
    std::string error;
    EXPECT_FALSE(ParseShaderSource(GetParam().text, error));
    EXPECT_NE(error.find(GetParam().expected), std::string::npos) << error;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ShaderSourceRefuses,
    ::testing::Values(
        BadCase{"NoName", "@pass\n@vertex\nx\n@fragment\ny\n", "line 1: missing @shader"},
        BadCase{"NoPass", "@shader A\n", "no @pass"},
        BadCase{"MissingFragment", "@shader A\n@pass\n@vertex\nvoid main(){}\n",
                "needs both @vertex and @fragment"},
        BadCase{"UnknownDirective", "@shader A\n@bogus\n", "line 2: unknown directive @bogus"},
        BadCase{"BadState", "@shader A\n@pass\n@state blend=sometimes\n", "line 3: unknown blend"},
        BadCase{"StateOutsidePass", "@shader A\n@state cull=off\n", "@state outside a @pass"},
        BadCase{"StrayGlsl", "@shader A\nvoid main() {}\n", "line 2: GLSL outside"},
        BadCase{"BadNumber", "@shader A\n@property _F float x\n", "not a number"},
        BadCase{"WrongValueCount", "@shader A\n@property _V vector 1 2\n", "expects 4 value"},
        BadCase{"TwoNames", "@shader A\n@shader B\n", "@shader given twice"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace engine
