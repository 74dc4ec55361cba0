// Camera sources from one string: the accepted forms, clear errors for bad strings and for
// sources that cannot be opened, image folders in name order ending with the last image, still
// images repeating, synthetic sequences with truth, calibration files, and the worker-thread
// session.
#include "platform/ar/vision/camera_source.h"

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <thread>

#include "platform/ar/vision/session.h"
#include "platform/ar/vision/synthetic.h"
#include "tests/platform/ar/ar_test_data.h"

namespace platform::ar {
namespace {

using testing::TempDir;

// Draws the label in memory, so the image path stays empty and the pixels are handed over
// directly. The plane is 0.08 wide and its height follows the image's rows to columns, which keeps
// the label undistorted. The index matters: SyntheticFramesCarryTruthAndAreDeterministic expects
// the name merlot-full from this entry.
std::vector<LabelArt> OneLabel() {
    const auto& wine = tools::labels::Wines()[4];
    cv::Mat image = tools::labels::FullLabel(wine);
    return {
        {wine.fullTarget, "", image, TargetGeometry::Plane(0.08, 0.08 * image.rows / image.cols)}};
}

// One spec that must be refused, with a part of the message that tells the user why.
struct BadSpec {
    const char* name;
    const char* spec;
    const char* fault;
};

class BadSpecs : public ::testing::TestWithParam<BadSpec> {};

// A bad spec is refused while the string is parsed, before any Open: the source is null and the
// error holds the fault. A label is offered so that UnknownLabel has to fail on the name it asks
// for and not on an empty list.
TEST_P(BadSpecs, RefusedWithAClearMessage) {
    std::string error;
    EXPECT_EQ(MakeCameraSource(GetParam().spec, OneLabel(), error), nullptr);
    EXPECT_NE(error.find(GetParam().fault), std::string::npos) << error;
}

// The name of each case becomes the suffix of its test name, so it must be unique and made of
// letters and digits. In BadSize, 12xz has a number for the width but none for the height.
INSTANTIATE_TEST_SUITE_P(
    CameraSource, BadSpecs,
    ::testing::Values(BadSpec{"UnknownKind", "phone:1", "unknown camera source"},
                      BadSpec{"WebcamNotANumber", "webcam:front", "bad webcam number"},
                      BadSpec{"FileWithoutPath", "file:", "needs a value"},
                      BadSpec{"UnknownScript", "synthetic:dance", "unknown synthetic sequence"},
                      BadSpec{"BadSize", "synthetic:turn@12xz", "bad frame size"},
                      BadSpec{"UnknownLabel", "synthetic:turn/no-such-wine", "'no-such-wine'"}),
    [](const auto& info) { return std::string(info.param.name); });

// These specs are well formed, so making the source succeeds and the failure comes from Open.
TEST(CameraSourceTest, SourcesThatCannotOpenSayWhat) {
    TempDir dir;
    // The third case points at the temporary folder itself, which exists but is still empty, so
    // its message differs from that of a folder that does not exist.
    const std::pair<std::string, std::string> cases[] = {
        {"file:" + (dir / "missing.mp4"), "missing.mp4"},
        {"images:" + (dir / "nothing-here"), "nothing-here"},
        {"images:" + dir.path().string(), "no PNG or JPEG"},
        {"still:" + (dir / "missing.png"), "missing.png"},
        {"webcam:99", "webcam 99"},
    };
    for (const auto& [spec, fault] : cases) {
        std::string error;
        auto source = MakeCameraSource(spec, {}, error);
        ASSERT_NE(source, nullptr) << spec << ": " << error;
        EXPECT_FALSE(source->Open(error)) << spec;
        EXPECT_NE(error.find(fault), std::string::npos) << spec << ": " << error;
    }
}

// The files are written in the order 2, 0, 1, so creation order cannot pass for name order. Each
// image is 20 + i rows high, which lets the row count tell which file was read: 20, 21, then 22.
TEST(CameraSourceTest, ImageFolderPlaysInNameOrderThenEnds) {
    TempDir dir;
    for (int i : {2, 0, 1})
        cv::imwrite(dir / ("f" + std::to_string(i) + ".png"),
                    cv::Mat(20 + i, 30, CV_8UC3, cv::Scalar(i)));
    // Must be skipped: if it counted as a frame, the fourth Read below would not be the end.
    std::ofstream(dir / "notes.txt") << "not an image";
    std::string error;
    auto source = MakeCameraSource("images:" + dir.path().string(), {}, error);
    ASSERT_TRUE(source && source->Open(error)) << error;
    Frame f;
    for (int i = 0; i < 3; ++i) {
        ASSERT_TRUE(source->Read(f));
        EXPECT_EQ(f.image.rows, 20 + i);
        EXPECT_FALSE(f.truth.has_value());
    }
    EXPECT_FALSE(source->Read(f));
    // No calibration was given, so the width comes from the images, which are all 30 columns wide.
    EXPECT_EQ(source->intrinsics().width, 30);
}

TEST(CameraSourceTest, StillImageRepeats) {
    TempDir dir;
    cv::imwrite(dir / "s.png", cv::Mat(48, 64, CV_8UC3, cv::Scalar(5, 6, 7)));
    std::string error;
    auto source = MakeCameraSource("still:" + (dir / "s.png"), {}, error);
    ASSERT_TRUE(source && source->Open(error)) << error;
    Frame f;
    for (int i = 0; i < 5; ++i) ASSERT_TRUE(source->Read(f));
    // Five reads number the frames 0 to 4, so the index goes on rising although the picture stays
    // the same.
    EXPECT_EQ(f.index, 4);
}

// Two sources made from the same spec are read in step and compared frame by frame, so any
// randomness in the rendering has to repeat exactly.
TEST(CameraSourceTest, SyntheticFramesCarryTruthAndAreDeterministic) {
    std::string error;
    auto a = MakeCameraSource("synthetic:approach@320x240", OneLabel(), error);
    auto b = MakeCameraSource("synthetic:approach@320x240", OneLabel(), error);
    ASSERT_TRUE(a && a->Open(error) && b && b->Open(error)) << error;
    Frame fa, fb;
    int frames = 0;
    // A negative first coverage means that no frame has been seen yet.
    double firstCoverage = -1, lastCoverage = 0;
    while (a->Read(fa)) {
        ASSERT_TRUE(b->Read(fb));
        ASSERT_EQ(fa.image.size(), cv::Size(320, 240));
        // The infinity norm is the largest difference of any single value, so zero means that the
        // images are identical.
        EXPECT_EQ(cv::norm(fa.image, fb.image, cv::NORM_INF), 0.0);
        ASSERT_TRUE(fa.truth && fa.truth->targets.size() == 1);
        const auto& t = fa.truth->targets[0];
        EXPECT_EQ(t.name, "merlot-full");
        // The truth corners are the projection of the truth pose.
        const auto k = a->intrinsics();
        // Built from the label's size constants and not taken from the source, with the same 0.08
        // width as in OneLabel. A truth pose given in another scale would therefore show up as a
        // corner error.
        const auto g = TargetGeometry::Plane(
            0.08, 0.08 * tools::labels::kLabelHeight / tools::labels::kLabelWidth);
        EXPECT_LT(MeanCornerError(ProjectCorners(g, t.pose, k), t.corners), 1e-3);
        if (firstCoverage < 0) firstCoverage = t.coverage;
        lastCoverage = t.coverage;
        ++frames;
    }
    // Without this bound a source that ended at once would skip every check in the loop.
    EXPECT_GT(frames, 10);
    // The label has to come closer: its coverage starts below 0.15 and ends above 0.5.
    EXPECT_LT(firstCoverage, 0.15);
    EXPECT_GT(lastCoverage, 0.5);
}

// A synthetic source opened before any data set is loaded shows its surroundings, then starts
// its sequence with the labels offered later.
TEST(CameraSourceTest, SyntheticSourceWaitsForLabels) {
    std::string error;
    auto source = MakeCameraSource("synthetic:turn", {}, error);
    ASSERT_TRUE(source && source->Open(error)) << error;
    Frame f;
    ASSERT_TRUE(source->Read(f));
    // The truth is present even with no label to show; only its target list is empty.
    EXPECT_TRUE(f.truth->targets.empty());
    source->OfferLabels(OneLabel());
    ASSERT_TRUE(source->Read(f));
    // One frame has already been read, yet the index is 0: offering labels starts the sequence
    // from its beginning.
    EXPECT_EQ(f.index, 0);
    ASSERT_EQ(f.truth->targets.size(), 1u);
}

TEST(CalibrationTest, ReadsAndScalesOrRefuses) {
    TempDir dir;
    std::ofstream(dir / "good.json")
        << R"({"fx":500,"fy":500,"cx":320,"cy":240,"width":640,"height":480})";
    std::ofstream(dir / "bad.json") << R"({"fx":"wide"})";
    std::ofstream(dir / "zero.json")
        << R"({"fx":0,"fy":500,"cx":320,"cy":240,"width":640,"height":480})";
    Intrinsics k;
    std::string error;
    ASSERT_TRUE(LoadCalibration(dir / "good.json", k, error)) << error;
    // Twice the calibrated 640 x 480, so focal length and centre double: fx 500 becomes 1000 and
    // cx 320 becomes 640.
    const auto scaled = IntrinsicsFor(1280, 960, k);
    EXPECT_DOUBLE_EQ(scaled.fx, 1000);
    EXPECT_DOUBLE_EQ(scaled.cx, 640);
    for (const char* bad : {"bad.json", "zero.json", "missing.json"}) {
        // Fresh for each file, so a refused calibration that still wrote some values could not
        // hide behind an earlier result.
        Intrinsics untouched;
        EXPECT_FALSE(LoadCalibration(dir / bad, untouched, error)) << bad;
        EXPECT_NE(error.find(bad), std::string::npos) << error;
        EXPECT_FALSE(untouched.Valid());
    }
    // Without a calibration the horizontal field of view is 60 degrees. At 640 x 480 the half
    // angle's tangent, tan 30° = 0.577, is scaled by 480 / 640 = 0.75 to 0.433, which gives about
    // 46.8 degrees vertically.
    EXPECT_NEAR(IntrinsicsFor(640, 480, {}).VerticalFovDegrees(),
                2 * std::atan(0.75 * std::tan(CV_PI / 6)) * 180 / CV_PI, 1e-9);
}

// The worker thread delivers frames without the main thread stepping, and ends as no pose.
TEST(SessionTest, WorkerThreadRunsUntilTheSourceEnds) {
    std::string error;
    auto source = MakeCameraSource("synthetic:empty@160x120", {}, error);
    ASSERT_TRUE(source && source->Open(error)) << error;
    Session session;
    session.Start(std::move(source), true);
    // Bounds the wait, so a worker that never reports the end fails the check below and does not
    // hang the test program.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!session.Latest().ended && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    // Taken once, so both checks look at the same result.
    const auto last = session.Latest();
    EXPECT_TRUE(last.ended);
    EXPECT_GT(last.sequence, 30);  // every frame of the sequence, then the end
    session.Stop();
    EXPECT_FALSE(session.running());
}

}  // namespace
}  // namespace platform::ar
