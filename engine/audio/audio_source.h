#pragma once
// The audio source component: plays one clip with a volume, optionally looping and on creation.
// Timing follows AudioSystem's clock, so a window and a headless run agree on `isPlaying` and
// `time`. Play on a playing source restarts it. Disabling the source stops it; pausing the
// application holds it (and every other sound) until the application resumes.
#include <memory>

#include "engine/audio/audio_clip.h"
#include "engine/audio/audio_playback.h"
#include "engine/scene/asset.h"
#include "engine/scene/behaviour.h"

namespace engine {

class AudioSource : public Behaviour {
    KORVEL_TYPE(AudioSource, Behaviour);

    AudioSource() = default;

    // The clip (an asset by resource path); changing it stops what plays.
    const Asset<AudioClip>& clip() const { return clip_; }
    void SetClip(const Asset<AudioClip>& clip);
    void SetClip(std::shared_ptr<AudioClip> clip);
    float volume() const { return playback_.volume(); }
    // 0..1.
    void SetVolume(float volume) { playback_.SetVolume(volume); }
    bool loop() const { return playback_.loop(); }
    void SetLoop(bool loop) { playback_.SetLoop(loop); }
    // Play when the component is created (Awake).
    bool playOnAwake = true;

    // Starts the clip from the beginning (restarting a playing one). Silent without a clip.
    void Play();
    // Holds the position; UnPause resumes from there.
    void Pause();
    void UnPause();
    // Ends playback; time back to 0.
    void Stop();
    // True while the clip plays: not after Stop, Pause, or once a non-looping clip's length passed.
    bool isPlaying() { return playback_.IsPlaying(); }
    // Seconds into the clip.
    double time() { return playback_.Time(); }

  protected:
    void Awake() override;
    void OnDisable() override;
    void OnDestroy() override;
    void OnApplicationPause(bool paused) override;

  private:
    Asset<AudioClip> clip_;
    AudioPlayback playback_;
};

// Loader of AudioClip assets from app resources for scene files (registered at program start).
// A missing or unreadable file fails with a message naming it.
void RegisterAudioClipLoader();

}  // namespace engine
