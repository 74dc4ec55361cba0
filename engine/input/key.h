#pragma once
// Keyboard keys the engine reports. Escape doubles as the Android back key.
#include <string_view>

namespace engine {

enum class Key : int {
    None = 0,
    Escape,  // also the Android back key
    Space,
    Return,
    Backspace,
    Tab,
    Delete,
    LeftArrow,
    RightArrow,
    UpArrow,
    DownArrow,
    A,
    B,
    C,
    D,
    E,
    F,
    G,
    H,
    I,
    J,
    K,
    L,
    M,
    N,
    O,
    P,
    Q,
    R,
    S,
    T,
    U,
    V,
    W,
    X,
    Y,
    Z,
    Alpha0,
    Alpha1,
    Alpha2,
    Alpha3,
    Alpha4,
    Alpha5,
    Alpha6,
    Alpha7,
    Alpha8,
    Alpha9,
    Count
};

// The key's name as scenarios write it: "Escape", "Space", "Return", "A", "Alpha0"...
std::string_view KeyName(Key key);
// The key of a name (case-insensitive; "Back" is Escape, "Enter" is Return, a single letter or
// digit is that key). False for an unknown name.
bool ParseKey(std::string_view name, Key& out);

}  // namespace engine
