#pragma once
// An audio asset: the encoded bytes of a WAV or OGG file and what decoding them told us (length,
// sample rate, channels). Backends that play sound keep their own decoded form in `cache`.
// A clip read from a file by DecodeFile reads its bytes only when they are first asked for: a
// scene names many sounds, most of which a run never plays (a headless run plays none).
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

class AudioClip {
  public:
    // Per-backend data (a decoded chunk); dropped with the clip.
    struct BackendCache {
        virtual ~BackendCache() = default;
    };

    // Reads the header and counts the frames of WAV or OGG bytes; null with `error` set when the
    // bytes are not a readable sound. `name` is kept for messages (a resource path or file name).
    static std::shared_ptr<AudioClip> Decode(std::string name, std::vector<std::uint8_t> bytes,
                                             std::string* error = nullptr);
    // Reads the header of the WAV or OGG file `file` (and counts its frames), leaving the rest of
    // the file until bytes() is first called; null with `error` set as for Decode.
    static std::shared_ptr<AudioClip> DecodeFile(std::string name,
                                                 const std::filesystem::path& file,
                                                 std::string* error = nullptr);
    // Reads and decodes a file; on failure logs one error naming the file and returns null.
    static std::shared_ptr<AudioClip> LoadFile(const std::string& path);
    // Decodes bytes; on failure logs one error naming `name` and returns null.
    static std::shared_ptr<AudioClip> LoadBytes(std::string name, std::vector<std::uint8_t> bytes);

    const std::string& name() const { return name_; }
    // Duration in seconds (frames / frequency).
    double length() const { return length_; }
    std::int64_t frames() const { return frames_; }
    int frequency() const { return frequency_; }
    int channels() const { return channels_; }
    // The encoded file (main thread). A clip of DecodeFile reads it here the first time; a file
    // that can no longer be read then logs one error and gives no bytes.
    const std::vector<std::uint8_t>& bytes() const;

    // Owned by the active backend; the clip only keeps it alive.
    mutable std::unique_ptr<BackendCache> cache;

  private:
    std::string name_;
    std::filesystem::path file_;  // read on first use when not empty
    mutable std::vector<std::uint8_t> bytes_;
    mutable bool bytesRead_ = true;
    std::int64_t frames_ = 0;
    int frequency_ = 0;
    int channels_ = 0;
    double length_ = 0.0;
};

// Writes a 16-bit PCM WAV file image of `frames` frames of a sine tone (tests, tools).
std::vector<std::uint8_t> MakeWavBytes(int frequency, int channels, std::int64_t frames,
                                       double toneHz = 440.0);

}  // namespace engine
