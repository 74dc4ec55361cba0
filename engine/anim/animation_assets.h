#pragma once
// Loads controller and clip assets by resource path and keeps them for reuse. A refused asset
// logs one error with the file and the JSON path of the fault and loads as null.
#include <memory>
#include <string>
#include <string_view>

#include "engine/anim/controller_asset.h"

namespace engine {

class AnimationAssets {
  public:
    // The controller at `path` (cached); null with an error logged when missing or refused.
    static std::shared_ptr<const ControllerAsset> Controller(std::string_view path);
    // The clip at `path` (cached); null with `error` set (nothing logged) when missing or refused.
    static std::shared_ptr<const AnimationClip> Clip(std::string_view path, std::string* error);
    // The controller at `path` (cached); null with `error` set (nothing logged).
    static std::shared_ptr<const ControllerAsset> LoadController(std::string_view path,
                                                                 std::string* error);
    // Parses a controller from text, loading its clips by resource path (used by tools).
    static std::shared_ptr<const ControllerAsset> ParseController(std::string_view text,
                                                                  const std::string& file,
                                                                  std::string* error);
    // Where asset text comes from; default: the app resources. Tests point it elsewhere.
    static void SetReader(AssetTextReader reader);
    // Forgets cached assets (run when a World is created, so edited files load again).
    static void ClearCache();
    // Forgets cached assets and restores the default reader.
    static void Reset();
};

}  // namespace engine
