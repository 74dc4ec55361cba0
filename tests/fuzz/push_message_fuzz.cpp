// Push payloads: arbitrary text as a message body. An accepted message must serialise and read
// back to the same message.
#include "platform/push/message.h"
#include "tests/fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::QuietLog();
    std::string error;
    const auto message = platform::push::ParseMessage(std::string(fuzz::Text(data, size)), error);
    if (!message) {
        if (error.empty()) __builtin_trap();
        return 0;
    }
    std::string again;
    const auto back =
        platform::push::ParseMessage(platform::push::SerializeMessage(*message), again);
    if (!back || back->messageId != message->messageId || back->data != message->data ||
        back->notification.has_value() != message->notification.has_value())
        __builtin_trap();
    return 0;
}
