#pragma once
// Web requests in frame routines and the frame loop's poll.
//   auto request = engine::net::ScopedRequest(engine::net::Send(Request::Get(url)));
//   co_await engine::net::Done(request.handle());
//   const WebResult& r = request.handle().Result();
// The routine resumes on the main thread in the routine phase of a later frame. A ScopedRequest
// aborts its request when it goes away unfinished (a routine stopped while waiting).
#include <utility>

#include "engine/net/web_request.h"
#include "engine/scene/routine.h"
#include "engine/scene/world.h"

namespace engine::net {

// The wait for a request to end (polled each routine phase).
inline Until Done(RequestHandle handle) {
    return Until{[handle] { return !handle || handle.IsDone(); }};
}

// Owns a request for a routine's lifetime: aborts it on destruction when it has not ended.
class ScopedRequest {
  public:
    explicit ScopedRequest(RequestHandle handle) : handle_(std::move(handle)) {}
    ~ScopedRequest() { handle_.Abort(); }
    ScopedRequest(const ScopedRequest&) = delete;
    ScopedRequest& operator=(const ScopedRequest&) = delete;
    const RequestHandle& handle() const { return handle_; }

  private:
    RequestHandle handle_;
};

// Makes every World poll the main session once per frame, before routines run (in the input
// phase). engine::InstallNet installs it; later calls do nothing.
inline void InstallFrameHook() {
    static const int id = World::AddGlobalHook(
        FramePhase::Input, [](World&) { Poll(); }, 100);
    (void)id;
}

}  // namespace engine::net
