#pragma once
// A string-to-string dictionary that keeps insertion order (enumeration order is the order in
// which keys were first added; replacing a value keeps the key's place, removing drops it).
// Values may be missing (null).
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

namespace korvel {

class StringDictionary {
  public:
    using Value = std::optional<std::string>;
    using Entry = std::pair<std::string, Value>;

    // Sets key to value, adding the key at the end when it is new.
    void Set(const std::string& key, Value value) {
        auto it = index_.find(key);
        if (it != index_.end()) {
            entries_[it->second].second = std::move(value);
            return;
        }
        index_.emplace(key, entries_.size());
        entries_.emplace_back(key, std::move(value));
    }

    bool Contains(std::string_view key) const { return index_.count(std::string(key)) != 0; }

    // The value of key, or nullptr when the key is absent (a present null value gives a pointer to
    // an empty optional).
    const Value* Find(std::string_view key) const {
        auto it = index_.find(std::string(key));
        return it == index_.end() ? nullptr : &entries_[it->second].second;
    }

    // Removes key; true when it was present.
    bool Remove(std::string_view key) {
        auto it = index_.find(std::string(key));
        if (it == index_.end()) return false;
        const std::size_t at = it->second;
        index_.erase(it);
        entries_.erase(entries_.begin() + static_cast<std::ptrdiff_t>(at));
        for (auto& [k, i] : index_) {
            if (i > at) --i;
        }
        return true;
    }

    void Clear() {
        entries_.clear();
        index_.clear();
    }

    std::size_t size() const { return entries_.size(); }
    bool empty() const { return entries_.empty(); }
    auto begin() const { return entries_.begin(); }
    auto end() const { return entries_.end(); }

  private:
    std::vector<Entry> entries_;
    std::unordered_map<std::string, std::size_t> index_;
};

}  // namespace korvel
