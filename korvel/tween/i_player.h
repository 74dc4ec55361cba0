#pragma once
// IPlayer: the abstract video player that MovieFader drives (the playlist player is its one
// implementation). A component, so that a scene can point a fader at it.
#include "engine/scene/behaviour.h"

namespace korvel {

class IPlayer : public engine::Behaviour {
    KORVEL_TYPE(IPlayer, engine::Behaviour);

    // The playback volume, 0..1.
    virtual float Volume() const = 0;
    virtual void SetVolume(float volume) = 0;
    // Schedules playback after `delay` seconds; true when it was scheduled.
    virtual bool Play(float delay) = 0;
    virtual void Pause() = 0;
    virtual void Stop() = 0;

  protected:
    IPlayer() = default;
};

}  // namespace korvel
