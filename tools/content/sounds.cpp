/*
 * Synthesises every sound from sines and seeded noise shaped by small filters, and separately
 * packs float samples into WAV bytes. A generator keeps its noise source and filters as locals and
 * hands Make a lambda that advances them one sample per call, so samples must be produced in
 * order. Loops then pass through Loop and Level, while one-shots get their Edges inside the
 * generator and Level afterwards. No state is shared between sounds, so one can change without
 * altering the others.
 */
#include "tools/content/sounds.h"

#include <algorithm>
#include <cmath>
#include <functional>

namespace tools::content {
namespace {

constexpr float kPi = 3.14159265f;
constexpr float kSr = float(kSampleRate);

// A small deterministic generator, so every build makes the same files.
struct Rng {
    // The seed must not be zero: the shifts and XORs would keep it at zero, and Noise() would
    // return -1 for good.
    std::uint32_t s;
    float Uniform() {  // [0, 1)
        s ^= s << 13;
        s ^= s >> 17;
        s ^= s << 5;
        // Keeps 24 bits, which a float holds exactly, so the quotient cannot round up to 1.
        return float(s & 0xFFFFFF) / float(0x1000000);
    }
    float Noise() { return Uniform() * 2 - 1; }
};

// One-pole low-pass and high-pass filters.
struct LowPass {
    // The share of the gap to the input that y closes per sample, e.g. about 0.039 for 300 Hz at
    // 48 kHz.
    float a, y = 0;
    explicit LowPass(float hz) : a(1 - std::exp(-2 * kPi * hz / kSr)) {}
    float operator()(float x) { return y += a * (x - y); }
};
struct HighPass {
    LowPass lp;
    explicit HighPass(float hz) : lp(hz) {}
    float operator()(float x) { return x - lp(x); }
};
// A resonant band-pass (state-variable filter) whose centre may move per sample.
struct BandPass {
    float low = 0, band = 0, q;
    explicit BandPass(float q_) : q(q_) {}
    float operator()(float x, float hz) {
        // The cap at a sixth of the sample rate (8 kHz) keeps f at or below 1, since sin(pi/6) is
        // 0.5. Higher centres would push the filter towards instability.
        const float f = 2 * std::sin(kPi * std::min(hz, kSr / 6) / kSr);
        // low takes the previous sample's band, and high then takes the new low, so these steps
        // must stay in this order. A larger q feeds back less of band and rings longer.
        low += f * band;
        const float high = x - low - band / q;
        band += f * high;
        return band;
    }
};

// Calls fn once per sample in rising order, with the index and the time in seconds. The lambdas
// here rely on that, as their filters and generators carry state from one call to the next.
std::vector<float> Make(float seconds, const std::function<float(int, float)>& fn) {
    std::vector<float> out(static_cast<std::size_t>(seconds * kSr));
    for (std::size_t i = 0; i < out.size(); ++i) out[i] = fn(int(i), float(i) / kSr);
    return out;
}

// Makes a loop seamless: the last `fade` seconds are cross-faded into the start and cut off.
std::vector<float> Loop(std::vector<float> s, float fade) {
    const std::size_t n = static_cast<std::size_t>(fade * kSr);
    // Too short to hold two separate fades, so it is returned as it is. This also keeps the
    // subtraction below from wrapping.
    if (s.size() <= 2 * n) return s;
    const std::size_t keep = s.size() - n;
    for (std::size_t i = 0; i < n; ++i) {
        const float t = float(i) / float(n);
        // At i = 0 the result is s[keep], the sample that followed the last one kept, so the jump
        // from end to start continues the original signal. With 8.5 s in and a 0.5 s fade, 8 s
        // remain.
        s[i] = s[i] * t + s[keep + i] * (1 - t);
    }
    s.resize(keep);
    return s;
}

// Scales to an RMS level in dBFS, then limits peaks to 0.95.
std::vector<float> Level(std::vector<float> s, float dbfs) {
    double sum = 0;
    for (float v : s) sum += double(v) * v;
    const float rms = s.empty() ? 0 : float(std::sqrt(sum / double(s.size())));
    // Silent or empty input has no level to scale from, and the gain would divide by zero.
    if (rms <= 0) return s;
    const float gain = std::pow(10.0f, dbfs / 20) / rms;
    // tanh leaves quiet samples nearly as they are and bends loud ones towards 0.95: a scaled 0.5
    // becomes about 0.46. As this follows the gain, strong peaks pull the final RMS a little below
    // the target.
    for (float& v : s) v = std::tanh(v * gain / 0.95f) * 0.95f;
    return s;
}

// Short fades at both ends of a one-shot sound, so it starts and stops without a click.
std::vector<float> Edges(std::vector<float> s, float seconds = 0.004f) {
    // Half the length at most, so the two fades never overlap; the default 4 ms is 192 samples.
    // The outermost samples become exactly zero.
    const std::size_t n = std::min(s.size() / 2, static_cast<std::size_t>(seconds * kSr));
    for (std::size_t i = 0; i < n; ++i) {
        const float t = float(i) / float(n);
        s[i] *= t;
        s[s.size() - 1 - i] *= t;
    }
    return s;
}

std::vector<float> Wind() {
    Rng r{11};
    BandPass bp(1.2f);
    LowPass body(300);
    return Make(8.5f, [&](int, float t) {
        const float gust =
            0.55f + 0.3f * std::sin(2 * kPi * t / 4.0f) + 0.15f * std::sin(2 * kPi * t / 1.7f + 1);
        // One noise sample feeds both filters, so the low body and the moving whistle rise from
        // the same source. gust stays between 0.1 and 1, which moves the band's centre between 450
        // and 900 Hz.
        const float n = r.Noise();
        return body(n) * 0.8f * gust + bp(n, 400 + 500 * gust) * 0.5f * gust;
    });
}

std::vector<float> Fire() {
    Rng r{23};
    LowPass rumble(160);
    HighPass hiss(3000);
    BandPass insects(30);
    float crackle = 0;
    return Make(8.5f, [&](int, float t) {
        // A chance of 0.0009 per sample gives about 43 crackles a second. A new one replaces what
        // is left of the last, and the decay below halves it in about 46 samples, roughly 1 ms.
        if (r.Uniform() < 0.0009f) crackle = (0.5f + r.Uniform()) * (r.Uniform() < 0.5f ? -1 : 1);
        crackle *= 0.985f;
        const float pop = crackle * r.Noise();
        // Crickets: a 4.6 kHz tone in short chirps, three to a group, a group every 0.8 s.
        const float phase = std::fmod(t, 0.8f);
        // The first 0.21 s holds three slots of 0.07 s, each sounding for 0.04 s. The gate comes
        // after the filter, which therefore keeps ringing through the gaps.
        const float chirp = (phase < 0.21f && std::fmod(phase, 0.07f) < 0.04f) ? 1.0f : 0.0f;
        const float cricket = insects(r.Noise(), 4600) * chirp;
        return rumble(r.Noise()) * 1.4f + hiss(r.Noise()) * 0.06f + pop * 0.9f + cricket * 0.5f;
    });
}

// A bird's call: a few falling-and-rising whistles.
float BirdAt(float t, float start, float base, int notes) {
    const float local = t - start;
    // Each note takes a slot of 0.12 s: 0.09 s of sound, then a gap. Four notes last 0.48 s.
    if (local < 0 || local > float(notes) * 0.12f) return 0;
    const float within = std::fmod(local, 0.12f);
    if (within > 0.09f) return 0;
    // Zero at both ends of the note, so cutting to silence in the gap makes no click.
    const float env = std::sin(kPi * within / 0.09f);
    const float f = base * (1.0f + 0.25f * std::sin(2 * kPi * within / 0.09f));
    return env * std::sin(2 * kPi * f * local + 3 * std::sin(2 * kPi * 30 * local));
}

std::vector<float> Farm() {
    Rng r{31};
    LowPass breeze(500);
    struct Call {
        float start, base;
        int notes;
    };
    // The last call ends at 7.44 s, before the final 0.5 s that Loop blends into the start, so no
    // call is doubled there.
    const Call calls[] = {{0.4f, 3200, 4}, {1.6f, 2600, 3}, {2.9f, 3600, 5}, {4.1f, 2900, 2},
                          {5.2f, 3400, 4}, {6.3f, 2500, 3}, {7.2f, 3800, 2}};
    return Make(8.5f, [&](int, float t) {
        float birds = 0;
        for (const Call& c : calls) birds += BirdAt(t, c.start, c.base, c.notes);
        const float sway = 0.6f + 0.4f * std::sin(2 * kPi * t / 4.25f);
        return breeze(r.Noise()) * 0.9f * sway + birds * 0.12f;
    });
}

std::vector<float> Bay() {
    Rng r{41};
    LowPass wash(700), deep(120);
    return Make(8.5f, [&](int, float t) {
        // A wave laps every 2.1 s: a swell of filtered noise with a sharper front.
        const float p = std::fmod(t, 2.125f) / 2.125f;
        // The factor 1.6 squeezes the swell into the first 62.5% of the cycle, peaking at about
        // 0.66 s. The min holds the sine at its zero for the rest, instead of letting it swell
        // again.
        const float lap = std::pow(std::sin(kPi * std::min(1.0f, p * 1.6f)), 2.0f);
        float gull = 0;
        for (float start : {1.2f, 5.6f}) {
            const float l = t - start;
            if (l > 0 && l < 0.5f) {
                // As f is multiplied by l in the phase, the heard pitch falls twice as fast as f:
                // from 1700 to 800 Hz over the half second, while f itself ends at 1250.
                const float f = 1700 - 900 * l;
                gull += std::sin(kPi * l / 0.5f) *
                        (std::sin(2 * kPi * f * l) + 0.4f * std::sin(4 * kPi * f * l));
            }
        }
        return wash(r.Noise()) * lap * 1.2f + deep(r.Noise()) * 0.8f + gull * 0.06f;
    });
}

// The intro's music bed: a slow chord on soft sine voices.
std::vector<float> IntroBed() {
    const float chord[] = {220.0f, 277.18f, 329.63f, 440.0f};
    return Make(8.5f, [&](int, float t) {
        float v = 0;
        for (int i = 0; i < 4; ++i) {
            // Each voice swells at its own rate, one to four times in 8.5 s, and from its own
            // phase, so the chord's balance keeps shifting.
            const float swell =
                0.6f + 0.4f * std::sin(2 * kPi * t / 8.5f * float(i + 1) + float(i));
            v += swell * std::sin(2 * kPi * chord[i] * t) * (i == 3 ? 0.4f : 1.0f);
        }
        return v;
    });
}

// A short chime of a place: two notes, bell-like.
std::vector<float> Chime(float f1, float f2) {
    return Edges(Make(1.6f, [&](int, float t) {
        auto bell = [](float f, float l) {
            // Before its start a note must be silent; the exponential would exceed 1 for negative
            // times.
            if (l < 0) return 0.0f;
            return std::exp(-3.0f * l) *
                   (std::sin(2 * kPi * f * l) + 0.3f * std::sin(2 * kPi * f * 2.76f * l));
        };
        return bell(f1, t) + bell(f2, t - 0.25f);
    }));
}

// A paper flip: a quick sweep of filtered noise, up or down.
std::vector<float> Flip(bool up) {
    Rng r{up ? 51u : 52u};
    BandPass bp(1.5f);
    return Edges(Make(0.32f, [&](int, float t) {
        const float x = t / 0.32f;
        // x stays below 1, so the sine is not negative and the fractional power is defined. The
        // exponential term makes the start up to three times stronger.
        const float env = std::pow(std::sin(kPi * x), 1.5f) * (1 + 2 * std::exp(-30 * x));
        const float hz = up ? 900 + 3000 * x : 3600 - 2800 * x;
        return bp(r.Noise(), hz) * env;
    }));
}

std::vector<float> Click(float hz, float seconds) {
    return Edges(Make(seconds,
                      [&](int, float t) {
                          // The phase's square term makes the pitch fall to 40% of hz by the end,
                          // e.g. 1800 to 720 Hz. The shorter 1 ms edge below preserves the attack,
                          // where the click is loudest.
                          return std::exp(-t / (seconds * 0.25f)) *
                                 std::sin(2 * kPi * hz * t * (1 - 0.3f * t / seconds));
                      }),
                 0.001f);
}

std::vector<float> Shutter() {
    Rng r{61};
    HighPass hp(1500);
    return Edges(Make(0.18f, [&](int, float t) {
        // Two bursts 90 ms apart. Without the test on t, the second exponential would be huge
        // before its start.
        const float a = std::exp(-t * 90), b = t > 0.09f ? std::exp(-(t - 0.09f) * 120) : 0;
        return hp(r.Noise()) * (a + 0.7f * b);
    }));
}

}  // namespace

std::vector<NamedSound> Sounds() {
    constexpr float kAmbience = -16, kUi = -12, kClips = -14;
    std::vector<NamedSound> out;
    // Loop runs before Level, so the level is measured on the samples that are kept, after the
    // blend.
    out.push_back({"ambient_wind", Level(Loop(Wind(), 0.5f), kAmbience)});
    out.push_back({"ambient_fire", Level(Loop(Fire(), 0.5f), kAmbience)});
    out.push_back({"ambient_birds", Level(Loop(Farm(), 0.5f), kAmbience)});
    out.push_back({"ambient_water", Level(Loop(Bay(), 0.5f), kAmbience)});
    out.push_back({"intro_bed", Level(Loop(IntroBed(), 0.5f), kAmbience)});
    out.push_back({"intro_reprise", Level(Chime(440, 659.25f), kClips)});
    out.push_back({"ggb_1", Level(Chime(392, 587.33f), kClips)});
    out.push_back({"ggb_2", Level(Chime(587.33f, 392), kClips)});
    out.push_back({"camp_1", Level(Chime(329.63f, 493.88f), kClips)});
    out.push_back({"camp_2", Level(Chime(493.88f, 329.63f), kClips)});
    out.push_back({"sunflower_1", Level(Chime(523.25f, 783.99f), kClips)});
    out.push_back({"sunflower_2", Level(Chime(783.99f, 523.25f), kClips)});
    out.push_back({"lake_1", Level(Chime(349.23f, 523.25f), kClips)});
    out.push_back({"lake_2", Level(Chime(523.25f, 349.23f), kClips)});
    out.push_back({"flip_up", Level(Flip(true), kUi)});
    out.push_back({"flip_down", Level(Flip(false), kUi)});
    out.push_back({"ui_select", Level(Click(1800, 0.05f), kUi)});
    out.push_back({"ui_close", Level(Click(900, 0.07f), kUi)});
    out.push_back({"shutter", Level(Shutter(), kUi)});
    return out;
}

std::vector<std::uint8_t> EncodeWav(const std::vector<float>& samples, int sampleRate) {
    std::vector<std::uint8_t> out;
    // Writes the low byte first, as WAV requires, whatever the host's byte order.
    auto u32 = [&](std::uint32_t v) {
        for (int i = 0; i < 4; ++i) out.push_back(std::uint8_t(v >> (8 * i)));
    };
    auto u16 = [&](std::uint16_t v) {
        out.push_back(std::uint8_t(v));
        out.push_back(std::uint8_t(v >> 8));
    };
    const std::uint32_t dataBytes = static_cast<std::uint32_t>(samples.size() * 2);
    out.insert(out.end(), {'R', 'I', 'F', 'F'});
    // The RIFF size leaves out its own first 8 bytes, so it is the 44-byte header less 8, plus the
    // data. One second at 48 kHz gives 96000 data bytes and 96036 here.
    u32(36 + dataBytes);
    out.insert(out.end(), {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
    u32(16);
    u16(1);  // PCM
    u16(1);  // mono
    u32(static_cast<std::uint32_t>(sampleRate));
    // Bytes per second, then bytes per frame and bits per sample. These must agree: one channel of
    // 16 bits is 2 bytes a frame.
    u32(static_cast<std::uint32_t>(sampleRate * 2));
    u16(2);
    u16(16);
    out.insert(out.end(), {'d', 'a', 't', 'a'});
    u32(dataBytes);
    for (float v : samples) {
        const auto s =
            static_cast<std::int16_t>(std::lround(std::clamp(v, -1.0f, 1.0f) * 32767.0f));
        u16(static_cast<std::uint16_t>(s));
    }
    return out;
}

}  // namespace tools::content
