#pragma once
// Generates the shipped tracking data sets: copies each manifest of a content folder
// (content/datasets/NAME/dataset.json), writes the label art of the eight wines into labels/,
// and compiles every data set. Used by the build and by tests and benchmarks.
#include <string>
#include <vector>

#include "tools/dataset/compiler.h"

namespace tools::dataset {

// Writes the label images of the eight wines (full and small labels) into `dir`.
bool WriteLabelImages(const std::string& dir, std::string& error);

// Copies and compiles every data set of `contentDir` into `outDir`; false with one message.
bool GenerateDataSets(const std::string& contentDir, const std::string& outDir, std::string& error,
                      const Progress& progress = {});

}  // namespace tools::dataset
