/*
 * Maps asset types to type-erased loaders and passes load requests to them, and holds the path
 * helpers behind Asset<T>. A type's loader has to be registered before its first load. Results are
 * not cached here, so each load calls the loader again.
 */
#include "engine/scene/asset.h"

#include <map>
#include <nlohmann/json.hpp>

#include "engine/core/log.h"
#include "engine/core/profiler.h"

namespace engine {

namespace {
std::map<std::type_index, AssetLoaders::ErasedLoader>& Loaders() {
    // Built on first use, so loaders can be registered during static initialisation.
    static std::map<std::type_index, AssetLoaders::ErasedLoader> loaders;
    return loaders;
}
}  // namespace

void AssetLoaders::RegisterErased(std::type_index type, ErasedLoader loader) {
    Loaders()[type] = std::move(loader);
}

bool AssetLoaders::HasLoader(std::type_index type) {
    return Loaders().count(type) != 0;
}

void AssetLoaders::Unregister(std::type_index type) {
    Loaders().erase(type);
}

std::shared_ptr<void> AssetLoaders::LoadErased(std::type_index type, const std::string& path,
                                               std::string& error, bool& registered) {
    auto it = Loaders().find(type);
    registered = it != Loaders().end();
    if (!registered) return nullptr;
    profile::Zone zone("asset load", "load");
    auto result = it->second(path, error);
    // Gives a silent loader failure a message. A missing loader returns earlier with error
    // untouched; callers distinguish the two by registered.
    if (!result && error.empty()) error = "could not load '" + path + "'";
    return result;
}

namespace detail {

bool ReadAssetPath(std::string& path, const nlohmann::json& j, FieldReader& r) {
    if (j.is_null()) {
        path.clear();
        return true;
    }
    if (!j.is_string()) return r.Fail("expected an asset path (a string) or null");
    path = j.get<std::string>();
    return true;
}

// The counterpart of ReadAssetPath: an empty path is written as null and reads back as empty.
void WriteAssetPath(const std::string& path, nlohmann::json& j) {
    if (path.empty())
        j = nullptr;
    else
        j = path;
}

void LogAssetError(const std::string& path, const std::string& error) {
    Log::Error("Asset::Resolve(): '" + path + "': " + error);
}

}  // namespace detail
}  // namespace engine
