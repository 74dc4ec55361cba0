// korvel-datasets CONTENT_DIR OUT_DIR: generates the label art and compiles every data set of
// CONTENT_DIR (content/datasets) into OUT_DIR.
#include <iostream>

#include "tools/dataset/wine_datasets.h"

int main(int argc, char** argv) {
    if (argc != 3) {
        std::cerr << "usage: korvel-datasets CONTENT_DIR OUT_DIR\n";
        return 2;
    }
    std::string error;
    if (!tools::dataset::GenerateDataSets(argv[1], argv[2], error)) {
        std::cerr << "korvel-datasets: " << error << "\n";
        return 1;
    }
    return 0;
}
