/*
 * Fills an output folder with the label images and the compiled data sets. The images are written
 * first, so that they are in place when the manifests are compiled. Each manifest is copied to a
 * folder of the same name and compiled there, which keeps the feature file out of the content
 * folder. The first failure ends the run, and what was written before it stays.
 */
#include "tools/dataset/wine_datasets.h"

#include <algorithm>
#include <filesystem>

#include "platform/ar/vision/image_file.h"
#include "tools/labels/label_art.h"

namespace tools::dataset {
namespace fs = std::filesystem;

bool WriteLabelImages(const std::string& dir, std::string& error) {
    std::error_code ec;
    fs::create_directories(dir, ec);
    for (const auto& wine : labels::Wines()) {
        const auto write = [&](const std::string& name, const cv::Mat& image) {
            const std::string path = (fs::path(dir) / (name + ".png")).string();
            if (platform::ar::WriteImageFile(path, image)) return true;
            error = "cannot write label image '" + path + "'";
            return false;
        };
        if (!write(wine.fullTarget, labels::FullLabel(wine))) return false;
        if (!wine.smallTarget.empty() && !write(wine.smallTarget, labels::SmallLabel(wine)))
            return false;
    }
    return true;
}

bool GenerateDataSets(const std::string& contentDir, const std::string& outDir, std::string& error,
                      const Progress& progress) {
    if (!WriteLabelImages((fs::path(outDir) / "labels").string(), error)) return false;
    std::error_code ec;
    std::vector<fs::path> manifests;
    // With ec given, a missing folder yields an empty loop instead of an exception; ec is checked
    // after it.
    for (const auto& entry : fs::directory_iterator(contentDir, ec))
        if (entry.is_directory() && fs::exists(entry.path() / platform::ar::kManifestFileName))
            manifests.push_back(entry.path() / platform::ar::kManifestFileName);
    if (ec || manifests.empty()) {
        error = "no data set manifests in '" + contentDir + "'";
        return false;
    }
    // Directory order is unspecified, so sorting fixes the build order and which error comes
    // first.
    std::sort(manifests.begin(), manifests.end());
    for (const auto& manifest : manifests) {
        const fs::path target = fs::path(outDir) / manifest.parent_path().filename();
        fs::create_directories(target, ec);
        // Sets ec anew, and fails as well if the folder could not be made, so one check covers
        // both steps.
        fs::copy_file(manifest, target / platform::ar::kManifestFileName,
                      fs::copy_options::overwrite_existing, ec);
        if (ec) {
            error = "cannot copy '" + manifest.string() + "' to '" + target.string() + "'";
            return false;
        }
        const BuildResult result =
            Build((target / platform::ar::kManifestFileName).string(), progress);
        if (!result.ok) {
            error = result.error;
            return false;
        }
    }
    return true;
}

}  // namespace tools::dataset
