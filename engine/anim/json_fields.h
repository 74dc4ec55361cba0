#pragma once
// Internal: strict reading of asset JSON with the JSON path of every fault.
#include <cmath>
#include <initializer_list>
#include <limits>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

namespace engine::anim_detail {

// Collects the first fault as "file: /path: message"; later faults are ignored.
class JsonFaults {
  public:
    explicit JsonFaults(std::string file) : file_(std::move(file)) {}
    void Fail(const std::string& path, const std::string& message) {
        if (error_.empty()) error_ = file_ + ": " + (path.empty() ? "/" : path) + ": " + message;
    }
    bool ok() const { return error_.empty(); }
    const std::string& error() const { return error_; }

    // True when `value` is an object whose keys are all in `allowed`.
    bool Object(const nlohmann::json& value, const std::string& path,
                std::initializer_list<std::string_view> allowed) {
        if (!value.is_object()) {
            Fail(path, "expected an object");
            return false;
        }
        for (const auto& [key, item] : value.items()) {
            bool known = false;
            for (auto a : allowed) known = known || key == a;
            if (!known) {
                Fail(path + "/" + key, "unknown key '" + key + "'");
                return false;
            }
        }
        return true;
    }

    std::optional<std::string> String(const nlohmann::json& object, const char* key,
                                      const std::string& path, bool required) {
        auto it = object.find(key);
        if (it == object.end()) {
            if (required) Fail(path + "/" + key, "missing (expected a string)");
            return std::nullopt;
        }
        if (!it->is_string()) {
            Fail(path + "/" + key, "expected a string");
            return std::nullopt;
        }
        return it->get<std::string>();
    }

    std::optional<double> Number(const nlohmann::json& object, const char* key,
                                 const std::string& path, bool required) {
        auto it = object.find(key);
        if (it == object.end()) {
            if (required) Fail(path + "/" + key, "missing (expected a number)");
            return std::nullopt;
        }
        if (!it->is_number()) {
            Fail(path + "/" + key, "expected a number");
            return std::nullopt;
        }
        const double v = it->get<double>();
        // Animation values are kept as float: a number beyond its range would become infinite.
        if (!std::isfinite(v) || std::fabs(v) > std::numeric_limits<float>::max()) {
            Fail(path + "/" + key, "expected a finite number");
            return std::nullopt;
        }
        return v;
    }

    std::optional<bool> Bool(const nlohmann::json& object, const char* key,
                             const std::string& path) {
        auto it = object.find(key);
        if (it == object.end()) return std::nullopt;
        if (!it->is_boolean()) {
            Fail(path + "/" + key, "expected true or false");
            return std::nullopt;
        }
        return it->get<bool>();
    }

    // The array at `key` (absent: empty, when not required).
    const nlohmann::json* Array(const nlohmann::json& object, const char* key,
                                const std::string& path, bool required) {
        auto it = object.find(key);
        if (it == object.end()) {
            if (required) Fail(path + "/" + key, "missing (expected an array)");
            return nullptr;
        }
        if (!it->is_array()) {
            Fail(path + "/" + key, "expected an array");
            return nullptr;
        }
        return &*it;
    }

  private:
    std::string file_;
    std::string error_;
};

// Parses text; a syntax error becomes a fault at the root with nlohmann's message.
inline std::optional<nlohmann::json> ParseJson(std::string_view text, JsonFaults& faults) {
    auto value = nlohmann::json::parse(text, nullptr, false);
    if (value.is_discarded()) {
        faults.Fail("", "not valid JSON");
        return std::nullopt;
    }
    return value;
}

}  // namespace engine::anim_detail
