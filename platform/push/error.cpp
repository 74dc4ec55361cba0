/*
 * Names push error codes for logs and flattens nested errors into one ordered list of leaves.
 */
#include "platform/push/error.h"

namespace platform::push {

const char* ErrorCodeName(ErrorCode code) {
    switch (code) {
        case ErrorCode::Unknown:
            return "Unknown";
        case ErrorCode::InvalidArgument:
            return "InvalidArgument";
        case ErrorCode::NotInitialized:
            return "NotInitialized";
        case ErrorCode::PermissionDenied:
            return "PermissionDenied";
        case ErrorCode::Unavailable:
            return "Unavailable";
        case ErrorCode::Internal:
            return "Internal";
    }
    // Reached only by a value outside the named enumerators, such as a cast integer.
    return "Unknown";
}

namespace {
// Goes depth first, which keeps the order. An error with inner errors is replaced by them and its
// own code and message are dropped: A, B{C, D{E}} gives A, C, E.
void FlattenInto(const std::vector<Error>& errors, std::vector<Error>& out) {
    for (const Error& e : errors) {
        if (e.inner.empty()) {
            out.push_back(e);
        } else {
            FlattenInto(e.inner, out);
        }
    }
}
}  // namespace

std::vector<Error> Flatten(const std::vector<Error>& errors) {
    std::vector<Error> out;
    FlattenInto(errors, out);
    return out;
}

}  // namespace platform::push
