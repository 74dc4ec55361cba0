#pragma once
// Test data for the AR tracking tests: data sets of generated wine labels written once per
// test program into a temporary folder, and small helpers around them.
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <opencv2/imgcodecs.hpp>
#include <string>
#include <vector>

#include "platform/ar/vision/camera_source.h"
#include "platform/ar/vision/dataset.h"
#include "tools/dataset/compiler.h"
#include "tools/labels/label_art.h"

namespace platform::ar::testing {

// A fresh temporary folder, removed at destruction.
class TempDir {
  public:
    TempDir() {
        path_ = std::filesystem::temp_directory_path() /
                ("korvel-ar-" + std::to_string(::getpid()) + "-" + std::to_string(counter_++));
        std::filesystem::remove_all(path_);
        std::filesystem::create_directories(path_);
    }
    ~TempDir() {
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }
    const std::filesystem::path& path() const { return path_; }
    std::string operator/(const std::string& name) const { return (path_ / name).string(); }

  private:
    std::filesystem::path path_;
    static inline int counter_ = 0;
};

// Writes a data set of the full labels of `wines` (keys) into `dir`/`name` and compiles it.
inline std::string MakeWineDataSet(const TempDir& dir, const std::string& name,
                                   const std::vector<std::string>& wines, bool bottle = false) {
    const auto folder = dir.path() / name;
    std::filesystem::create_directories(folder);
    Manifest m;
    m.name = name;
    for (const auto& key : wines) {
        const auto* wine = tools::labels::FindWine(key);
        if (!wine) return {};
        cv::imwrite((folder / (wine->fullTarget + ".png")).string(),
                    tools::labels::FullLabel(*wine));
        ManifestTarget t;
        t.name = wine->fullTarget;
        t.image = wine->fullTarget + ".png";
        t.width = 0.08;
        t.bottle = bottle;
        t.topRadius = t.bottomRadius = 0.04;
        m.targets.push_back(t);
    }
    std::string error;
    const std::string manifest = (folder / kManifestFileName).string();
    if (!SaveManifest(m, manifest, error)) return {};
    return tools::dataset::Build(manifest).ok ? folder.string() : std::string();
}

// Loads a data set folder as shared target models, and the label art a synthetic source needs.
struct LoadedTargets {
    std::vector<std::shared_ptr<const TargetModel>> models;
    std::vector<LabelArt> art;
};

inline LoadedTargets LoadTargets(const std::string& folder) {
    LoadedTargets out;
    DataSetData data;
    std::string error;
    if (!LoadDataSetData(folder, {}, data, error)) return out;
    for (auto& t : data.targets) {
        out.art.push_back({t.name, t.imagePath, {}, t.geometry});
        out.models.push_back(std::make_shared<const TargetModel>(std::move(t)));
    }
    return out;
}

}  // namespace platform::ar::testing
