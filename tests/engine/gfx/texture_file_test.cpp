// Textures loaded from files: the size is known at load, the pixels and mip levels read as the
// file holds them, a body that does not decode shows magenta with one error naming the asset,
// and a file that is no picture at all is refused at load.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/core/log.h"
#include "engine/gfx/image.h"
#include "engine/gfx/texture.h"
#include "engine/io/folders.h"

namespace engine {
namespace {

namespace fs = std::filesystem;

// A 4 x 2 picture: row 0 red and green, row 1 blue and white, two pixels each.
Image Picture() {
    Image image;
    image.width = 4;
    image.height = 2;
    const Color32 row0[] = {{255, 0, 0, 255}, {255, 0, 0, 255}, {0, 255, 0, 255}, {0, 255, 0, 255}};
    const Color32 row1[] = {
        {0, 0, 255, 255}, {0, 0, 255, 255}, {255, 255, 255, 255}, {255, 255, 255, 255}};
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 4; ++x) {
            const Color32 c = y == 0 ? row0[x] : row1[x];
            image.rgba.insert(image.rgba.end(), {c.r, c.g, c.b, c.a});
        }
    return image;
}

class TextureFile : public ::testing::Test {
  protected:
    void SetUp() override {
        // One folder per test and process: ctest runs the cases side by side.
        const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
        root_ = fs::path(::testing::TempDir()) /
                ("korvel_texture_file_" + std::to_string(::getpid()) + "_" + test->name());
        fs::remove_all(root_);
        fs::create_directories(root_ / "ui");
        Folders::SetContentRoot(root_);
        listener_ = Log::AddListener([this](const LogMessage& m) {
            if (m.type == LogType::Error) errors_.push_back(m.text);
        });
    }
    void TearDown() override {
        Log::Remove(listener_);
        fs::remove_all(root_);
    }
    void Write(const std::string& name, const std::vector<std::uint8_t>& bytes) {
        std::ofstream(root_ / "ui" / name, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()),
                   static_cast<std::streamsize>(bytes.size()));
    }
    fs::path root_;
    int listener_ = -1;
    std::vector<std::string> errors_;
};

TEST_F(TextureFile, PixelsAndMipsReadAsTheFileHoldsThem) {
    Write("card.png", EncodePng(Picture()));
    auto texture = Texture2D::Load("ui/card");
    ASSERT_TRUE(texture);
    EXPECT_EQ(texture->width(), 4);
    EXPECT_EQ(texture->height(), 2);
    EXPECT_EQ(texture->mipmapCount(), 3);
    EXPECT_EQ(texture->name(), "card");
    const std::vector<Color32> level0 = texture->GetPixels32(0);
    ASSERT_EQ(level0.size(), 8u);
    EXPECT_EQ(level0[0], (Color32{255, 0, 0, 255}));
    EXPECT_EQ(level0[3], (Color32{0, 255, 0, 255}));
    EXPECT_EQ(level0[4], (Color32{0, 0, 255, 255}));
    EXPECT_EQ(level0[7], (Color32{255, 255, 255, 255}));
    // Level 1 (2 x 1): each pixel the mean of a 2 x 2 square of level 0.
    const std::vector<Color32> level1 = texture->GetPixels32(1);
    ASSERT_EQ(level1.size(), 2u);
    EXPECT_EQ(level1[0], (Color32{128, 0, 128, 255}));
    EXPECT_EQ(level1[1], (Color32{128, 255, 128, 255}));
    EXPECT_TRUE(errors_.empty());
}

TEST_F(TextureFile, WritesBeforeTheFirstReadLandOnTheFilesPixels) {
    Write("card.png", EncodePng(Picture()));
    auto texture = Texture2D::Load("ui/card", false);
    ASSERT_TRUE(texture);
    texture->SetPixel(1, 1, Color{0, 0, 0, 1});
    const std::vector<Color32> pixels = texture->GetPixels32();
    EXPECT_EQ(pixels[5], (Color32{0, 0, 0, 255}));
    EXPECT_EQ(pixels[4], (Color32{0, 0, 255, 255}));  // the file's pixel beside it
    EXPECT_EQ(pixels[0], (Color32{255, 0, 0, 255}));
}

TEST_F(TextureFile, ABodyThatDoesNotDecodeShowsMagentaWithOneError) {
    std::vector<std::uint8_t> png = EncodePng(Picture());
    png.resize(40);  // the header and size survive, the pixels do not
    Write("cut.png", png);
    auto texture = Texture2D::Load("ui/cut");
    ASSERT_TRUE(texture);
    EXPECT_EQ(texture->width(), 4);
    EXPECT_TRUE(errors_.empty());
    const std::vector<Color32> pixels = texture->GetPixels32();
    ASSERT_EQ(pixels.size(), 8u);
    for (const Color32& p : pixels) EXPECT_EQ(p, (Color32{255, 0, 255, 255}));
    ASSERT_EQ(errors_.size(), 1u);
    EXPECT_NE(errors_[0].find("cut"), std::string::npos) << errors_[0];
    texture->GetPixels32();
    EXPECT_EQ(errors_.size(), 1u);  // decoded once
}

TEST_F(TextureFile, AFileThatIsNoPictureIsRefusedAtLoad) {
    Write("text.png", {'n', 'o', 't', ' ', 'a', ' ', 'p', 'n', 'g'});
    EXPECT_FALSE(Texture2D::Load("ui/text"));
    ASSERT_EQ(errors_.size(), 1u);
    EXPECT_NE(errors_[0].find("ui/text"), std::string::npos) << errors_[0];
}

}  // namespace
}  // namespace engine
