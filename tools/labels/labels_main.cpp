// korvel-labels OUTDIR: writes the label art of the eight wines as PNG files (full labels as
// TARGET.png, small labels as TARGET.png under their own target names).
#include <filesystem>
#include <iostream>
#include <opencv2/imgcodecs.hpp>

#include "tools/labels/label_art.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::cerr << "usage: korvel-labels OUTDIR\n";
        return 2;
    }
    const std::filesystem::path out(argv[1]);
    std::error_code ec;
    std::filesystem::create_directories(out, ec);
    for (const auto& wine : tools::labels::Wines()) {
        const auto full = (out / (wine.fullTarget + ".png")).string();
        if (!cv::imwrite(full, tools::labels::FullLabel(wine))) {
            std::cerr << "korvel-labels: cannot write " << full << "\n";
            return 1;
        }
        if (!wine.smallTarget.empty()) {
            const auto small = (out / (wine.smallTarget + ".png")).string();
            if (!cv::imwrite(small, tools::labels::SmallLabel(wine))) {
                std::cerr << "korvel-labels: cannot write " << small << "\n";
                return 1;
            }
        }
    }
    return 0;
}
