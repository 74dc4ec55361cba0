/*
 * Loads animation clips and controllers by path and keeps each parsed result, so a repeated
 * request returns the same shared, read-only object. Text comes from a replaceable reader, by
 * default the engine's resources, and passes through the parser into one of two maps. Controllers
 * fetch their clips through the same clip lookup, so both share one reader and one cache.
 */
#include "engine/anim/animation_assets.h"

#include <map>
#include <mutex>

#include "engine/core/log.h"
#include "engine/io/resources.h"

namespace engine {
namespace {

std::optional<std::string> ReadResource(std::string_view path) {
    if (!Resources::Exists(path)) return std::nullopt;
    return Resources::LoadText(path);
}

struct Cache {
    // The transparent comparison in the maps below lets a string_view be looked up without
    // building a string.
    AssetTextReader reader = ReadResource;
    std::map<std::string, std::shared_ptr<const ControllerAsset>, std::less<>> controllers;
    std::map<std::string, std::shared_ptr<const AnimationClip>, std::less<>> clips;
};

Cache& C() {
    // Built on first use, so it also exists for callers that run during static initialisation.
    static Cache cache;
    return cache;
}

}  // namespace

std::shared_ptr<const AnimationClip> AnimationAssets::Clip(std::string_view path,
                                                           std::string* error) {
    if (auto it = C().clips.find(path); it != C().clips.end()) return it->second;
    auto text = C().reader(path);
    if (!text) {
        if (error) *error = "no resource '" + std::string(path) + "'";
        return nullptr;
    }
    std::shared_ptr<const AnimationClip> clip =
        AnimationClip::Parse(*text, std::string(path), error);
    // Only a successful parse is kept; a failed one is read and reported again on the next
    // request.
    if (clip) C().clips.emplace(std::string(path), clip);
    return clip;
}

std::shared_ptr<const ControllerAsset> AnimationAssets::ParseController(std::string_view text,
                                                                        const std::string& file,
                                                                        std::string* error) {
    return ControllerAsset::Parse(text, file, &AnimationAssets::Clip, error);
}

std::shared_ptr<const ControllerAsset> AnimationAssets::LoadController(std::string_view path,
                                                                       std::string* error) {
    if (auto it = C().controllers.find(path); it != C().controllers.end()) return it->second;
    auto text = C().reader(path);
    if (!text) {
        if (error) *error = "no controller asset '" + std::string(path) + "'";
        return nullptr;
    }
    std::string parseError;
    auto asset = ParseController(*text, std::string(path), &parseError);
    if (!asset) {
        if (error) *error = "refused controller: " + parseError;
        return nullptr;
    }
    C().controllers.emplace(std::string(path), asset);
    return asset;
}

std::shared_ptr<const ControllerAsset> AnimationAssets::Controller(std::string_view path) {
    std::string error;
    auto asset = LoadController(path, &error);
    if (!asset) Log::Error("Animator: " + error);
    return asset;
}

void AnimationAssets::SetReader(AssetTextReader reader) {
    // An empty reader selects the default. Both maps are cleared because their entries came from
    // the previous reader; assets already handed out live on with their holders.
    C().reader = reader ? std::move(reader) : AssetTextReader(ReadResource);
    C().controllers.clear();
    C().clips.clear();
}

void AnimationAssets::ClearCache() {
    C().controllers.clear();
    C().clips.clear();
}

void AnimationAssets::Reset() {
    SetReader(nullptr);
}

}  // namespace engine
