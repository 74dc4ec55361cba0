#pragma once
// The app's sounds, synthesised: the places' ambience (wind; fire and night insects; birds and a
// breeze; lapping water and gulls), the intro's music bed, each place's two clips, the map's
// paper flips, the UI's select and close clicks and the camera flash's shutter. Mono, 48 kHz,
// 16-bit WAV; loops are seamless; levels matched by RMS (about -16 dBFS for ambience, -12 for
// the UI's short sounds, peaks below full scale).
#include <cstdint>
#include <string>
#include <vector>

namespace tools::content {

inline constexpr int kSampleRate = 48000;

struct NamedSound {
    std::string name;  // file stem under audio/
    std::vector<float> samples;
};

// Every sound, in a fixed order; the same samples every run.
std::vector<NamedSound> Sounds();
// A 16-bit PCM mono WAV file's bytes.
std::vector<std::uint8_t> EncodeWav(const std::vector<float>& samples,
                                    int sampleRate = kSampleRate);

}  // namespace tools::content
