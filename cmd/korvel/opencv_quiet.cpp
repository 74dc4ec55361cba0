// OpenCV prints its own warnings (an unreadable image, a video backend that cannot open a file)
// straight to the terminal. Every command reports those failures itself in one clear line, so
// OpenCV's log is silenced for the whole executable before any command runs.
#include <opencv2/core/utils/logger.hpp>

namespace {
const bool kOpenCvLogSilenced = [] {
    cv::utils::logging::setLogLevel(cv::utils::logging::LOG_LEVEL_SILENT);
    return true;
}();
}  // namespace
