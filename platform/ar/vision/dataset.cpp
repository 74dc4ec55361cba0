/*
 * Reads and writes a data set on disk: a JSON manifest that lists the targets and a binary file
 * with their compiled features. LoadDataSetData ties them together: it finds the manifest, derives
 * the feature file's path from the manifest's name and folder, and joins the two lists by target
 * name. SaveFeatureFile and LoadFeatureFile have to agree field by field, since the format carries
 * no field tags. The loaders build their result in a local and hand it over at the end, so a
 * failure leaves the caller's output unchanged. Both savers write through WriteAtomically.
 */
#include "platform/ar/vision/dataset.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <limits>
#include <nlohmann/json.hpp>
#include <sstream>

namespace platform::ar {
namespace fs = std::filesystem;
namespace {

constexpr char kMagic[8] = {'K', 'V', 'A', 'R', 'F', 'E', 'A', 'T'};
// The loader accepts exactly this number, so a change to the layout needs a new one; older files
// then have to be rebuilt.
constexpr std::uint32_t kVersion = 2;
// This and the next limit are checked before a vector is sized from a count in the file, so a
// damaged count cannot ask for a huge allocation.
constexpr std::uint32_t kMaxTargets = 4096;
constexpr std::uint32_t kMaxFeatures = 200000;
// Width of one descriptor row, used by both writer and loader; it is not stored in the file, so
// changing it changes the format.
constexpr int kDescriptorBytes = 32;

// Xors in each byte, then multiplies, with unsigned overflow wrapping modulo 2^64. Both constants
// belong to the file format: with other values, existing files would fail the checksum test. The
// cast keeps bytes above 127 from being sign-extended where char is signed, which would make the
// hash differ between platforms.
std::uint64_t Fnv1a(const char* data, std::size_t size) {
    std::uint64_t h = 1469598103934665603ull;
    for (std::size_t i = 0; i < size; ++i) {
        h ^= static_cast<unsigned char>(data[i]);
        h *= 1099511628211ull;
    }
    return h;
}

// The feature file's numbers are little-endian and its floats IEEE-754 single precision, the
// layout of x86-64 and aarch64 alike: a file compiled on one machine loads on any other, and a
// big-endian host swaps each number as it writes and reads it.
static_assert(std::numeric_limits<float>::is_iec559, "feature files store IEEE-754 floats");
static_assert(std::endian::native == std::endian::little || std::endian::native == std::endian::big,
              "feature files need a little- or big-endian host");

// Gives the bytes in file order whatever the host: a std::uint32_t of 2 becomes 02 00 00 00.
template <typename T>
std::array<char, sizeof(T)> LittleEndianBytes(const T& value) {
    std::array<char, sizeof(T)> bytes;
    std::memcpy(bytes.data(), &value, sizeof(T));
    if constexpr (std::endian::native == std::endian::big) std::reverse(bytes.begin(), bytes.end());
    return bytes;
}

// Copies through memcpy because a field may start at an address not aligned for T. The caller must
// have checked that sizeof(T) bytes are there.
template <typename T>
T FromLittleEndian(const char* data) {
    std::array<char, sizeof(T)> bytes;
    std::memcpy(bytes.data(), data, sizeof(T));
    if constexpr (std::endian::native == std::endian::big) std::reverse(bytes.begin(), bytes.end());
    T value;
    std::memcpy(&value, bytes.data(), sizeof(T));
    return value;
}

// The type of the argument fixes how many bytes are written, which is why callers cast sizes to
// std::uint32_t first: std::size_t differs between hosts.
template <typename T>
void Put(std::string& out, const T& value) {
    const auto bytes = LittleEndianBytes(value);
    out.append(bytes.data(), bytes.size());
}

// Bounds-checked reader over the file's bytes.
struct Reader {
    // Held by reference, so the string must outlive the reader. pos must never exceed its size, or
    // the subtractions below would wrap around.
    const std::string& data;
    std::size_t pos = 0;
    template <typename T>
    bool Get(T& value) {
        // Compares what is left rather than computing pos + size, which could overflow. With 10
        // bytes and pos 8, a 4-byte read sees 2 left and fails without moving pos.
        if (data.size() - pos < sizeof(T)) return false;
        value = FromLittleEndian<T>(data.data() + pos);
        pos += sizeof(T);
        return true;
    }
    bool Bytes(void* dst, std::size_t n) {
        if (data.size() - pos < n) return false;
        std::memcpy(dst, data.data() + pos, n);
        pos += n;
        return true;
    }
};

// Writes a temporary file beside the target and renames it over the old one, so a failed write
// leaves the previous file in place.
bool WriteAtomically(const std::string& path, const std::string& bytes, std::string& error) {
    const std::string temp = path + ".tmp";
    {
        std::ofstream out(temp, std::ios::binary | std::ios::trunc);
        if (!out) {
            error = "cannot write '" + temp + "'";
            return false;
        }
        out.write(bytes.data(), std::streamsize(bytes.size()));
        // Pushes buffered bytes out now, so that an error such as a full disk shows in the
        // stream's state before the rename. The enclosing block then closes the file, as some
        // platforms refuse to rename an open one.
        out.flush();
        if (!out) {
            error = "cannot write '" + temp + "'";
            return false;
        }
    }
    std::error_code ec;
    fs::rename(temp, path, ec);
    if (ec) {
        fs::remove(temp, ec);
        error = "cannot replace '" + path + "'";
        return false;
    }
    return true;
}

// Binary mode keeps the bytes untranslated, which the checksum depends on. An empty file counts as
// read and gives an empty string, which both callers then reject by its content.
bool ReadFile(const std::string& path, std::string& out) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    std::ostringstream s;
    s << in.rdbuf();
    out = s.str();
    return true;
}

// False for a missing key, a value that is not a number, zero or a negative. out may already hold
// the refused value, so callers must drop it on false.
bool PositiveNumber(const nlohmann::json& j, const char* key, double& out) {
    if (!j.contains(key) || !j[key].is_number()) return false;
    out = j[key].get<double>();
    return out > 0;
}

}  // namespace

bool LoadManifest(const std::string& path, Manifest& out, std::string& error) {
    std::string text;
    if (!ReadFile(path, text)) {
        error = "data set manifest '" + path + "' cannot be read";
        return false;
    }
    const auto j = nlohmann::json::parse(text, nullptr, false);
    // Returns false so that each check can set the message and leave in one statement.
    const auto fail = [&](const std::string& what) {
        error = "data set manifest '" + path + "': " + what;
        return false;
    };
    if (j.is_discarded()) return fail("not valid JSON");
    if (!j.is_object()) return fail("expected an object");
    if (!j.contains("name") || !j["name"].is_string() || j["name"].get<std::string>().empty())
        return fail("expected a non-empty string at /name");
    if (!j.contains("targets") || !j["targets"].is_array() || j["targets"].empty())
        return fail("expected a non-empty array at /targets");
    Manifest m;
    m.name = j["name"].get<std::string>();
    // The name becomes part of the feature file's name, so a separator in it would place that file
    // in another folder.
    if (m.name.find_first_of("/\\") != std::string::npos || m.name == "." || m.name == "..")
        return fail("the name must not contain a path separator");
    for (std::size_t i = 0; i < j["targets"].size(); ++i) {
        const auto& t = j["targets"][i];
        const std::string at = "/targets/" + std::to_string(i);
        if (!t.is_object()) return fail("expected an object at " + at);
        ManifestTarget target;
        if (!t.contains("name") || !t["name"].is_string() || t["name"].get<std::string>().empty())
            return fail("expected a non-empty string at " + at + "/name");
        target.name = t["name"].get<std::string>();
        // Names must be unique because LoadDataSetData finds compiled targets by name and moves
        // each one out; a second match would find an emptied model.
        for (const auto& other : m.targets)
            if (other.name == target.name)
                return fail("duplicate target name '" + target.name + "'");
        if (!t.contains("image") || !t["image"].is_string() ||
            t["image"].get<std::string>().empty())
            return fail("expected a non-empty string at " + at + "/image");
        target.image = t["image"].get<std::string>();
        if (!PositiveNumber(t, "width", target.width))
            return fail("expected a positive number at " + at + "/width");
        if (t.contains("bottle")) {
            const auto& b = t["bottle"];
            if (!b.is_object()) return fail("expected an object at " + at + "/bottle");
            target.bottle = true;
            if (!PositiveNumber(b, "topRadius", target.topRadius) ||
                !PositiveNumber(b, "bottomRadius", target.bottomRadius))
                return fail("expected positive numbers at " + at +
                            "/bottle/topRadius and bottomRadius");
            // The two widths are optional: when absent the field keeps its default, when present
            // it must be positive.
            if (b.contains("topWidth") && !PositiveNumber(b, "topWidth", target.topWidth))
                return fail("expected a positive number at " + at + "/bottle/topWidth");
            if (b.contains("bottomWidth") && !PositiveNumber(b, "bottomWidth", target.bottomWidth))
                return fail("expected a positive number at " + at + "/bottle/bottomWidth");
        }
        m.targets.push_back(std::move(target));
    }
    // Image and feature paths are resolved against this folder. For a bare file name it is empty,
    // which makes them relative to the working directory.
    m.folder = fs::path(path).parent_path().string();
    out = std::move(m);
    return true;
}

bool SaveManifest(const Manifest& manifest, const std::string& path, std::string& error) {
    nlohmann::json j;
    j["name"] = manifest.name;
    j["targets"] = nlohmann::json::array();
    for (const auto& t : manifest.targets) {
        nlohmann::json e{{"name", t.name}, {"image", t.image}, {"width", t.width}};
        if (t.bottle) {
            e["bottle"] = {{"topRadius", t.topRadius}, {"bottomRadius", t.bottomRadius}};
            // Zero means not given. It is left out because LoadManifest refuses a width that is
            // present but not positive.
            if (t.topWidth > 0) e["bottle"]["topWidth"] = t.topWidth;
            if (t.bottomWidth > 0) e["bottle"]["bottomWidth"] = t.bottomWidth;
        }
        j["targets"].push_back(std::move(e));
    }
    return WriteAtomically(path, j.dump(2) + "\n", error);
}

std::string ImagePath(const Manifest& manifest, const ManifestTarget& target) {
    const fs::path image(target.image);
    if (image.is_absolute()) return image.string();
    return (fs::path(manifest.folder) / image).string();
}

std::string FeatureFilePath(const Manifest& manifest) {
    return (fs::path(manifest.folder) / (manifest.name + ".features")).string();
}

// Each target is written as name length and name, image size, frontal count, coverage, feature
// count, points, descriptors, then thumbnail size and pixels. A checksum of everything before it
// ends the file.
bool SaveFeatureFile(const std::string& path, const std::vector<TargetModel>& targets,
                     std::string& error) {
    std::string out(kMagic, sizeof kMagic);
    Put(out, kVersion);
    Put(out, std::uint32_t(targets.size()));
    for (const auto& t : targets) {
        const auto& f = t.features;
        Put(out, std::uint32_t(t.name.size()));
        out += t.name;
        Put(out, std::int32_t(t.imageSize.width));
        Put(out, std::int32_t(t.imageSize.height));
        Put(out, std::int32_t(f.frontalCount));
        Put(out, f.coverage);
        Put(out, std::uint32_t(f.uv.size()));
        for (const auto& p : f.uv) {
            Put(out, p.x);
            Put(out, p.y);
        }
        // Goes row by row because a cv::Mat may have gaps between rows. Only the number of points
        // is stored, so there must be as many descriptor rows as points, each at least
        // kDescriptorBytes wide.
        for (int r = 0; r < f.descriptors.rows; ++r)
            out.append(reinterpret_cast<const char*>(f.descriptors.ptr(r)), kDescriptorBytes);
        // The pixels are appended as one block, which needs rows without gaps; clone() packs them.
        // total() counts elements, which equals bytes only for a single-channel 8-bit image.
        const cv::Mat thumb = f.thumbnail.isContinuous() ? f.thumbnail : f.thumbnail.clone();
        Put(out, std::int32_t(thumb.cols));
        Put(out, std::int32_t(thumb.rows));
        out.append(reinterpret_cast<const char*>(thumb.data), thumb.total());
    }
    // The hash is computed before Put appends it, so it covers the magic and all fields but not
    // itself.
    Put(out, Fnv1a(out.data(), out.size()));
    return WriteAtomically(path, out, error);
}

bool LoadFeatureFile(const std::string& path, std::vector<TargetModel>& targets,
                     std::string& error) {
    std::string data;
    if (!ReadFile(path, data)) {
        error = "feature file '" + path + "' cannot be read (build the data set first)";
        return false;
    }
    const auto corrupt = [&](const char* what) {
        error = std::string("feature file '") + path + "' is corrupt: " + what;
        return false;
    };
    // The smallest file has 24 bytes: 8 of magic, 4 of version, 4 of count and 8 of checksum. This
    // keeps the checksum read below, and the reader's start, within the data.
    if (data.size() < sizeof kMagic + 16 || std::memcmp(data.data(), kMagic, sizeof kMagic) != 0)
        return corrupt("not a feature file");
    const auto stored =
        FromLittleEndian<std::uint64_t>(data.data() + data.size() - sizeof(std::uint64_t));
    if (stored != Fnv1a(data.data(), data.size() - sizeof stored))
        return corrupt("checksum mismatch");
    // Cuts off the checksum so that the reader's bounds and the final trailing-bytes test see only
    // the fields.
    data.resize(data.size() - sizeof stored);
    Reader r{data, sizeof kMagic};
    std::uint32_t version = 0, count = 0;
    if (!r.Get(version) || version != kVersion) return corrupt("unknown version");
    if (!r.Get(count) || count > kMaxTargets) return corrupt("bad target count");
    std::vector<TargetModel> out(count);
    for (auto& t : out) {
        std::uint32_t nameLength = 0, n = 0;
        std::int32_t w = 0, h = 0, frontal = 0;
        // The length is limited before the resize, so the name takes at most 1024 bytes.
        if (!r.Get(nameLength) || nameLength == 0 || nameLength > 1024) return corrupt("bad name");
        t.name.resize(nameLength);
        if (!r.Bytes(t.name.data(), nameLength)) return corrupt("truncated");
        if (!r.Get(w) || !r.Get(h) || w <= 0 || h <= 0 || w > 65536 || h > 65536)
            return corrupt("bad image size");
        t.imageSize = {w, h};
        // The reads come first in the condition, so the limits are tested on values that were
        // really read. The frontal count is a part of all features: 300 of 1200 passes, 1300 of
        // 1200 does not.
        if (!r.Get(frontal) || !r.Get(t.features.coverage) || !r.Get(n) || n > kMaxFeatures ||
            frontal < 0 || std::uint32_t(frontal) > n)
            return corrupt("bad feature count");
        t.features.frontalCount = frontal;
        t.features.uv.resize(n);
        for (auto& p : t.features.uv)
            if (!r.Get(p.x) || !r.Get(p.y)) return corrupt("truncated");
        // A freshly created matrix has no gaps between rows, so the descriptors can be read in one
        // block. With n at 0 there is nothing to read and its data pointer may be null.
        t.features.descriptors.create(int(n), kDescriptorBytes, CV_8U);
        if (n > 0 && !r.Bytes(t.features.descriptors.data, std::size_t(n) * kDescriptorBytes))
            return corrupt("truncated");
        std::int32_t tw = 0, th = 0;
        // Limits the thumbnail to 1024 x 1024, thus 1048576 bytes, before it is allocated.
        if (!r.Get(tw) || !r.Get(th) || tw <= 0 || th <= 0 || tw > 1024 || th > 1024)
            return corrupt("bad thumbnail");
        t.features.thumbnail.create(th, tw, CV_8U);
        if (!r.Bytes(t.features.thumbnail.data, std::size_t(tw) * th)) return corrupt("truncated");
    }
    // Bytes left over mean the counts do not describe the file's content, even though the checksum
    // matched.
    if (r.pos != data.size()) return corrupt("trailing bytes");
    targets = std::move(out);
    return true;
}

bool LoadDataSetData(const std::string& nameOrPath, const std::vector<std::string>& roots,
                     DataSetData& out, std::string& error) {
    std::string manifestPath;
    const fs::path p(nameOrPath);
    std::error_code ec;
    if (nameOrPath.empty()) {
        error = "no data set name given";
        return false;
    }
    // Tried first, so a folder of that name in the working directory wins over one in the roots.
    if (fs::is_directory(p, ec)) {
        manifestPath = (p / kManifestFileName).string();
    } else if (p.extension() == ".json" || p.extension() == ".features") {
        // A .features path serves only to find the manifest beside it; the file loaded later is
        // the one the manifest's name leads to, which may be a different one.
        manifestPath =
            p.extension() == ".json" ? p.string() : (p.parent_path() / kManifestFileName).string();
    } else if (nameOrPath.find_first_of("/\\") == std::string::npos && nameOrPath != "." &&
               nameOrPath != "..") {
        // Roots are searched in the order given and the first with a manifest wins.
        for (const auto& root : roots) {
            const fs::path candidate = fs::path(root) / nameOrPath / kManifestFileName;
            if (fs::exists(candidate, ec)) {
                manifestPath = candidate.string();
                break;
            }
        }
        if (manifestPath.empty()) {
            error = "data set '" + nameOrPath + "' not found (no " + nameOrPath + "/" +
                    kManifestFileName + " in the data set folders)";
            return false;
        }
    } else {
        error = "data set '" + nameOrPath + "' not found";
        return false;
    }
    Manifest manifest;
    if (!LoadManifest(manifestPath, manifest, error)) return false;
    const std::string featurePath = FeatureFilePath(manifest);
    std::vector<TargetModel> compiled;
    if (!LoadFeatureFile(featurePath, compiled, error)) return false;
    DataSetData data;
    data.name = manifest.name;
    data.path = featurePath;
    // The result follows the manifest's order, and compiled targets it does not list are dropped.
    for (const auto& t : manifest.targets) {
        auto it = std::find_if(compiled.begin(), compiled.end(),
                               [&](const TargetModel& c) { return c.name == t.name; });
        if (it == compiled.end()) {
            error = "feature file '" + featurePath + "' has no features for target '" + t.name +
                    "' (rebuild the data set)";
            return false;
        }
        TargetModel model = std::move(*it);
        model.imagePath = ImagePath(manifest, t);
        // The height follows from the picture's proportions: width 0.08 with an 800 x 600 image
        // gives 0.06. The width is a double, so no integer division occurs, and LoadFeatureFile
        // has refused an image width of zero.
        const double height = t.width * model.imageSize.height / model.imageSize.width;
        model.geometry = t.bottle ? TargetGeometry::Band(t.width, height, t.topRadius,
                                                         t.bottomRadius, t.topWidth, t.bottomWidth)
                                  : TargetGeometry::Plane(t.width, height);
        data.targets.push_back(std::move(model));
    }
    out = std::move(data);
    return true;
}

}  // namespace platform::ar
