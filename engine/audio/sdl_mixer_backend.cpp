// The window's audio: SDL2_mixer chunks on mixer channels, plus our own float streams added in the
// post-mix step. Supports: WAV and OGG clips, looping, per-voice volume, pause/resume of one voice
// or all, streams at any rate (linear resampling) and channel count.
#include <SDL.h>
#include <SDL_mixer.h>

#include <algorithm>
#include <cmath>
#include <mutex>
#include <unordered_map>
#include <vector>

#include "engine/audio/audio_backend.h"
#include "engine/audio/audio_stream.h"
#include "engine/core/log.h"
#include "engine/sdl/calls.h"

namespace engine {
namespace {

// Upper bound on voices sounding at once, and the size of channelVoice_, which is indexed by mixer
// channel.
constexpr int kChannels = 64;
constexpr int kFrequency = 48000;

// The decoded form of a clip, owned by the clip itself through its cache pointer. A null chunk
// records that decoding failed.
struct ChunkCache : AudioClip::BackendCache {
    Mix_Chunk* chunk = nullptr;
    ~ChunkCache() override {
        if (chunk) Mix_FreeChunk(chunk);
    }
};

class SdlMixerBackend final : public AudioBackend {
  public:
    // Acquires the library, the audio subsystem and the device in that order; a failed device open
    // undoes the subsystem step before returning null. The object is built last because its
    // constructor queries the open device.
    static std::unique_ptr<AudioBackend> Open() {
        std::string unavailable;
        if (!sdl::LoadMixer(unavailable)) {
            Log::Warning("Audio: " + unavailable + ", staying silent");
            return nullptr;
        }
        if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
            Log::Warning(std::string("Audio: no audio device (") + SDL_GetError() +
                         "), staying silent");
            return nullptr;
        }
        Mix_Init(MIX_INIT_OGG);
        // Float output, converted by SDL where the device differs, so streams add floats directly.
        if (Mix_OpenAudioDevice(kFrequency, AUDIO_F32SYS, 2, 1024, nullptr, 0) != 0) {
            Log::Warning(std::string("Audio: cannot open the mixer (") + Mix_GetError() +
                         "), staying silent");
            Mix_Quit();
            SDL_QuitSubSystem(SDL_INIT_AUDIO);
            return nullptr;
        }
        // SDL2_mixer starts with 8 channels, so the larger number has to be requested.
        Mix_AllocateChannels(kChannels);
        return std::unique_ptr<AudioBackend>(new SdlMixerBackend());
    }

    ~SdlMixerBackend() override {
        // The callback holds a pointer to this object and runs on the audio thread, so it is
        // removed before anything is torn down.
        Mix_SetPostMix(nullptr, nullptr);
        Mix_HaltChannel(-1);
        Mix_CloseAudio();
        Mix_Quit();
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
    }

    std::string_view Name() const override { return "sdl-mixer"; }

    // Returns 0 when the clip cannot be decoded or no channel is free; real ids start at 1.
    VoiceId Start(const AudioClip& clip, bool loop, float volume) override {
        Mix_Chunk* chunk = ChunkOf(clip);
        if (!chunk) return 0;
        // Channel -1 asks for the first free one. The last argument counts repeats: -1 loops
        // forever, 0 plays once.
        const int channel = Mix_PlayChannel(-1, chunk, loop ? -1 : 0);
        if (channel < 0 || channel >= kChannels) {
            Log::Warning("Audio: no free mixer channel for '" + clip.name() + "'");
            return 0;
        }
        // A mixer channel keeps the volume of its previous voice, so it is set for every new one.
        Mix_Volume(channel, ToMixVolume(volume));
        const VoiceId id = next_++;
        channelVoice_[channel] = id;
        voices_[id] = channel;
        // A voice started during the application's pause is held at once and begins with
        // PauseAll(false).
        if (allPaused_) Mix_Pause(channel);
        return id;
    }

    void Pause(VoiceId voice) override {
        if (const int c = ChannelOf(voice); c >= 0) Mix_Pause(c);
    }
    void Resume(VoiceId voice) override {
        // While everything is paused a single voice may not break out; the later PauseAll(false)
        // resumes its channel.
        if (const int c = ChannelOf(voice); c >= 0 && !allPaused_) Mix_Resume(c);
    }
    void Stop(VoiceId voice) override {
        if (const int c = ChannelOf(voice); c >= 0) {
            Mix_HaltChannel(c);
            channelVoice_[c] = 0;
        }
        // Erased even when the voice has already lost its channel, so the stale entry does not
        // stay in the map.
        voices_.erase(voice);
    }
    void SetVolume(VoiceId voice, float volume) override {
        if (const int c = ChannelOf(voice); c >= 0) Mix_Volume(c, ToMixVolume(volume));
    }

    void PauseAll(bool paused) override {
        allPaused_ = paused;
        if (paused) {
            Mix_Pause(-1);
        } else {
            Mix_Resume(-1);
        }
        // The mixer thread reads its own copy of the flag under the lock; allPaused_ is used by
        // the voice calls, without it.
        std::lock_guard lock(streamsMutex_);
        streamsPaused_ = paused;
    }

    int OutputFrequency() const override { return frequency_; }
    int OutputChannels() const override { return channels_; }

    void AddStream(std::shared_ptr<AudioStream> stream) override {
        if (!stream) return;
        std::lock_guard lock(streamsMutex_);
        streams_.push_back(std::move(stream));
    }
    void RemoveStream(const AudioStream* stream) override {
        std::lock_guard lock(streamsMutex_);
        // PostMix works on a copy of the list, so a removed stream may still be heard in the block
        // being mixed.
        std::erase_if(streams_, [&](const auto& s) { return s.get() == stream; });
    }

  private:
    SdlMixerBackend() {
        Uint16 format = 0;
        // Replaces the requested rate and channel count with those actually opened. This comes
        // before the callback is registered, since PostMix may run at once and divides by
        // channels_.
        Mix_QuerySpec(&frequency_, &format, &channels_);
        channelVoice_.assign(kChannels, 0);
        Mix_SetPostMix(&SdlMixerBackend::PostMix, this);
    }

    static int ToMixVolume(float volume) {
        // Maps 0..1 to the mixer's 0..128 steps: 0.5 gives 64, and 0.3 gives 38.4, rounded to 38.
        return static_cast<int>(std::lround(std::clamp(volume, 0.0f, 1.0f) * MIX_MAX_VOLUME));
    }

    // The channel a voice still owns; -1 once it ended and the channel went to another voice.
    int ChannelOf(VoiceId voice) const {
        auto it = voices_.find(voice);
        // If voice 5 ended on channel 3 and voice 9 now plays there, channelVoice_[3] is 9, so
        // Stop(5) finds no channel and leaves voice 9 alone.
        if (it == voices_.end() || channelVoice_[it->second] != voice) return -1;
        return it->second;
    }

    Mix_Chunk* ChunkOf(const AudioClip& clip) {
        // The cast gives null both for an empty cache and for one of another type; either way the
        // clip is decoded and the cache replaced.
        if (auto* cache = dynamic_cast<ChunkCache*>(clip.cache.get())) return cache->chunk;
        auto cache = std::make_unique<ChunkCache>();
        // Reads the clip's bytes in place. The 1 passed to Mix_LoadWAV_RW makes it free the
        // reader, also when decoding fails.
        SDL_RWops* rw =
            SDL_RWFromConstMem(clip.bytes().data(), static_cast<int>(clip.bytes().size()));
        cache->chunk = rw ? Mix_LoadWAV_RW(rw, 1) : nullptr;
        if (!cache->chunk)
            Log::Error("Audio: the mixer cannot decode '" + clip.name() + "': " + Mix_GetError());
        Mix_Chunk* chunk = cache->chunk;
        clip.cache = std::move(cache);  // a failed decode is remembered, so it is reported once
        return chunk;
    }

    // Mixer thread: adds every stream to the mixed float buffer.
    static void PostMix(void* user, Uint8* bytes, int length) {
        auto* self = static_cast<SdlMixerBackend*>(user);
        std::vector<std::shared_ptr<AudioStream>> streams;
        {
            std::lock_guard lock(self->streamsMutex_);
            // Returning before MixInto leaves the queues untouched, so streams go on from the same
            // sample.
            if (self->streamsPaused_) return;
            std::erase_if(self->streams_, [](const auto& s) { return s->Closed(); });
            // The copied pointers keep the streams alive while they are mixed, and the lock is
            // released first so AddStream and RemoveStream need not wait for the mixing.
            streams = self->streams_;
        }
        // The device was opened as AUDIO_F32SYS with no changes allowed, so the buffer holds
        // native floats.
        auto* out = reinterpret_cast<float*>(bytes);
        // For stereo, 8192 bytes are 2048 floats, or 1024 frames.
        const std::size_t frames = static_cast<std::size_t>(length) / sizeof(float) /
                                   static_cast<std::size_t>(self->channels_);
        for (auto& stream : streams)
            stream->MixInto(out, frames, self->frequency_, self->channels_);
    }

    int frequency_ = kFrequency;
    int channels_ = 2;
    VoiceId next_ = 1;
    bool allPaused_ = false;
    // The voice that last took each channel, 0 for none. Together with voices_ it tells whether a
    // voice still owns its channel.
    std::vector<VoiceId> channelVoice_;
    std::unordered_map<VoiceId, int> voices_;
    // Guards streams_ and streamsPaused_, which PostMix uses on the mixer thread.
    std::mutex streamsMutex_;
    std::vector<std::shared_ptr<AudioStream>> streams_;
    bool streamsPaused_ = false;
};

}  // namespace

std::unique_ptr<AudioBackend> CreateSdlMixerBackend() {
    return SdlMixerBackend::Open();
}

}  // namespace engine
