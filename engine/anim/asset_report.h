#pragma once
// Readable listings of controller and clip assets (the `korvel anim check` output).
#include <functional>
#include <string>

#include "engine/anim/controller_asset.h"

namespace engine {

// Parameters, layers with their states, transitions and each state's clip events.
std::string DescribeController(const ControllerAsset& asset, const std::string& file);
// Length, curves with their bindings and key counts, events in time order.
std::string DescribeClip(const AnimationClip& clip, const std::string& file);

// Checks that a curve's component type and property exist; false with the reason in `why`.
// (CheckBindingNames of engine/anim/property_binding.h, which needs the scene's types.)
using BindingCheck = std::function<bool(const CurveBinding& binding, std::string* why)>;

// Checks an asset file of either kind (a controller has "layers", a clip has "length") and
// returns its listing; on a fault returns false with "file: /json/path: what" in `error`. With
// `checkBinding`, every curve of the clip (or of the controller's clips) must pass it.
bool CheckAnimationAsset(const std::string& text, const std::string& file, std::string& listing,
                         std::string& error, const BindingCheck& checkBinding = {});

}  // namespace engine
