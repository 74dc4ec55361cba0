#pragma once
// The social SDK module: the SDK is driven once per frame and reset whenever a World is created.
namespace platform::social {
void Install();
}  // namespace platform::social
