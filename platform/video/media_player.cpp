/*
 * Connects a VideoPlayback to the engine's component life cycle. Start opens the configured file,
 * each Update advances the playback by the frame's delta time and then hands the events it
 * gathered to the listeners, and OnDestroy closes it. Settings are pushed into the playback before
 * each open, because opening already depends on them.
 */
#include "platform/video/media_player.h"

#include <algorithm>
#include <cmath>

#include "engine/core/log.h"
#include "engine/core/time.h"
#include "engine/core/type_builder.h"
#include "engine/io/folders.h"
#include "engine/scene/world.h"
#include "platform/ffmpeg/ffmpeg_libs.h"
#include "platform/video/engine_audio_output.h"

namespace platform::video {

KORVEL_REGISTER(MediaPlayer) {
    KORVEL_FIELD(mediaPath);
    KORVEL_FIELD(startWhenOpened);
    KORVEL_FIELD(loop);
    KORVEL_FIELD(volume);
    // Registered through its setter, so a value set by name gets the same finite check and reaches
    // an open video.
    type.Property("playbackRate", &Self::playbackRate, &Self::SetPlaybackRate);
    // OpenMedia is overloaded; the cast picks the form that takes only a path.
    type.Operation("OpenMedia", static_cast<bool (Self::*)(const std::string&)>(&Self::OpenMedia));
    KORVEL_OP(CloseMedia);
    KORVEL_OP(Play);
    KORVEL_OP(Pause);
    KORVEL_OP(Stop);
    KORVEL_OP(Rewind);
    KORVEL_OP(Seek);
}

namespace {
// A World paced by a fixed step is a headless run: decode deterministically there.
bool HeadlessWorld() {
    engine::World* world = engine::World::Current();
    return world == nullptr || dynamic_cast<engine::FixedStepClock*>(&world->clock()) != nullptr;
}
}  // namespace

// control_ is built from *playback_, so playback_ must stay declared before it in the class.
MediaPlayer::MediaPlayer() : playback_(std::make_unique<VideoPlayback>()), control_(*playback_) {
    // A scene with a player opens media soon, mostly as it starts: have FFmpeg loaded by then.
    ffmpeg::LoadInBackground();
    playback_->SetAudioOutput(std::make_shared<EngineAudioOutput>());
}

MediaPlayer::~MediaPlayer() = default;

void MediaPlayer::SetPlaybackRate(float rate) {
    if (!std::isfinite(rate)) {
        engine::Log::Warning("MediaPlayer: playback rate must be a finite number");
        return;
    }
    playbackRate_ = rate;
    if (playback_->IsOpen()) playback_->SetRate(rate);
}

// openedPath_ is cleared first and set again only on success, so it stays empty after a failure.
bool MediaPlayer::OpenMedia(const std::string& path, bool autoStart) {
    openedPath_.clear();
    const std::filesystem::path full = engine::Folders::MediaPath(path);
    if (full.empty()) {
        // RefuseOpen still closes the previous file and queues an Error event, so a rejected path
        // looks to listeners like any other failed open.
        playback_->RefuseOpen(path, "the path leaves the app media folder");
        return false;
    }
    playback_->SetDeterministic(HeadlessWorld());
    playback_->SetRate(playbackRate_);
    playback_->SetLoop(loop);
    playback_->SetVolume(volume);
    if (!playback_->Open(full.string(), autoStart)) return false;
    openedPath_ = path;
    return true;
}

void MediaPlayer::CloseMedia() {
    playback_->Close();
    openedPath_.clear();
}

void MediaPlayer::Play() {
    playback_->Play();
}
void MediaPlayer::Pause() {
    playback_->Pause();
}
void MediaPlayer::Stop() {
    playback_->Stop();
}
void MediaPlayer::Rewind() {
    playback_->Rewind();
}
void MediaPlayer::Seek(float ms) {
    playback_->Seek(ms);
}

// Ids count up from 1, so a caller can keep 0 for "not registered".
int MediaPlayer::AddListener(Listener listener) {
    listeners_.emplace_back(++nextListenerId_, std::move(listener));
    return nextListenerId_;
}

void MediaPlayer::RemoveListener(int id) {
    std::erase_if(listeners_, [id](const auto& entry) { return entry.first == id; });
}

// Does nothing if a file was already opened before Start ran.
void MediaPlayer::Start() {
    if (!mediaPath.empty() && !VideoOpened()) OpenMedia(mediaPath, startWhenOpened);
}

// The playback goes first, so events raised by this step reach listeners in the same frame.
void MediaPlayer::Update() {
    playback_->Update(engine::Time::State().deltaTime);
    DeliverEvents();
}

void MediaPlayer::DeliverEvents() {
    // Takes the events out before any call: a listener that opens another file clears the
    // playback's queue, not this batch, and what it raises is delivered in the next Update.
    const std::vector<MediaEventRecord> events = playback_->TakeEvents();
    if (events.empty()) return;
    // A listener may add or remove listeners: call the ones present now.
    const auto listeners = listeners_;
    for (const MediaEventRecord& event : events) {
        for (const auto& [id, listener] : listeners) {
            if (listener) listener(*this, event.type, event.error);
        }
    }
}

void MediaPlayer::OnDestroy() {
    playback_->Close();
}

}  // namespace platform::video
