// korvel-content OUTDIR: writes the shipped scene's generated content into OUTDIR (the build
// tree's content/, the generated content root): meshes/*.kmesh (the places), audio/*.wav (the
// sounds), ui/*.png and particles/*.png (the UI pictures). Deterministic; exits 1 on any failure.
#include <filesystem>
#include <fstream>
#include <iostream>
#include <opencv2/imgcodecs.hpp>
#include <string>
#include <vector>

#include "tools/content/places.h"
#include "tools/content/sounds.h"
#include "tools/content/ui_art.h"

namespace {

namespace fs = std::filesystem;

bool WriteBytes(const fs::path& file, const std::vector<std::uint8_t>& bytes) {
    std::error_code ec;
    // The result is not checked here: if the folder is missing, opening the file fails and the
    // stream test below reports it.
    fs::create_directories(file.parent_path(), ec);
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
    // One test covers both steps, because a failed open sets the fail state and the write then
    // does nothing.
    if (out) return true;
    std::cerr << "korvel-content: cannot write " << file << "\n";
    return false;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::cerr << "usage: korvel-content OUTDIR\n";
        return 2;
    }
    const fs::path out = argv[1];
    // Remembers a failure while the loops carry on, so one run reports each item that failed and
    // still writes the others.
    bool ok = true;
    for (const auto& m : tools::content::PlaceMeshes()) {
        std::vector<std::uint8_t> bytes;
        std::string error;
        if (!engine::EncodeMesh(m.mesh.data(), bytes, error)) {
            std::cerr << "korvel-content: mesh " << m.name << ": " << error << "\n";
            ok = false;
            continue;
        }
        // The write stands left of && so that it runs even when ok is already false; swapped, the
        // first failure would stop later files from being written.
        ok = WriteBytes(out / "meshes" / (m.name + ".kmesh"), bytes) && ok;
    }
    for (const auto& s : tools::content::Sounds())
        ok = WriteBytes(out / "audio" / (s.name + ".wav"), tools::content::EncodeWav(s.samples)) &&
             ok;
    for (const auto& p : tools::content::UiPictures()) {
        // No folder is added here as it is for meshes and sounds, so the path itself must name the
        // subfolder.
        const fs::path file = out / (p.path + ".png");
        std::error_code ec;
        // cv::imwrite does not create folders, so the parent has to exist before the call.
        fs::create_directories(file.parent_path(), ec);
        if (!cv::imwrite(file.string(), p.bgra)) {
            std::cerr << "korvel-content: cannot write " << file << "\n";
            ok = false;
        }
    }
    return ok ? 0 : 1;
}
