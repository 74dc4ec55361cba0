#pragma once
// A World on the default fixed-step clock with the generated clips as the app media folder, and
// one object "Video" carrying a MediaPlayer whose events are recorded.
#include <thread>
#include <vector>

#include "engine/io/folders.h"
#include "engine/scene/world.h"
#include "media_test_support.h"
#include "platform/video/media_player.h"

namespace platform::video::testing {

struct RecordedEvent {
    MediaPlayer* player;
    MediaEvent type;
    MediaError error;
    std::thread::id thread;
    long long frame;
};

class PlayerScene {
  public:
    PlayerScene() {
        engine::Folders::SetMediaFolder(MediaDir());
        object = world.CreateObject("Video");
        player = object->AddComponent<MediaPlayer>();
        player->AddListener([this](MediaPlayer& p, MediaEvent type, MediaError error) {
            events.push_back({&p, type, error, std::this_thread::get_id(),
                              static_cast<long long>(engine::Time::FrameCount())});
        });
    }
    ~PlayerScene() { engine::Folders::SetMediaFolder({}); }

    bool Has(MediaEvent type) const {
        for (const auto& e : events)
            if (e.type == type) return true;
        return false;
    }
    // The frame number of the first `type` event, or -1.
    long long FrameOf(MediaEvent type) const {
        for (const auto& e : events)
            if (e.type == type) return e.frame;
        return -1;
    }
    // Steps frames until `type` is reported (at most `limit` frames); returns the frames stepped.
    int StepUntil(MediaEvent type, int limit = 600) {
        int frames = 0;
        while (!Has(type) && frames < limit) {
            world.Step();
            ++frames;
        }
        return frames;
    }

    engine::World world;
    engine::SceneObject* object = nullptr;
    MediaPlayer* player = nullptr;
    std::vector<RecordedEvent> events;
};

}  // namespace platform::video::testing
