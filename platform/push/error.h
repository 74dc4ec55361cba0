#pragma once
// Errors of push tasks. An error of the messaging client itself carries a named error code;
// any other error only its text. Errors may nest (an aggregate of several).
#include <optional>
#include <string>
#include <vector>

namespace platform::push {

// The client's own error codes.
enum class ErrorCode {
    Unknown,
    InvalidArgument,   // e.g. a malformed topic name
    NotInitialized,    // the client was used before its dependency check made it available
    PermissionDenied,  // the user refused notifications
    Unavailable,       // the messaging service could not be reached
    Internal,
};

// The code's name as logged, e.g. "InvalidArgument".
const char* ErrorCodeName(ErrorCode code);

struct Error {
    std::optional<ErrorCode> code;  // set for the client's own errors
    std::string message;
    std::vector<Error> inner;  // nested errors of an aggregate

    bool IsClientError() const { return code.has_value(); }
};

// Every leaf error of `errors`, nested lists flattened, in order.
std::vector<Error> Flatten(const std::vector<Error>& errors);

}  // namespace platform::push
