#pragma once
// Data sets in our own format. A data set lives in a folder with two files:
//   dataset.json     the manifest: {"name": NAME, "targets": [{"name", "image", "width",
//                    optional "bottle": {"topRadius", "bottomRadius", "topWidth", "bottomWidth"}}]}
//                    (image paths relative to the folder, widths in scene units)
//   NAME.features    the compiled features of every target (written by the compiler)
// The data set's path string is the feature file's path, so it always contains the name.
#include <opencv2/core.hpp>
#include <string>
#include <vector>

#include "platform/ar/vision/features.h"
#include "platform/ar/vision/target_geometry.h"

namespace platform::ar {

inline constexpr const char* kManifestFileName = "dataset.json";

struct ManifestTarget {
    std::string name;
    std::string image;  // relative to the manifest's folder (or absolute)
    double width = 0;   // scene units
    bool bottle = false;
    double topRadius = 0, bottomRadius = 0, topWidth = 0, bottomWidth = 0;
};

struct Manifest {
    std::string name;
    std::vector<ManifestTarget> targets;
    std::string folder;  // where the manifest was read from (filled by LoadManifest)
};

// Reads and checks a manifest; false with one message naming the file and the fault.
bool LoadManifest(const std::string& path, Manifest& out, std::string& error);
// Writes a manifest (atomically: a temporary file renamed over the old one).
bool SaveManifest(const Manifest& manifest, const std::string& path, std::string& error);
// Path of a manifest target's image.
std::string ImagePath(const Manifest& manifest, const ManifestTarget& target);
// Path of the feature file beside a manifest.
std::string FeatureFilePath(const Manifest& manifest);

// One compiled target as the tracker uses it.
struct TargetModel {
    std::string name;
    std::string imagePath;
    cv::Size imageSize;
    TargetGeometry geometry;
    TargetFeatures features;
};

// Writes the feature file of a manifest's targets (same order as the manifest).
bool SaveFeatureFile(const std::string& path, const std::vector<TargetModel>& targets,
                     std::string& error);
// Reads a feature file; false on a missing, truncated or corrupt file (checksum, bounds).
bool LoadFeatureFile(const std::string& path, std::vector<TargetModel>& targets,
                     std::string& error);

// A loaded data set: its name, path string and targets (geometry from the manifest, features
// from the feature file).
struct DataSetData {
    std::string name;
    std::string path;
    std::vector<TargetModel> targets;
};

// Loads a data set from a manifest path, a feature file path, a data-set folder, or a bare name
// looked up as ROOT/NAME/ in each of `roots`. False with one message naming the file at fault.
bool LoadDataSetData(const std::string& nameOrPath, const std::vector<std::string>& roots,
                     DataSetData& out, std::string& error);

}  // namespace platform::ar
