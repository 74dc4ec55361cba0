#pragma once
// The state of a label as the found/lost handling reports it to the pose smoothing.
namespace korvel {

enum class TrackingConditions : int { None = 0, Found = 1, Lost = 2 };

}  // namespace korvel
