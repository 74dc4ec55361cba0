#pragma once
// The data-set compiler: reads a manifest, extracts the features of every target image and
// writes the feature file beside the manifest. A target image with too few features, or with
// features bunched in one part of the image, is refused with its name and a rating.
#include <functional>
#include <string>
#include <vector>

#include "platform/ar/vision/dataset.h"

namespace tools::dataset {

// How well a target image will track, 0 (useless) to 5 stars.
struct TargetRating {
    std::string name;
    int features = 0;
    double coverage = 0;  // share of the image holding features
    int stars = 0;
    bool accepted = false;
};

inline constexpr int kMinStars = 2;
inline constexpr int kMinFeatures = 80;

// Stars from a feature count and coverage.
int Rate(int features, double coverage);

struct BuildResult {
    bool ok = false;
    std::string error;  // one message naming the file or target at fault
    std::string featurePath;
    std::vector<TargetRating> ratings;
};

// Called after each target: targets done, total, the target's rating.
using Progress = std::function<void(int done, int total, const TargetRating& rating)>;

// Compiles the manifest at `manifestPath`. Nothing is written unless every target is accepted.
BuildResult Build(const std::string& manifestPath, const Progress& progress = {});

// One target of `NewDataSet`.
struct NewTarget {
    std::string name;
    std::string image;
    double width = 0.1;
    double radius = 0;  // a label wrapped on a bottle of this radius (scene units); 0: flat
};

// Parses "NAME=IMAGE[:WIDTH[:RADIUS]]"; false with a message.
bool ParseNewTarget(const std::string& text, NewTarget& out, std::string& error);

// Writes a manifest named after the folder into `dir` (created when missing) and compiles it.
// A folder that already holds a data set is refused unless `replace` is set. A build that fails
// leaves the folder as it was: a folder it created is removed, a replaced manifest restored.
BuildResult NewDataSet(const std::string& dir, const std::vector<NewTarget>& targets,
                       const Progress& progress = {}, bool replace = false);

}  // namespace tools::dataset
