// Decoding lengths from WAV and OGG written at test time, and unreadable files.
#include "engine/audio/audio_clip.h"

#include <gtest/gtest.h>
#include <sndfile.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <vector>

#include "engine/core/log.h"

namespace engine {
namespace {

namespace fs = std::filesystem;

// The process id keeps test programs running side by side out of each other's files. Within one
// process every call gives the same directory, so each test needs file names of its own.
fs::path TempDir() {
    fs::path dir = fs::temp_directory_path() / ("korvel-audio-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    return dir;
}

// Writes `seconds` of a tone as Ogg Vorbis through libsndfile.
fs::path WriteOgg(const fs::path& path, int frequency, int channels, double seconds) {
    SF_INFO info{};
    info.samplerate = frequency;
    info.channels = channels;
    info.format = SF_FORMAT_OGG | SF_FORMAT_VORBIS;
    SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
    // EXPECT rather than ASSERT, because a googletest ASSERT returns without a value and this
    // function returns a path. The early return below then keeps a null handle away from the
    // write.
    EXPECT_TRUE(file) << sf_strerror(nullptr);
    if (!file) return path;
    // A frame holds one sample per channel: 0.75 s at 44100 Hz is 33075 frames.
    const auto frames = static_cast<sf_count_t>(seconds * frequency);
    std::vector<float> samples(static_cast<std::size_t>(frames * channels));
    for (sf_count_t i = 0; i < frames; ++i)
        for (int c = 0; c < channels; ++c)
            samples[static_cast<std::size_t>(i * channels + c)] =
                0.3f * static_cast<float>(
                           std::sin(6.2831853 * 440.0 * static_cast<double>(i) / frequency));
    // sf_writef_float counts frames, not samples, so the channel count must not be multiplied in
    // here.
    sf_writef_float(file, samples.data(), frames);
    // Closing completes the file; callers read its length and size right after this returns.
    sf_close(file);
    return path;
}

// An empty vector still creates a file, of zero bytes, which the "Empty" case relies on. The
// stream closes on return, so the bytes can be read back at once.
void WriteBytes(const fs::path& path, const std::vector<std::uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
}

TEST(AudioClip, WavLengthFromFramesAndRate) {
    const fs::path path = TempDir() / "tone.wav";
    // The last argument counts frames: 33075 / 22050 = 1.5. Counting the samples of both channels
    // instead would give 3 s.
    WriteBytes(path, MakeWavBytes(22050, 2, 33075));  // 1.5 s
    auto clip = AudioClip::LoadFile(path.string());
    ASSERT_TRUE(clip);
    EXPECT_EQ(clip->frequency(), 22050);
    EXPECT_EQ(clip->channels(), 2);
    EXPECT_DOUBLE_EQ(clip->length(), 1.5);
    EXPECT_EQ(clip->name(), path.string());
}

TEST(AudioClip, OggLengthFromFramesAndRate) {
    const fs::path path = WriteOgg(TempDir() / "tone.ogg", 44100, 1, 0.75);
    auto clip = AudioClip::LoadFile(path.string());
    ASSERT_TRUE(clip);
    EXPECT_EQ(clip->frequency(), 44100);
    EXPECT_EQ(clip->channels(), 1);
    EXPECT_NEAR(clip->length(), 0.75, 0.001);
}

TEST(AudioClip, FromAFileReadsTheHeaderNowAndTheBytesWhenAskedFor) {
    const fs::path wav = TempDir() / "lazy.wav";
    const std::vector<std::uint8_t> bytes = MakeWavBytes(22050, 2, 33075);
    WriteBytes(wav, bytes);
    const fs::path ogg = WriteOgg(TempDir() / "lazy.ogg", 44100, 1, 0.75);
    auto fromWav = AudioClip::DecodeFile("sounds/lazy", wav);
    auto fromOgg = AudioClip::DecodeFile("sounds/lazy_ogg", ogg);
    ASSERT_TRUE(fromWav);
    ASSERT_TRUE(fromOgg);
    EXPECT_EQ(fromWav->name(), "sounds/lazy");
    EXPECT_DOUBLE_EQ(fromWav->length(), 1.5);
    EXPECT_EQ(fromWav->channels(), 2);
    EXPECT_NEAR(fromOgg->length(), 0.75, 0.001);
    // The clip hands out the encoded file as it is on disk, header included, not decoded samples.
    EXPECT_EQ(fromWav->bytes(), bytes);
    EXPECT_EQ(fromOgg->bytes().size(), fs::file_size(ogg));

    // Gone before it was first played: one error, no bytes, no crash.
    auto gone = AudioClip::DecodeFile("sounds/gone", ogg);
    // The file must still exist here, since its header is read by this call; only the later read
    // of the bytes may fail.
    ASSERT_TRUE(gone);
    fs::remove(ogg);
    ScopedLogCapture log;
    EXPECT_TRUE(gone->bytes().empty());
    // The repeated call shows that a failed read is reported once, not at each request.
    EXPECT_TRUE(gone->bytes().empty());
    EXPECT_EQ(log.Count(LogType::Error, "sounds/gone"), 1u);
}

struct Unreadable {
    const char* name;
    std::vector<std::uint8_t> bytes;
};

class UnreadableAudio : public ::testing::TestWithParam<Unreadable> {};

// The first count allows no other error beside the one that names the path, which the second count
// checks. Both are taken before DecodeFile runs, so they cover LoadFile alone; DecodeFile hands
// its reason back through the string.
TEST_P(UnreadableAudio, LogsOneErrorNamingTheFile) {
    const fs::path path = TempDir() / (std::string(GetParam().name) + ".wav");
    WriteBytes(path, GetParam().bytes);
    ScopedLogCapture log;
    EXPECT_FALSE(AudioClip::LoadFile(path.string()));
    EXPECT_EQ(log.Count(LogType::Error), 1u);
    EXPECT_EQ(log.Count(LogType::Error, path.string()), 1u);
    std::string error;
    EXPECT_FALSE(AudioClip::DecodeFile("sound", path, &error));
    EXPECT_FALSE(error.empty());
}

std::vector<std::uint8_t> TruncatedHeader() {
    auto bytes = MakeWavBytes(8000, 1, 800);
    // 20 bytes end inside the header, as a plain PCM WAV header takes 44.
    bytes.resize(20);
    return bytes;
}

// `name` serves twice, as the test's suffix and as the file's name, so each row writes its own
// file.
INSTANTIATE_TEST_SUITE_P(
    Files, UnreadableAudio,
    ::testing::Values(Unreadable{"Empty", {}},
                      Unreadable{"Text", {'h', 'e', 'l', 'l', 'o', ' ', 'w', 'o', 'r', 'l', 'd'}},
                      Unreadable{"TruncatedHeader", TruncatedHeader()}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(AudioClip, MissingFileLogsOneError) {
    ScopedLogCapture log;
    EXPECT_FALSE(AudioClip::LoadFile("/nonexistent/korvel/sound.ogg"));
    EXPECT_EQ(log.Count(LogType::Error, "/nonexistent/korvel/sound.ogg"), 1u);
}

}  // namespace
}  // namespace engine
