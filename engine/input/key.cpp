/*
 * Converts between Key values and their text names through one table built on first use. KeyName
 * reads the table by index, while ParseKey tries single characters and two aliases before it scans
 * the same table. A name KeyName gives for any key but None therefore parses back to that key.
 */
#include "engine/input/key.h"

#include <array>
#include <cctype>
#include <string>

namespace engine {
namespace {

constexpr int kKeyCount = static_cast<int>(Key::Count);

const std::array<std::string, kKeyCount>& Names() {
    // A key added to the enum but not named here keeps an empty string, which ParseKey would match
    // for an empty name.
    static const std::array<std::string, kKeyCount> names = [] {
        std::array<std::string, kKeyCount> n{};
        n[int(Key::None)] = "None";
        n[int(Key::Escape)] = "Escape";
        n[int(Key::Space)] = "Space";
        n[int(Key::Return)] = "Return";
        n[int(Key::Backspace)] = "Backspace";
        n[int(Key::Tab)] = "Tab";
        n[int(Key::Delete)] = "Delete";
        n[int(Key::LeftArrow)] = "LeftArrow";
        n[int(Key::RightArrow)] = "RightArrow";
        n[int(Key::UpArrow)] = "UpArrow";
        n[int(Key::DownArrow)] = "DownArrow";
        // Relies on A to Z, and Alpha0 to Alpha9 below, being consecutive in the enum: i = 2 names
        // Key::A + 2, which is Key::C.
        for (int i = 0; i < 26; ++i) n[int(Key::A) + i] = std::string(1, char('A' + i));
        for (int i = 0; i < 10; ++i) n[int(Key::Alpha0) + i] = "Alpha" + std::to_string(i);
        return n;
    }();
    return names;
}

bool EqualsIgnoreCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        // tolower is undefined for negative values, so a plain char has to become unsigned first.
        if (std::tolower(static_cast<unsigned char>(a[i])) !=
            std::tolower(static_cast<unsigned char>(b[i]))) {
            return false;
        }
    }
    return true;
}

}  // namespace

std::string_view KeyName(Key key) {
    const int index = static_cast<int>(key);
    // Key::Count and values cast from outside the enum end here instead of indexing past the
    // table.
    if (index < 0 || index >= kKeyCount) return "None";
    return Names()[index];
}

bool ParseKey(std::string_view name, Key& out) {
    // 'c' becomes 'C' - 'A' = 2 past Key::A, so Key::C. Single characters that are neither letter
    // nor digit go on to the table.
    if (name.size() == 1) {
        const unsigned char c = static_cast<unsigned char>(name[0]);
        if (std::isalpha(c)) {
            out = static_cast<Key>(int(Key::A) + (std::toupper(c) - 'A'));
            return true;
        }
        if (std::isdigit(c)) {
            out = static_cast<Key>(int(Key::Alpha0) + (c - '0'));
            return true;
        }
    }
    if (EqualsIgnoreCase(name, "Back")) return out = Key::Escape, true;
    if (EqualsIgnoreCase(name, "Enter")) return out = Key::Return, true;
    // Starts after None, so "None" is rejected like an unknown name; `out` is then left as it was.
    for (int i = 1; i < kKeyCount; ++i) {
        if (EqualsIgnoreCase(name, Names()[i])) {
            out = static_cast<Key>(i);
            return true;
        }
    }
    return false;
}

}  // namespace engine
