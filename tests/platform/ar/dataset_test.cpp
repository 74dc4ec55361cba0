// Data sets: the manifest's checks, the feature file's integrity checks, the compiler's refusal of
// images with too few features, and loading by name, folder or file.
#include "platform/ar/vision/dataset.h"

#include <gtest/gtest.h>

#include <fstream>
#include <opencv2/imgproc.hpp>

#include "tests/platform/ar/ar_test_data.h"
#include "tools/dataset/compiler.h"

namespace platform::ar {
namespace {

using testing::TempDir;

// Binary mode keeps the bytes as given on every platform, which the damaged feature files need. An
// existing file is overwritten, so a path can be used again.
void Write(const std::string& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
}

struct ManifestCase {
    const char* name;
    const char* json;
    const char* fault;  // part of the expected message
};

class ManifestErrors : public ::testing::TestWithParam<ManifestCase> {};

// A refused manifest must name both the file and the fault, and must leave the caller's object
// alone; the name set beforehand shows whether anything was written to it.
TEST_P(ManifestErrors, RefusedWithTheFileAndTheFault) {
    TempDir dir;
    const std::string path = dir / "dataset.json";
    Write(path, GetParam().json);
    Manifest m;
    m.name = "untouched";
    std::string error;
    EXPECT_FALSE(LoadManifest(path, m, error));
    EXPECT_NE(error.find(path), std::string::npos) << error;
    EXPECT_NE(error.find(GetParam().fault), std::string::npos) << error;
    EXPECT_EQ(m.name, "untouched");
}

// Each text is wrong in one respect, so the message can be tied to that fault. Paths such as
// /targets/0/width point into the JSON, counting targets from 0. BadBottle gives a top radius but
// no bottom one.
INSTANTIATE_TEST_SUITE_P(
    Manifest, ManifestErrors,
    ::testing::Values(
        ManifestCase{"NotJson", "{nope", "not valid JSON"},
        ManifestCase{"NoName", R"({"targets":[{"name":"a","image":"a.png","width":1}]})", "/name"},
        ManifestCase{"NameWithSlash",
                     R"({"name":"../x","targets":[{"name":"a","image":"a.png","width":1}]})",
                     "path separator"},
        ManifestCase{"NoTargets", R"({"name":"x","targets":[]})", "/targets"},
        ManifestCase{"ZeroWidth",
                     R"({"name":"x","targets":[{"name":"a","image":"a.png","width":0}]})",
                     "/targets/0/width"},
        ManifestCase{"NoImage", R"({"name":"x","targets":[{"name":"a","width":1}]})",
                     "/targets/0/image"},
        ManifestCase{
            "DuplicateTarget",
            R"({"name":"x","targets":[{"name":"a","image":"a.png","width":1},{"name":"a","image":"b.png","width":1}]})",
            "duplicate target name 'a'"},
        ManifestCase{
            "BadBottle",
            R"({"name":"x","targets":[{"name":"a","image":"a.png","width":1,"bottle":{"topRadius":1}}]})",
            "bottle"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ManifestTest, MissingFileIsNamed) {
    Manifest m;
    std::string error;
    EXPECT_FALSE(LoadManifest("/nonexistent/dataset.json", m, error));
    EXPECT_NE(error.find("/nonexistent/dataset.json"), std::string::npos);
}

// Compiles one data set for all its tests, which only read it; a test that needs a damaged or
// changed set works on a copy in its own folder.
class CompiledDataSet : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        dir_ = new TempDir;
        // The folder is empty if compiling failed, which the first test checks for.
        folder_ = testing::MakeWineDataSet(*dir_, "two-wines", {"merlot", "chardonnay"});
    }
    static void TearDownTestSuite() { delete dir_; }
    // The feature file is named after the data set, not after the manifest file.
    static std::string FeaturePath() { return folder_ + "/two-wines.features"; }
    static inline TempDir* dir_ = nullptr;
    static inline std::string folder_;
};

// The four forms lead to the same set: its name looked up under the root, its folder, its manifest
// and its feature file. Targets keep the order of the manifest.
TEST_F(CompiledDataSet, LoadsByNameFolderAndFileWithThePathContainingTheName) {
    ASSERT_FALSE(folder_.empty());
    for (const std::string& how :
         {std::string("two-wines"), folder_, folder_ + "/dataset.json", FeaturePath()}) {
        DataSetData data;
        std::string error;
        ASSERT_TRUE(LoadDataSetData(how, {dir_->path().string()}, data, error))
            << how << ": " << error;
        EXPECT_EQ(data.name, "two-wines");
        EXPECT_NE(data.path.find("two-wines"), std::string::npos);
        ASSERT_EQ(data.targets.size(), 2u);
        EXPECT_EQ(data.targets[0].name, "merlot-full");
        EXPECT_EQ(data.targets[1].name, "chardonnay-full");
        EXPECT_GT(data.targets[0].features.frontalCount, tools::dataset::kMinFeatures);
        // MakeWineDataSet gives only a width, so the height has to come from the image's
        // proportions.
        EXPECT_NEAR(data.targets[0].geometry.height / data.targets[0].geometry.width,
                    double(tools::labels::kLabelHeight) / tools::labels::kLabelWidth, 1e-9);
    }
}

// A name must not lead out of the root, as .. would. Each refusal also has to say something, since
// callers show the error text.
TEST_F(CompiledDataSet, UnknownNameAndPathTricksAreRefused) {
    for (const std::string& how : {std::string("no-such-set"), std::string(".."), std::string()}) {
        DataSetData data;
        std::string error;
        EXPECT_FALSE(LoadDataSetData(how, {dir_->path().string()}, data, error)) << how;
        EXPECT_FALSE(error.empty());
    }
}

// Each way of damaging the feature file is caught by its checks, with the file named.
TEST_F(CompiledDataSet, DamagedFeatureFilesAreRefused) {
    std::ifstream in(FeaturePath(), std::ios::binary);
    const std::string good((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // Makes sure that the cuts and the changed byte below fall inside real data.
    ASSERT_GT(good.size(), 100u);
    TempDir copy;
    std::string flipped = good;
    // Changes one bit in the middle and leaves the length alone, so checking the size or the start
    // of the file is not enough to notice it.
    flipped[good.size() / 2] ^= 0x20;
    // The magic is eight bytes long and is replaced by eight others, so everything after it stays
    // at its place.
    const std::pair<const char*, std::string> damages[] = {
        {"empty", ""},
        {"truncated", good.substr(0, good.size() / 3)},
        {"flipped byte", flipped},
        {"wrong magic", "XXXXXXXX" + good.substr(8)},
    };
    for (const auto& [what, bytes] : damages) {
        const std::string path = copy / "damaged.features";
        Write(path, bytes);
        std::vector<TargetModel> targets;
        std::string error;
        EXPECT_FALSE(LoadFeatureFile(path, targets, error)) << what;
        EXPECT_NE(error.find(path), std::string::npos) << what << ": " << error;
    }
}

// The file's layout does not depend on the machine that wrote it: its numbers are little-endian
// (after the magic and the version: the target count, then the first name's length and text).
TEST_F(CompiledDataSet, FeatureFileNumbersAreLittleEndian) {
    std::ifstream in(FeaturePath(), std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_GT(bytes.size(), 40u);
    const auto u32 = [&](std::size_t at) {
        std::uint32_t v = 0;
        // Starts from the last byte, which is the highest in little-endian order: 02 00 00 00
        // gives 2 on any machine. The cast to unsigned char keeps bytes from 0x80 up from being
        // sign-extended into the higher bits.
        for (int i = 3; i >= 0; --i) v = (v << 8) | static_cast<unsigned char>(bytes[at + i]);
        return v;
    };
    EXPECT_EQ(bytes.substr(0, 8), "KVARFEAT");
    EXPECT_EQ(u32(12), 2u);
    EXPECT_EQ(u32(16), std::string("merlot-full").size());
    EXPECT_EQ(bytes.substr(20, 11), "merlot-full");
}

TEST_F(CompiledDataSet, AManifestTargetMissingFromTheFeatureFileAsksForARebuild) {
    // The manifest is changed below, so this works on a copy and leaves the shared set intact for
    // the other tests.
    TempDir copy;
    std::filesystem::copy(folder_, copy.path() / "two-wines",
                          std::filesystem::copy_options::recursive);
    const std::string manifest = (copy.path() / "two-wines" / "dataset.json").string();
    Manifest m;
    std::string error;
    ASSERT_TRUE(LoadManifest(manifest, m, error));
    // The new target uses an image that exists and a valid width, so the manifest itself is
    // accepted. Only the feature file, which was compiled before, knows nothing of it.
    m.targets.push_back({"extra", "merlot-full.png", 0.05});
    ASSERT_TRUE(SaveManifest(m, manifest, error));
    DataSetData data;
    EXPECT_FALSE(LoadDataSetData(manifest, {}, data, error));
    EXPECT_NE(error.find("'extra'"), std::string::npos) << error;
}

// A flat grey image with one dark square offers little more than four corners, too few to track.
// The compiler must name the target and its rating so that the user knows which image to replace.
TEST(CompilerTest, RefusesAFeaturelessImageWithItsNameAndRating) {
    TempDir dir;
    cv::Mat plain(400, 400, CV_8UC3, cv::Scalar(120, 130, 140));
    cv::rectangle(plain, cv::Rect(150, 150, 100, 100), cv::Scalar(20, 20, 20), -1);
    cv::imwrite(dir / "plain.png", plain);
    std::vector<int> progress;
    const auto result =
        tools::dataset::NewDataSet(dir / "flat", {{"plain-box", dir / "plain.png", 0.1}},
                                   [&](int done, int, const auto&) { progress.push_back(done); });
    EXPECT_FALSE(result.ok);
    EXPECT_NE(result.error.find("'plain-box'"), std::string::npos) << result.error;
    EXPECT_NE(result.error.find("rating"), std::string::npos) << result.error;
    // The rating is returned even though the build failed.
    ASSERT_EQ(result.ratings.size(), 1u);
    EXPECT_LT(result.ratings[0].stars, tools::dataset::kMinStars);
    // Progress is reported for the refused image too: one call, with one image done.
    EXPECT_EQ(progress, std::vector<int>{1});
    // The folder this attempt created is gone again, manifest and all.
    EXPECT_FALSE(std::filesystem::exists(dir.path() / "flat"));
}

// Goes through three attempts on one folder: without permission to replace, with permission but an
// unusable image, and with permission and a good image. Only the last may change what is there.
TEST(CompilerTest, NewDataSetRefusesAnExistingSetUnlessReplacedAndAFailedReplaceKeepsTheOld) {
    TempDir dir;
    cv::imwrite(dir / "label.jpg", tools::labels::FullLabel(tools::labels::Wines()[0]));
    cv::imwrite(dir / "plain.png", cv::Mat(300, 300, CV_8UC3, cv::Scalar(120, 130, 140)));
    ASSERT_TRUE(tools::dataset::NewDataSet(dir / "set", {{"red", dir / "label.jpg", 0.07}}).ok);
    const auto manifest = dir.path() / "set" / kManifestFileName;
    std::string before;
    // Reads the whole file in one call, since the manifest is text and holds no zero character to
    // stop at.
    std::getline(std::ifstream(manifest), before, '\0');

    const auto again =
        tools::dataset::NewDataSet(dir / "set", {{"other", dir / "label.jpg", 0.07}});
    EXPECT_FALSE(again.ok);
    EXPECT_NE(again.error.find("already holds a data set"), std::string::npos) << again.error;
    EXPECT_NE(again.error.find("--force"), std::string::npos) << again.error;

    // The last argument allows replacing, and the empty one before it leaves out the progress
    // callback. The plain image has no features, so the build fails after replacing was allowed.
    const auto failed =
        tools::dataset::NewDataSet(dir / "set", {{"plain", dir / "plain.png", 0.1}}, {}, true);
    EXPECT_FALSE(failed.ok);
    std::string after;
    std::getline(std::ifstream(manifest), after, '\0');
    EXPECT_EQ(after, before);
    DataSetData data;
    std::string error;
    // An unchanged manifest is not enough: loading also needs the old feature file to be there and
    // to match it.
    ASSERT_TRUE(LoadDataSetData(dir / "set", {}, data, error)) << error;
    EXPECT_EQ(data.targets[0].name, "red");

    // The same image under another name, so the name alone shows that the new set took the old
    // one's place.
    const auto replaced =
        tools::dataset::NewDataSet(dir / "set", {{"other", dir / "label.jpg", 0.07}}, {}, true);
    ASSERT_TRUE(replaced.ok) << replaced.error;
    ASSERT_TRUE(LoadDataSetData(dir / "set", {}, data, error)) << error;
    EXPECT_EQ(data.targets[0].name, "other");
}

TEST(CompilerTest, NewDataSetAcceptsJpegAndNamesTheSetAfterTheFolder) {
    TempDir dir;
    cv::imwrite(dir / "label.jpg", tools::labels::FullLabel(tools::labels::Wines()[0]));
    const auto result =
        tools::dataset::NewDataSet(dir / "my-set", {{"red", dir / "label.jpg", 0.07}});
    ASSERT_TRUE(result.ok) << result.error;
    EXPECT_GE(result.ratings[0].stars, tools::dataset::kMinStars);
    DataSetData data;
    std::string error;
    ASSERT_TRUE(LoadDataSetData(dir / "my-set", {}, data, error)) << error;
    // No name is passed in; it comes from the last part of the folder's path.
    EXPECT_EQ(data.name, "my-set");
    EXPECT_DOUBLE_EQ(data.targets[0].geometry.width, 0.07);
    // Without a radius the label stays flat.
    EXPECT_FALSE(data.targets[0].geometry.band);
}

TEST(CompilerTest, NewDataSetWithABottleRadiusWrapsTheLabel) {
    TempDir dir;
    cv::imwrite(dir / "label.png", tools::labels::FullLabel(tools::labels::Wines()[0]));
    tools::dataset::NewTarget t;
    std::string error;
    // The argument reads name=image:width:radius, so this gives a label 0.08 wide on a bottle of
    // radius 0.035.
    ASSERT_TRUE(
        tools::dataset::ParseNewTarget("red=" + (dir / "label.png") + ":0.08:0.035", t, error))
        << error;
    const auto result = tools::dataset::NewDataSet(dir / "bottles", {t});
    ASSERT_TRUE(result.ok) << result.error;
    DataSetData data;
    ASSERT_TRUE(LoadDataSetData(dir / "bottles", {}, data, error)) << error;
    const auto& g = data.targets[0].geometry;
    EXPECT_TRUE(g.band);
    EXPECT_DOUBLE_EQ(g.width, 0.08);
    // A single radius is given, and it is used for both ends of the band.
    EXPECT_DOUBLE_EQ(g.topRadius, 0.035);
    EXPECT_DOUBLE_EQ(g.bottomRadius, 0.035);
}

// One command-line argument and what it should parse to. Radius and image have defaults, so cases
// that are not about them can leave them out.
struct TargetArgCase {
    const char* name;
    const char* text;
    bool ok;
    double width;
    double radius = 0;
    const char* image = "";
};

class TargetArgs : public ::testing::TestWithParam<TargetArgCase> {};

// The width, radius and image are compared only where parsing should succeed; a refusal just has
// to come with a message.
TEST_P(TargetArgs, Parse) {
    tools::dataset::NewTarget t;
    std::string error;
    EXPECT_EQ(tools::dataset::ParseNewTarget(GetParam().text, t, error), GetParam().ok) << error;
    if (GetParam().ok) {
        EXPECT_DOUBLE_EQ(t.width, GetParam().width);
        EXPECT_DOUBLE_EQ(t.radius, GetParam().radius);
        // An empty image means that the case does not check the path.
        if (*GetParam().image) {
            EXPECT_EQ(t.image, GetParam().image);
        }
    } else {
        EXPECT_FALSE(error.empty());
    }
}

// Without a width the result is 0.1, and without a radius it is 0; a radius of 0 written out is
// refused all the same. In ColonInPath the first colon belongs to the path, so only what follows
// the last one, 0.08, may be taken as the width.
INSTANTIATE_TEST_SUITE_P(
    NewTarget, TargetArgs,
    ::testing::Values(
        TargetArgCase{"DefaultWidth", "merlot=a.png", true, 0.1},
        TargetArgCase{"GivenWidth", "merlot=dir/a.png:0.08", true, 0.08},
        TargetArgCase{"NoName", "=a.png", false, 0}, TargetArgCase{"NoImage", "merlot=", false, 0},
        TargetArgCase{"NoEquals", "merlot", false, 0},
        TargetArgCase{"BadWidth", "merlot=a.png:wide", false, 0},
        TargetArgCase{"NegativeWidth", "merlot=a.png:-1", false, 0},
        TargetArgCase{"WidthAndRadius", "merlot=a.png:0.08:0.035", true, 0.08, 0.035, "a.png"},
        TargetArgCase{"BadRadius", "merlot=a.png:0.08:round", false, 0},
        TargetArgCase{"ZeroRadius", "merlot=a.png:0.08:0", false, 0},
        TargetArgCase{"ColonInPath", "merlot=c:/x/a.png:0.08", true, 0.08, 0, "c:/x/a.png"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace platform::ar
