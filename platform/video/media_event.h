#pragma once
// What a player reports to its listeners, always on the main thread in the player's update.
namespace platform::video {

enum class MediaEvent {
    MetaDataReady,    // the file is open and its streams are known
    ReadyToPlay,      // the first picture has been decoded; Play starts at once
    Started,          // playback began (from stopped, paused, finished or just opened)
    FirstFrameReady,  // the first picture of the opened file is on show
    FinishedPlaying,  // the end was reached (the start, when playing backwards); not when looping
    Closing,          // the open file is being closed (by Close or by opening another)
    Error,            // see the error code
};

enum class MediaError {
    None = 0,
    LoadFailed = 100,    // the file is missing, unreadable, damaged or has no video stream
    DecodeFailed = 200,  // decoding failed during playback; playback ends there
};

// "MetaDataReady", "ReadyToPlay", ...
const char* MediaEventName(MediaEvent event);

}  // namespace platform::video
