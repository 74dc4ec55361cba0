// Image files through stb as OpenCV images: what is written reads back the same (PNG exactly,
// JPEG closely), grey and alpha images come back as BGR, and bad files read as empty.
#include "platform/ar/vision/image_file.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <opencv2/core.hpp>

namespace {

namespace fs = std::filesystem;
using platform::ar::ReadImageFile;
using platform::ar::WriteImageFile;

// Writes small generated images to temporary files or encodes them in memory, reads them back and
// compares pixels, channel order and type. PNG must match exactly, while JPEG may differ by up to
// 4 in a channel. The process id in each path keeps test processes running at the same time apart,
// and the tests remove the files they created once their checks are done.
fs::path Temp(const std::string& name) {
    return fs::temp_directory_path() / ("korvel_image_" + std::to_string(::getpid()) + "_" + name);
}

// Works for 8-bit types only, since it writes single bytes. Channels are 60 apart, so swapped ones
// show up; sums above 255 wrap, as at x = 31, y = 23, c = 2, where 406 becomes 150.
cv::Mat Gradient(int type) {
    cv::Mat m(24, 32, type);
    for (int y = 0; y < m.rows; ++y)
        for (int x = 0; x < m.cols; ++x)
            for (int c = 0; c < m.channels(); ++c)
                m.ptr<uchar>(y)[x * m.channels() + c] = static_cast<uchar>(x * 7 + y * 3 + c * 60);
    return m;
}

TEST(ImageFile, PngRoundTripIsExactAndKeepsChannelOrder) {
    const fs::path file = Temp("bgr.png");
    const cv::Mat bgr = Gradient(CV_8UC3);
    ASSERT_TRUE(WriteImageFile(file.string(), bgr));
    const cv::Mat back = ReadImageFile(file.string());
    // The type must match before the comparison below, as cv::norm throws on differing types.
    ASSERT_EQ(back.type(), CV_8UC3);
    EXPECT_EQ(cv::norm(back, bgr, cv::NORM_INF), 0.0);
    fs::remove(file);
}

TEST(ImageFile, GreyAndAlphaReadBackAsBgr) {
    const fs::path grey = Temp("grey.png"), alpha = Temp("alpha.png");
    const cv::Mat g = Gradient(CV_8UC1);
    const cv::Mat a = Gradient(CV_8UC4);
    ASSERT_TRUE(WriteImageFile(grey.string(), g));
    ASSERT_TRUE(WriteImageFile(alpha.string(), a));
    const cv::Mat gb = ReadImageFile(grey.string());
    ASSERT_EQ(gb.type(), CV_8UC3);
    EXPECT_EQ(gb.at<cv::Vec3b>(5, 9)[0], g.at<uchar>(5, 9));
    EXPECT_EQ(gb.at<cv::Vec3b>(5, 9)[2], g.at<uchar>(5, 9));
    const cv::Mat ab = ReadImageFile(alpha.string());
    ASSERT_EQ(ab.type(), CV_8UC3);
    // At row 7, column 3 the pixel is (42, 102, 162) with alpha 222. The colours must come back
    // unchanged, so alpha is dropped and not blended in.
    const cv::Vec4b want = a.at<cv::Vec4b>(7, 3);
    EXPECT_EQ(ab.at<cv::Vec3b>(7, 3), cv::Vec3b(want[0], want[1], want[2]));
    fs::remove(grey);
    fs::remove(alpha);
}

TEST(ImageFile, JpegByExtensionReadsBackClose) {
    const fs::path file = Temp("photo.JPG");
    cv::Mat flat(32, 32, CV_8UC3, cv::Scalar(30, 120, 200));
    ASSERT_TRUE(WriteImageFile(file.string(), flat));
    std::ifstream in(file, std::ios::binary);
    // Zeroed so that a failed read cannot pass the marker checks.
    unsigned char magic[2] = {};
    in.read(reinterpret_cast<char*>(magic), 2);
    EXPECT_EQ(magic[0], 0xFF);  // a JPEG stream, not a PNG under a .JPG name
    EXPECT_EQ(magic[1], 0xD8);
    const cv::Mat back = ReadImageFile(file.string());
    ASSERT_FALSE(back.empty());
    EXPECT_LE(cv::norm(back, flat, cv::NORM_INF), 4.0);
    fs::remove(file);
}

TEST(ImageFile, JpegInMemoryDecodesCloseAndRefusesWhatJpegCannotHold) {
    cv::Mat flat(16, 24, CV_8UC3, cv::Scalar(200, 40, 90));
    const std::vector<unsigned char> jpeg = platform::ar::EncodeJpeg(flat, 92);
    ASSERT_GT(jpeg.size(), 2u);
    EXPECT_EQ(jpeg[0], 0xFF);
    EXPECT_EQ(jpeg[1], 0xD8);
    const fs::path file = Temp("memory.jpg");
    // The temporary stream closes at the end of this statement, so the bytes are on file before
    // ReadImageFile opens it.
    std::ofstream(file, std::ios::binary)
        .write(reinterpret_cast<const char*>(jpeg.data()), std::streamsize(jpeg.size()));
    const cv::Mat back = ReadImageFile(file.string());
    ASSERT_EQ(back.size(), flat.size());
    // Swapping blue and red would give a difference of 110, far over the limit.
    EXPECT_LE(cv::norm(back, flat, cv::NORM_INF), 4.0);  // and blue stays blue: BGR kept
    fs::remove(file);
    // Refusal is an empty buffer: for an empty image, for four channels and for float pixels.
    EXPECT_TRUE(platform::ar::EncodeJpeg(cv::Mat(), 92).empty());
    EXPECT_TRUE(platform::ar::EncodeJpeg(Gradient(CV_8UC4), 92).empty());
    EXPECT_TRUE(platform::ar::EncodeJpeg(cv::Mat(4, 4, CV_32FC3), 92).empty());
}

TEST(ImageFile, MissingOrCorruptFilesReadEmptyAndBadImagesAreRefused) {
    EXPECT_TRUE(ReadImageFile(Temp("absent.png").string()).empty());
    const fs::path junk = Temp("junk.png");
    std::ofstream(junk) << "not an image";
    EXPECT_TRUE(ReadImageFile(junk.string()).empty());
    fs::remove(junk);
    EXPECT_FALSE(WriteImageFile(Temp("empty.png").string(), cv::Mat()));
    EXPECT_FALSE(WriteImageFile(Temp("float.png").string(), cv::Mat(4, 4, CV_32FC3)));
    // The folder does not exist, so this checks that a failure to open the file is reported, with
    // an image that is itself valid.
    EXPECT_FALSE(WriteImageFile("/nonexistent-folder/x.png", Gradient(CV_8UC3)));
}

}  // namespace
