/*
 * Connects the AudioSource component to scene files, to the audio clock and to its playback. The
 * install step registers the clip loader and a hook on each frame's time phase that passes the
 * pause state and the unscaled frame time to AudioSystem. A clip set by path goes through that
 * loader, which shares decoded clips between sources through one cache, and is then handed to
 * playback_, where the component's calls end up. The static reset empties the cache and zeroes the
 * clock.
 */
#include "engine/audio/audio_source.h"

#include <map>

#include "engine/audio/audio_system.h"
#include "engine/core/install.h"
#include "engine/core/type_builder.h"
#include "engine/io/resources.h"
#include "engine/scene/world.h"

namespace engine {
namespace {

// Decoded clips by resource path. The map shares ownership, so a clip stays loaded until the
// AudioState reset even when no source uses it.
std::map<std::string, std::shared_ptr<AudioClip>>& ClipCache() {
    static std::map<std::string, std::shared_ptr<AudioClip>> cache;
    return cache;
}

}  // namespace

KORVEL_INSTALL_STEP(AudioClock) {
    RegisterAudioClipLoader();
    // The audio clock follows unscaled frame time and stands still while the application is
    // paused (a scenario may pause and resume it between frames).
    World::AddGlobalHook(FramePhase::Time, [](World& world) {
        // The pause state goes first because Advance checks it: a frame that finds the application
        // paused adds nothing to the clock.
        AudioSystem::SetApplicationPaused(world.applicationPaused());
        AudioSystem::Advance(world.time().unscaledDeltaTime);
    });
}

KORVEL_STATIC_RESET(AudioState) {
    ClipCache().clear();
    AudioSystem::Reset();
}

KORVEL_REGISTER(AudioSource) {
    // SetClip is overloaded, so the cast picks the Asset version; the bare member address would be
    // ambiguous.
    type.Property("clip", &Self::clip,
                  static_cast<void (Self::*)(const Asset<AudioClip>&)>(&Self::SetClip));
    type.Property("volume", &Self::volume, &Self::SetVolume);
    type.Property("loop", &Self::loop, &Self::SetLoop);
    KORVEL_FIELD(playOnAwake);
    KORVEL_OP(Play);
    KORVEL_OP(Pause);
    KORVEL_OP(UnPause);
    KORVEL_OP(Stop);
}

void RegisterAudioClipLoader() {
    AssetLoaders::Register<AudioClip>(
        [](const std::string& path, std::string& error) -> std::shared_ptr<AudioClip> {
            if (auto it = ClipCache().find(path); it != ClipCache().end()) return it->second;
            const std::filesystem::path file = Resources::Resolve(path);
            if (file.empty()) {
                error = "no audio resource '" + path + "'";
                return nullptr;
            }
            std::string why;
            auto clip = AudioClip::DecodeFile(path, file, &why);
            // Only successful decodes reach the cache, so a path that failed is tried again at its
            // next load.
            if (!clip) {
                error = "cannot read audio '" + path + "': " + why;
                return nullptr;
            }
            ClipCache().emplace(path, clip);
            return clip;
        });
}

void AudioSource::SetClip(const Asset<AudioClip>& clip) {
    clip_ = clip;
    // A path read before the loader existed is resolved now; a failure is logged once and the
    // source stays silent.
    if (!clip_ && !clip_.path().empty()) clip_.Resolve();
    playback_.SetClip(clip_.shared());
}

void AudioSource::SetClip(std::shared_ptr<AudioClip> clip) {
    // A null clip becomes an asset with an empty path and no pointer, so the other overload skips
    // Resolve and passes null to playback_.
    SetClip(Asset<AudioClip>(clip ? clip->name() : std::string(), clip));
}

void AudioSource::Play() {
    playback_.Play();
}
void AudioSource::Pause() {
    playback_.Pause();
}
void AudioSource::UnPause() {
    playback_.UnPause();
}
void AudioSource::Stop() {
    playback_.Stop();
}

void AudioSource::Awake() {
    if (playOnAwake) Play();
}

void AudioSource::OnDisable() {
    playback_.Stop();
}

void AudioSource::OnDestroy() {
    playback_.Stop();
}

void AudioSource::OnApplicationPause(bool paused) {
    // Several sources may forward the same pause; AudioSystem ignores a state it already has.
    AudioSystem::SetApplicationPaused(paused);
}

}  // namespace engine
