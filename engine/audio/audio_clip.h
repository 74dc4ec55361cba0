#pragma once
// An audio asset: the encoded bytes of a WAV or OGG file and what decoding them told us (length,
// sample rate, channels). Backends that play sound keep their own decoded form in `cache`.
#include <cstddef>
#include <cstdint>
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
    const std::vector<std::uint8_t>& bytes() const { return bytes_; }

    // Owned by the active backend; the clip only keeps it alive.
    mutable std::unique_ptr<BackendCache> cache;

  private:
    std::string name_;
    std::vector<std::uint8_t> bytes_;
    std::int64_t frames_ = 0;
    int frequency_ = 0;
    int channels_ = 0;
    double length_ = 0.0;
};

// Writes a 16-bit PCM WAV file image of `frames` frames of a sine tone (tests, tools).
std::vector<std::uint8_t> MakeWavBytes(int frequency, int channels, std::int64_t frames,
                                       double toneHz = 440.0);

}  // namespace engine
