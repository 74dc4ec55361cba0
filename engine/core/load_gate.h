#pragma once
// Orders the large library loads that start-up runs on background threads. The dynamic loader
// loads one library at a time for the whole process, so two loads on two threads take as long
// as one after the other: a load that can wait (FFmpeg, wanted when media first opens) waits
// for the loads in progress that are wanted sooner (the renderer's, wanted before the first
// frame) rather than holding them up.

namespace engine::load_gate {

// Marks a load that is wanted soon as in progress, for the object's lifetime.
class Urgent {
  public:
    Urgent();
    ~Urgent();
    Urgent(const Urgent&) = delete;
    Urgent& operator=(const Urgent&) = delete;
};

// Returns once no urgent load is in progress (at once when none is).
void WaitForUrgent();

}  // namespace engine::load_gate
