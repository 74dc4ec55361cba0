// OpenCV's process-wide settings, made before any command runs.
#include <opencv2/core.hpp>
#include <opencv2/core/utils/logger.hpp>

namespace {

// OpenCV prints its own warnings (an unreadable image, a video backend that cannot open a file)
// straight to the terminal. Every command reports those failures itself in one clear line.
const bool kOpenCvLogSilenced = [] {
    cv::utils::logging::setLogLevel(cv::utils::logging::LOG_LEVEL_SILENT);
    return true;
}();

// OpenCV runs its calls on the calling thread. The app owns its threads (frame loop, tracker
// worker, decoders), and the tracker's budget is set for one core; OpenCV's own pool of one
// thread per core would compete with them. That pool also shuts down only as the process exits,
// and the leak checker of the sanitizer build crashed scanning a pool thread exiting then.
const bool kOpenCvSerial = [] {
    cv::setNumThreads(1);
    return true;
}();

}  // namespace
