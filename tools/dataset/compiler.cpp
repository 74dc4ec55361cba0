/*
 * Compiles a manifest of target images into one feature file, and can write such a manifest from
 * NAME=IMAGE texts first. Build loads the manifest, then takes its targets in order through
 * reading, feature extraction and rating, and saves only after the last one has passed. NewDataSet
 * puts its manifest on disk before it calls Build, because Build works from a path, and takes it
 * back when Build fails. Failures return at once with their message in an error string.
 */
#include "tools/dataset/compiler.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "platform/ar/vision/features.h"
#include "platform/ar/vision/image_file.h"

namespace tools::dataset {
namespace fs = std::filesystem;
using namespace platform::ar;

// Multiplies the two shares, so a weak count or a weak spread alone pulls the rating down; 500
// features and 60% coverage each count as full. The 0.25 grants a star slightly early: 480
// features at full spread give 4.8 + 0.25, floored to 5, while 250 give 2.75 and so 2 stars.
int Rate(int features, double coverage) {
    const double count = std::min(1.0, features / 500.0);
    const double spread = std::min(1.0, coverage / 0.6);
    return std::clamp(int(std::floor(5.0 * count * spread + 0.25)), 0, 5);
}

BuildResult Build(const std::string& manifestPath, const Progress& progress) {
    BuildResult result;
    Manifest manifest;
    if (!LoadManifest(manifestPath, manifest, result.error)) return result;
    std::vector<TargetModel> models;
    const int total = int(manifest.targets.size());
    for (const auto& target : manifest.targets) {
        const std::string path = ImagePath(manifest, target);
        const cv::Mat image = platform::ar::ReadImageFile(path);
        if (image.empty()) {
            result.error = "target '" + target.name + "': image '" + path +
                           "' cannot be read (PNG or JPEG expected)";
            return result;
        }
        TargetModel model;
        model.name = target.name;
        model.imagePath = path;
        model.imageSize = image.size();
        model.features = ExtractTargetFeatures(image);
        TargetRating rating;
        rating.name = target.name;
        rating.features = model.features.frontalCount;
        rating.coverage = model.features.coverage;
        rating.stars = Rate(rating.features, rating.coverage);
        // The star limit is the stricter one with the present numbers: 80 features rate at most 1
        // star, and 2 stars take about 175 at full spread.
        rating.accepted = rating.stars >= kMinStars && rating.features >= kMinFeatures;
        result.ratings.push_back(rating);
        // Runs before the refusal below, so the caller also hears of the target that ends the
        // build. This model is not in the list yet, hence the + 1.
        if (progress) progress(int(models.size()) + 1, total, rating);
        if (!rating.accepted) {
            result.error = "target '" + target.name + "' has too few features: rating " +
                           std::to_string(rating.stars) + "/5 (" + std::to_string(rating.features) +
                           " features over " +
                           std::to_string(int(std::lround(rating.coverage * 100))) +
                           "% of the image; at least " + std::to_string(kMinStars) + "/5 needed)";
            return result;
        }
        models.push_back(std::move(model));
    }
    // Set before saving, so the path is filled in even when the save fails; ok is what tells
    // success.
    result.featurePath = FeatureFilePath(manifest);
    if (!SaveFeatureFile(result.featurePath, models, result.error)) return result;
    result.ok = true;
    return result;
}

namespace {

// A positive finite number filling the whole text.
bool PositiveNumber(const std::string& text, double& out) {
    char* end = nullptr;
    const double v = std::strtod(text.c_str(), &end);
    // The test is !(v > 0) because NaN fails every comparison and is refused this way along with
    // zero and negatives. Infinity, also from overflowing text such as 1e999, is left to isfinite.
    if (text.empty() || *end != '\0' || !(v > 0) || !std::isfinite(v)) return false;
    out = v;
    return true;
}

}  // namespace

// Splits at the first '=', so a name cannot hold one but an image path can. `out` is assigned only
// at the end and keeps its old value on failure.
bool ParseNewTarget(const std::string& text, NewTarget& out, std::string& error) {
    const auto eq = text.find('=');
    if (eq == std::string::npos || eq == 0 || eq + 1 == text.size()) {
        error = "bad target '" + text + "' (expected NAME=IMAGE[:WIDTH[:RADIUS]])";
        return false;
    }
    NewTarget t;
    t.name = text.substr(0, eq);
    std::string image = text.substr(eq + 1);
    // The numbers are the trailing ":" parts: WIDTH, or WIDTH:RADIUS when the part before the
    // last one is a number too (an image path may hold a colon of its own).
    std::vector<std::string> numbers;
    // Peels parts off the end. The last part is taken unchecked, so that a mistyped number is
    // reported below. "a=C:/x.png:0.2" gives up 0.2, then stops at "/x.png" and keeps "C:/x.png"
    // as the image; "a=x.png:0.2:0.04" ends with numbers {0.2, 0.04}, as each part goes in at the
    // front.
    for (int i = 0; i < 2; ++i) {
        const auto colon = image.rfind(':');
        if (colon == std::string::npos) break;
        const std::string part = image.substr(colon + 1);
        double v = 0;
        if (i == 1 && !PositiveNumber(part, v)) break;
        numbers.insert(numbers.begin(), part);
        image = image.substr(0, colon);
    }
    if (!numbers.empty() && !PositiveNumber(numbers[0], t.width)) {
        error =
            "bad width '" + numbers[0] + "' in target '" + text + "' (a positive number expected)";
        return false;
    }
    if (numbers.size() == 2 && !PositiveNumber(numbers[1], t.radius)) {
        error = "bad bottle radius '" + numbers[1] + "' in target '" + text +
                "' (a positive number expected)";
        return false;
    }
    if (image.empty()) {
        error = "bad target '" + text + "' (no image)";
        return false;
    }
    t.image = image;
    out = t;
    return true;
}

namespace {

bool ReadWhole(const fs::path& path, std::string& out) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    out.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return true;
}

}  // namespace

BuildResult NewDataSet(const std::string& dir, const std::vector<NewTarget>& targets,
                       const Progress& progress, bool replace) {
    BuildResult result;
    const fs::path folder = fs::absolute(dir).lexically_normal();
    Manifest manifest;
    // A path with a trailing slash has an empty filename, so "/data/wines/" takes its name from
    // the parent path, "wines". The root folder has no name either way and is refused.
    manifest.name = (folder.filename().empty() ? folder.parent_path() : folder).filename().string();
    if (manifest.name.empty()) {
        result.error = "cannot name a data set after '" + dir + "'";
        return result;
    }
    if (targets.empty()) {
        result.error = "no targets given (use --target NAME=IMAGE[:WIDTH[:RADIUS]])";
        return result;
    }
    const fs::path manifestFile = folder / kManifestFileName;
    std::error_code ec;
    const bool hadManifest = fs::exists(manifestFile, ec);
    if (hadManifest && !replace) {
        result.error = "'" + dir + "' already holds a data set (" + manifestFile.string() +
                       "); --force replaces it";
        return result;
    }
    std::string oldManifest;
    // Read before anything is written, since undo can restore only what is held in memory.
    if (hadManifest && !ReadWhole(manifestFile, oldManifest)) {
        result.error = "cannot read the data set in '" + dir + "' that would be replaced";
        return result;
    }
    // Has to be asked before create_directories, after which the folder exists in either case;
    // undo chooses by this answer.
    const bool createdFolder = !fs::exists(folder, ec);
    fs::create_directories(folder, ec);
    if (ec) {
        result.error = "cannot create folder '" + dir + "'";
        return result;
    }
    // On failure nothing of this attempt stays.
    const auto undo = [&] {
        if (createdFolder) {
            fs::remove_all(folder, ec);
        } else if (hadManifest) {
            // Binary mode here and in ReadWhole brings the old manifest back byte for byte.
            std::ofstream(manifestFile, std::ios::binary | std::ios::trunc) << oldManifest;
        } else {
            fs::remove(manifestFile, ec);
        }
    };
    for (const auto& t : targets) {
        ManifestTarget mt;
        mt.name = t.name;
        mt.width = t.width;
        if (t.radius > 0) {
            // A label wrapped on a bottle of one radius (a cylinder); its arc width is its width.
            mt.bottle = true;
            mt.topRadius = mt.bottomRadius = t.radius;
        }
        const fs::path image = fs::absolute(t.image).lexically_normal();
        // Works on the path texts alone, which is why both were made absolute and normal first.
        // Folder /d/wines and image /d/art/a.png give ../art/a.png. The result is empty when no
        // relative path exists, as between two Windows drives, and the absolute path is stored
        // instead.
        const fs::path relative = image.lexically_relative(folder);
        mt.image = relative.empty() ? image.string() : relative.string();
        manifest.targets.push_back(mt);
    }
    const std::string manifestPath = manifestFile.string();
    if (!SaveManifest(manifest, manifestPath, result.error)) {
        undo();
        return result;
    }
    // Replaces the whole result, so after a refused target the caller still gets the ratings
    // gathered up to it.
    result = Build(manifestPath, progress);
    if (!result.ok) undo();
    return result;
}

}  // namespace tools::dataset
