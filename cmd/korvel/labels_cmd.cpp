// `korvel labels export DIR`: the label images of the shipped data sets as PNG files and one
// printable PDF sheet at the labels' printed size, so that a person can hold a printed or
// on-screen label up to a webcam.
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <nlohmann/json.hpp>
#include <set>

#include "cmd/korvel/command.h"
#include "cmd/korvel/pdf_sheet.h"
#include "platform/ar/components/ar_engine.h"
#include "platform/ar/vision/image_file.h"

namespace korvel::cli {
namespace {

namespace fs = std::filesystem;

// Scene units of a data set's target widths are metres.
constexpr double kMmPerUnit = 1000;

// One printable label; width is in scene units, and 0 means the manifest gives none.
struct Label {
    std::string name;
    fs::path image;
    double width = 0;
};

// Every target of every data set in the first root that holds any, in data set name order;
// a target shared by two data sets is listed once.
std::vector<Label> FindLabels(std::string& root) {
    // Roots are tried in order and the search ends at the first that yields a label, so two
    // content folders are never mixed. `root` is written only on success.
    std::vector<Label> labels;
    std::set<std::string> seen;
    for (const std::string& candidate : platform::ar::ArEngine::DataSetRoots()) {
        std::error_code ec;
        std::vector<fs::path> manifests;
        // With the error code, a root that does not exist gives an empty loop instead of an
        // exception.
        for (const auto& entry : fs::directory_iterator(candidate, ec))
            if (fs::is_regular_file(entry.path() / "dataset.json", ec))
                manifests.push_back(entry.path() / "dataset.json");
        // Directory order is unspecified. Sorting keeps the output stable and decides which data
        // set supplies a target that several share.
        std::sort(manifests.begin(), manifests.end());
        for (const fs::path& manifest : manifests) {
            std::ifstream in(manifest);
            // With exceptions off, broken JSON gives a discarded value, so one bad manifest is
            // skipped and the others are still read.
            const auto doc = nlohmann::json::parse(in, nullptr, false);
            if (doc.is_discarded() || !doc.contains("targets") || !doc["targets"].is_array())
                continue;
            for (const auto& t : doc["targets"]) {
                if (!t.is_object() || !t.value("name", "").size() || !t.contains("image")) continue;
                const std::string name = t.value("name", "");
                const fs::path image = manifest.parent_path() / t.value("image", "");
                // The file test comes before the name is recorded, so a target whose image is
                // missing here can still be supplied by a later data set. An empty image path
                // names the folder itself and is skipped too.
                if (seen.count(name) || !fs::is_regular_file(image, ec)) continue;
                seen.insert(name);
                labels.push_back({name, image, t.value("width", 0.0)});
            }
        }
        if (!labels.empty()) {
            root = candidate;
            return labels;
        }
    }
    return labels;
}

// Writes the PNG files one by one while collecting the pictures, then the PDF from all of them.
// The first failure ends the export with kExitFailure, and PNG files already written stay in the
// folder.
int ExportLabels(const std::string& dir) {
    std::string root;
    const std::vector<Label> labels = FindLabels(root);
    if (labels.empty()) {
        std::cerr << "korvel labels export: no label images found in the data set folders (build "
                     "the project first: the build makes them)\n";
        return kExitFailure;
    }
    // A folder that already exists is not an error for create_directories, so exporting again into
    // the same one works, and files of the same name are written again.
    std::error_code ec;
    fs::create_directories(dir, ec);
    if (ec) {
        std::cerr << "korvel labels export: " << dir << " cannot be made: " << ec.message() << "\n";
        return kExitFailure;
    }
    std::vector<PdfPicture> pictures;
    for (const Label& label : labels) {
        cv::Mat image = platform::ar::ReadImageFile(label.image.string());
        if (image.empty()) {
            std::cerr << "korvel labels export: " << label.image.string() << " cannot be read\n";
            return kExitFailure;
        }
        // The target's name becomes the file name; FindLabels lists each name once, so no label
        // overwrites another within a run.
        const fs::path png = fs::path(dir) / (label.name + ".png");
        if (!platform::ar::WriteImageFile(png.string(), image)) {
            std::cerr << "korvel labels export: " << png.string() << " cannot be written\n";
            return kExitFailure;
        }
        // A width of 0.08 units gives 0.08 * 1000 = 80 mm. A missing, zero or negative width falls
        // back to 60 mm so that the label still has a size on the sheet.
        const double widthMm = label.width > 0 ? label.width * kMmPerUnit : 60;
        char caption[128];
        // snprintf cuts the caption at 127 characters, so a very long name loses the end of the
        // text, the width first, but cannot overrun the buffer.
        std::snprintf(caption, sizeof caption, "%s  (label %.0f mm wide)", label.name.c_str(),
                      widthMm);
        // Copying a cv::Mat shares its pixels, so drawing on the image after this line would also
        // change the sheet.
        pictures.push_back({image, widthMm, caption});
        std::cout << png.string() << "\n";
    }
    const fs::path pdf = fs::path(dir) / "labels.pdf";
    std::string error;
    // Comes last because the sheet needs every picture; its widths in millimetres hold only when
    // printed at 100 %, hence the title.
    if (!WritePictureSheet(pdf, "Korvel labels: print at 100 % and hold one up to the camera",
                           pictures, error)) {
        std::cerr << "korvel labels export: " << error << "\n";
        return kExitFailure;
    }
    std::cout << pdf.string() << "\nkorvel labels export: " << labels.size() << " labels from "
              << root << "\n";
    return kExitOk;
}

Registrar registrar{
    "labels", [](CLI::App& root, int& exitCode) {
        auto* labels = root.add_subcommand("labels", "The label images of the shipped data sets");
        // Makes the parser refuse `korvel labels` alone, since the parent command has no callback
        // of its own.
        labels->require_subcommand(1);
        // Shared with the callback, because the string is filled during parsing, after this set-up
        // function has returned.
        auto dir = std::make_shared<std::string>();
        auto* exportCmd = labels->add_subcommand(
            "export", "Write every label as a PNG and all of them on one printable PDF sheet");
        exportCmd->add_option("DIR", *dir, "Output folder (made when missing)")->required();
        exportCmd->callback([dir, &exitCode] { exitCode = ExportLabels(*dir); });
    }};

}  // namespace
}  // namespace korvel::cli
