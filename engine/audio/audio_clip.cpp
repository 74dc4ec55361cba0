/*
 * Reads the format, length and sample rate of WAV and OGG sounds through libsndfile while keeping
 * the sound itself encoded. Decode works on bytes in memory through a small set of read callbacks,
 * and LoadFile and LoadBytes add logging on top of it. DecodeFile opens the file for its header
 * only and leaves the contents to the first bytes() call. MakeWavBytes goes the other way and
 * builds a WAV image of a sine tone.
 */
#include "engine/audio/audio_clip.h"

#include <sndfile.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>

#include "engine/core/log.h"

namespace engine {
namespace {

// libsndfile reads from our byte vector through this cursor.
struct MemoryReader {
    // Borrowed, not owned: the vector must stay in place until libsndfile has closed the sound.
    const std::vector<std::uint8_t>* bytes;
    sf_count_t position = 0;
};

sf_count_t GetLength(void* user) {
    return static_cast<sf_count_t>(static_cast<MemoryReader*>(user)->bytes->size());
}

sf_count_t Seek(sf_count_t offset, int whence, void* user) {
    auto* r = static_cast<MemoryReader*>(user);
    const auto size = static_cast<sf_count_t>(r->bytes->size());
    // SEEK_SET needs no branch because `target` already starts as the plain offset.
    sf_count_t target = offset;
    if (whence == SEEK_CUR) target = r->position + offset;
    if (whence == SEEK_END) target = size + offset;
    // The position just past the last byte is allowed, as for a normal file. Any other target
    // outside the data returns -1 and leaves the cursor where it was.
    if (target < 0 || target > size) return -1;
    r->position = target;
    return r->position;
}

sf_count_t Read(void* out, sf_count_t count, void* user) {
    auto* r = static_cast<MemoryReader*>(user);
    const auto size = static_cast<sf_count_t>(r->bytes->size());
    // Limits the copy to what is left: with 100 bytes, the cursor at 96 and 10 requested, 4 are
    // copied. At the end, or for a negative count, the result is 0.
    const sf_count_t n =
        std::clamp<sf_count_t>(size - r->position, 0, std::max<sf_count_t>(count, 0));
    if (n > 0) std::memcpy(out, r->bytes->data() + r->position, static_cast<std::size_t>(n));
    r->position += n;
    return n;
}

// Fills the write slot of the callback table; the sound is opened with SFM_READ, so nothing needs
// to be written.
sf_count_t Write(const void*, sf_count_t, void*) {
    return 0;
}

sf_count_t Tell(void* user) {
    return static_cast<MemoryReader*>(user)->position;
}

// Lowest byte first, as WAV requires: 44100 is 0xAC44 and with four bytes becomes 44 AC 00 00.
void PutLe(std::vector<std::uint8_t>& out, std::uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}

void PutTag(std::vector<std::uint8_t>& out, std::string_view tag) {
    for (char c : tag) out.push_back(static_cast<std::uint8_t>(c));
}

}  // namespace

std::shared_ptr<AudioClip> AudioClip::Decode(std::string name, std::vector<std::uint8_t> bytes,
                                             std::string* error) {
    auto fail = [&](std::string why) -> std::shared_ptr<AudioClip> {
        if (error) *error = std::move(why);
        return nullptr;
    };
    if (bytes.empty()) return fail("empty file");
    MemoryReader reader{&bytes};
    SF_VIRTUAL_IO io{GetLength, Seek, Read, Write, Tell};
    SF_INFO info{};
    SNDFILE* file = sf_open_virtual(&io, SFM_READ, &info, &reader);
    // No handle exists after a failed open, so the error text is asked for with null.
    if (!file) return fail(sf_strerror(nullptr));
    const int major = info.format & SF_FORMAT_TYPEMASK;
    // Only WAV and OGG are audio assets; other containers libsndfile knows are refused.
    const bool known = major == SF_FORMAT_WAV || major == SF_FORMAT_WAVEX || major == SF_FORMAT_OGG;
    // Closed before the checks below so that none of their returns leaks the handle, and before
    // `bytes` is moved away from under the reader.
    sf_close(file);
    if (!known) return fail("not a WAV or OGG file");
    // A positive sample rate is also what makes the division for the length valid.
    if (info.samplerate <= 0 || info.channels <= 0 || info.frames < 0)
        return fail("bad sample rate, channel count or length");
    auto clip = std::make_shared<AudioClip>();
    clip->name_ = std::move(name);
    clip->bytes_ = std::move(bytes);
    clip->frames_ = info.frames;
    clip->frequency_ = info.samplerate;
    clip->channels_ = info.channels;
    // For example, 66150 frames at 44100 Hz last 1.5 seconds.
    clip->length_ = static_cast<double>(info.frames) / info.samplerate;
    return clip;
}

std::shared_ptr<AudioClip> AudioClip::DecodeFile(std::string name,
                                                 const std::filesystem::path& file,
                                                 std::string* error) {
    auto fail = [&](std::string why) -> std::shared_ptr<AudioClip> {
        if (error) *error = std::move(why);
        return nullptr;
    };
    std::error_code ec;
    // On an error file_size doesn't return 0, so `ec` is tested as well; the message then tells a
    // missing file from an empty one.
    if (std::filesystem::file_size(file, ec) == 0 || ec)
        return fail(ec ? ec.message() : "empty file");
    SF_INFO info{};
    SNDFILE* sound = sf_open(file.c_str(), SFM_READ, &info);
    if (!sound) return fail(sf_strerror(nullptr));
    sf_close(sound);
    const int major = info.format & SF_FORMAT_TYPEMASK;
    const bool known = major == SF_FORMAT_WAV || major == SF_FORMAT_WAVEX || major == SF_FORMAT_OGG;
    if (!known) return fail("not a WAV or OGG file");
    if (info.samplerate <= 0 || info.channels <= 0 || info.frames < 0)
        return fail("bad sample rate, channel count or length");
    auto clip = std::make_shared<AudioClip>();
    clip->name_ = std::move(name);
    clip->file_ = file;
    // Tells bytes() that the contents are still on disk; clips made by Decode keep the default of
    // true.
    clip->bytesRead_ = false;
    clip->frames_ = info.frames;
    clip->frequency_ = info.samplerate;
    clip->channels_ = info.channels;
    clip->length_ = static_cast<double>(info.frames) / info.samplerate;
    return clip;
}

const std::vector<std::uint8_t>& AudioClip::bytes() const {
    if (bytesRead_) return bytes_;
    // Set before reading, so a failed read is neither tried again nor logged again; later calls
    // return the same empty vector.
    bytesRead_ = true;
    std::ifstream in(file_, std::ios::binary);
    std::error_code ec;
    const auto size = std::filesystem::file_size(file_, ec);
    if (in && !ec) {
        bytes_.resize(static_cast<std::size_t>(size));
        in.read(reinterpret_cast<char*>(bytes_.data()), static_cast<std::streamsize>(size));
        // Shrinks the buffer to what was really read, in case the file became shorter after its
        // size was taken.
        bytes_.resize(static_cast<std::size_t>(in.gcount()));
    }
    if (bytes_.empty())
        Log::Error("AudioClip: cannot read audio '" + name_ + "' from " + file_.string());
    return bytes_;
}

std::shared_ptr<AudioClip> AudioClip::LoadBytes(std::string name, std::vector<std::uint8_t> bytes) {
    std::string error;
    // `name` is copied and not moved here because the error message below still needs it.
    auto clip = Decode(name, std::move(bytes), &error);
    if (!clip) Log::Error("AudioClip: cannot read audio '" + name + "': " + error);
    return clip;
}

std::shared_ptr<AudioClip> AudioClip::LoadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        Log::Error("AudioClip: cannot open audio file '" + path + "'");
        return nullptr;
    }
    // Reads the whole file at once, unlike DecodeFile, and the path becomes the clip's name.
    std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>(in),
                                    std::istreambuf_iterator<char>()};
    return LoadBytes(path, std::move(bytes));
}

std::vector<std::uint8_t> MakeWavBytes(int frequency, int channels, std::int64_t frames,
                                       double toneHz) {
    // Two bytes for each sample of each channel: 100 stereo frames take 400 bytes.
    const std::uint32_t dataBytes = static_cast<std::uint32_t>(frames * channels * 2);
    std::vector<std::uint8_t> out;
    out.reserve(44 + dataBytes);
    PutTag(out, "RIFF");
    // The RIFF size leaves out its own tag and size field, 8 of the 44 header bytes; 400 data
    // bytes give 436 here and a file of 444.
    PutLe(out, 36 + dataBytes, 4);
    PutTag(out, "WAVEfmt ");
    PutLe(out, 16, 4);
    PutLe(out, 1, 2);  // PCM
    PutLe(out, static_cast<std::uint32_t>(channels), 2);
    PutLe(out, static_cast<std::uint32_t>(frequency), 4);
    PutLe(out, static_cast<std::uint32_t>(frequency * channels * 2), 4);
    PutLe(out, static_cast<std::uint32_t>(channels * 2), 2);
    PutLe(out, 16, 2);
    PutTag(out, "data");
    PutLe(out, dataBytes, 4);
    for (std::int64_t i = 0; i < frames; ++i) {
        const double s =
            std::sin(2.0 * 3.14159265358979 * toneHz * static_cast<double>(i) / frequency);
        // A peak of 8000 stays well inside the 16-bit range of 32767.
        const auto v = static_cast<std::int16_t>(s * 8000.0);
        // Each channel gets the same sample. The cast to unsigned keeps the bit pattern of
        // negative values, so -2 is written as FE FF.
        for (int c = 0; c < channels; ++c) PutLe(out, static_cast<std::uint16_t>(v), 2);
    }
    return out;
}

}  // namespace engine
