#include "platform/ar/vision/anchor.h"

#include <algorithm>
#include <cmath>
#include <opencv2/calib3d.hpp>
#include <opencv2/imgproc.hpp>

#include "platform/ar/vision/features.h"

namespace platform::ar {
namespace {

constexpr int kMaxPictureSide = 1024;  // finer detail than this no camera frame shows of a label
constexpr int kMinLevelSide = 16;
constexpr double kMinContrast = 2.0;  // grey levels (standard deviation) of a usable patch
constexpr double kConverged = 0.05;   // pixels: an alignment step this small ends it

// Bilinear sample; false outside the image (a border pixel's half is inside).
template <typename T>
bool Sample(const cv::Mat& m, double x, double y, double& out) {
    if (!(x >= 0 && y >= 0 && x <= m.cols - 1 && y <= m.rows - 1)) return false;
    const int x0 = std::min(int(x), m.cols - 2 < 0 ? 0 : m.cols - 2);
    const int y0 = std::min(int(y), m.rows - 2 < 0 ? 0 : m.rows - 2);
    const double fx = x - x0, fy = y - y0;
    const T* r0 = m.ptr<T>(y0);
    const T* r1 = m.ptr<T>(std::min(y0 + 1, m.rows - 1));
    const int x1 = std::min(x0 + 1, m.cols - 1);
    out = (1 - fy) * ((1 - fx) * r0[x0] + fx * r0[x1]) + fy * ((1 - fx) * r1[x0] + fx * r1[x1]);
    return true;
}

cv::Point2d Map(const cv::Matx33d& h, double x, double y) {
    const cv::Vec3d q = h * cv::Vec3d(x, y, 1.0);
    const double w = std::abs(q[2]) > 1e-12 ? q[2] : 1e-12;
    return {q[0] / w, q[1] / w};
}

// The homography nearest `start` that puts `from` onto `to` with least squared error: a few
// Gauss-Newton steps in normalised coordinates (the start is close, and a fit from scratch
// with its own refinement costs several times more).
std::optional<cv::Matx33d> FitHomography(const std::vector<cv::Point2f>& from,
                                         const std::vector<cv::Point2f>& to,
                                         const cv::Matx33d& start, double fromScale) {
    cv::Point2d centre(0, 0);
    for (const auto& q : to) centre += cv::Point2d(q);
    centre *= 1.0 / double(to.size());
    double spread = 0;
    for (const auto& q : to) spread += cv::norm(cv::Point2d(q) - centre);
    spread = std::max(1e-6, spread / double(to.size()));
    const cv::Matx33d a(1 / fromScale, 0, 0, 0, 1 / fromScale, 0, 0, 0, 1);
    const cv::Matx33d b(1 / spread, 0, -centre.x / spread, 0, 1 / spread, -centre.y / spread, 0, 0,
                        1);
    cv::Matx33d h = b * start * a.inv();
    if (std::abs(h(2, 2)) < 1e-12) return std::nullopt;
    h *= 1.0 / h(2, 2);
    for (int step = 0; step < 3; ++step) {
        cv::Matx<double, 8, 8> jj = cv::Matx<double, 8, 8>::zeros();
        cv::Vec<double, 8> jr = cv::Vec<double, 8>::zeros();
        for (std::size_t i = 0; i < from.size(); ++i) {
            const double x = from[i].x / fromScale, y = from[i].y / fromScale;
            const double tx = (to[i].x - centre.x) / spread, ty = (to[i].y - centre.y) / spread;
            const double w = h(2, 0) * x + h(2, 1) * y + 1;
            if (std::abs(w) < 1e-9) return std::nullopt;
            const double u = (h(0, 0) * x + h(0, 1) * y + h(0, 2)) / w;
            const double v = (h(1, 0) * x + h(1, 1) * y + h(1, 2)) / w;
            const double ju[8] = {x / w, y / w, 1 / w, 0, 0, 0, -u * x / w, -u * y / w};
            const double jv[8] = {0, 0, 0, x / w, y / w, 1 / w, -v * x / w, -v * y / w};
            for (int r = 0; r < 8; ++r) {
                jr[r] += ju[r] * (tx - u) + jv[r] * (ty - v);
                for (int c = r; c < 8; ++c) jj(r, c) += ju[r] * ju[c] + jv[r] * jv[c];
            }
        }
        for (int r = 0; r < 8; ++r)
            for (int c = 0; c < r; ++c) jj(r, c) = jj(c, r);
        cv::Vec<double, 8> d;
        if (!cv::solve(jj, jr, d, cv::DECOMP_CHOLESKY)) return std::nullopt;
        for (int k = 0; k < 8; ++k) h.val[k] += d[k];
        if (cv::norm(d) < 1e-9) break;
    }
    return b.inv() * h * a;
}

}  // namespace

Anchor::Anchor(const cv::Mat& picture, const TargetGeometry& geometry, AnchorSettings settings)
    : settings_(settings), geometry_(geometry) {
    if (picture.empty() || geometry.band || geometry.width <= 0 || geometry.height <= 0) return;
    cv::Mat grey = ToGrey(picture);
    const int side = std::max(grey.cols, grey.rows);
    if (side > kMaxPictureSide) {
        const double s = double(kMaxPictureSide) / side;
        cv::resize(grey, grey, cv::Size(), s, s, cv::INTER_AREA);
    }
    cv::Mat level;
    grey.convertTo(level, CV_32F);
    levels_.push_back(level);
    while (std::min(level.cols, level.rows) >= 2 * kMinLevelSide) {
        cv::pyrDown(level, level);
        levels_.push_back(level);
    }
    // Patches where the picture is textured in both directions, spread by a grid (a label's
    // lettering alone would otherwise take them all), chosen at the second level so that they
    // hold when the label is seen small or a little blurred.
    const int at = levels_.size() > 1 ? 1 : 0;
    const cv::Mat& chosen = levels_[at];
    cv::Mat strength;
    cv::cornerMinEigenVal(chosen, strength, 5);
    double peak = 0;
    cv::minMaxLoc(strength, nullptr, &peak);
    if (peak <= 0) return;
    const double aspect = double(chosen.cols) / chosen.rows;
    const int gx = std::max(1, int(std::lround(std::sqrt(settings_.patches * aspect))));
    const int gy = std::max(1, settings_.patches / gx);
    const int margin = std::max(2, (settings_.patchSide + 1) / 4 + 1);
    struct Best {
        double strength;
        cv::Point2f at;
    };
    std::vector<Best> best;
    for (int cy = 0; cy < gy; ++cy)
        for (int cx = 0; cx < gx; ++cx) {
            const int x0 = std::max(margin, cx * chosen.cols / gx);
            const int x1 = std::min(chosen.cols - margin, (cx + 1) * chosen.cols / gx);
            const int y0 = std::max(margin, cy * chosen.rows / gy);
            const int y1 = std::min(chosen.rows - margin, (cy + 1) * chosen.rows / gy);
            if (x1 <= x0 || y1 <= y0) continue;
            double value = 0;
            cv::Point where;
            cv::minMaxLoc(strength(cv::Rect(x0, y0, x1 - x0, y1 - y0)), nullptr, &value, nullptr,
                          &where);
            best.push_back({value, cv::Point2f(float(x0 + where.x), float(y0 + where.y))});
        }
    if (best.empty()) return;
    // Against the picture's typical texture, not its strongest corner: a photograph with one
    // bright highlight would otherwise keep a handful of patches. Flat cells (sky, a plain
    // border) stay out.
    std::vector<double> values;
    for (const auto& b : best) values.push_back(b.strength);
    std::nth_element(values.begin(), values.begin() + values.size() / 2, values.end());
    const double floor = std::max(0.2 * values[values.size() / 2], 1e-3 * peak);
    for (const auto& b : best) {
        if (b.strength < floor) continue;
        const double u = (b.at.x + 0.5) / chosen.cols, v = (b.at.y + 0.5) / chosen.rows;
        points_.emplace_back(float((u - 0.5) * geometry.width), float((v - 0.5) * geometry.height));
    }
}

void Anchor::Align(const AnchorImage& image, const cv::Matx33d& homography, int stride,
                   std::vector<cv::Point2f>& model, std::vector<cv::Point2f>& found) const {
    const cv::Mat& frame = image.grey;
    const double s = image.scale, o = image.offset;
    const cv::Matx33d toImage(s, 0, o, 0, s, o, 0, 0, 1);
    const cv::Matx33d h = toImage * homography;
    const cv::Matx33d back = h.inv();
    const int r = settings_.patchSide / 2, side = 2 * r + 1, wide = side + 2, n = side * side;
    const double w0 = levels_[0].cols, h0 = levels_[0].rows;
    std::vector<double> t(wide * wide);
    std::vector<float> tn(n), tx(n), ty(n), sampled(n);
    // Frame pixels -> picture pixels of level 0 (pixel centres at (i + 1/2) / cols of the width).
    const cv::Matx33d toPicture = cv::Matx33d(w0 / geometry_.width, 0, 0.5 * w0, 0,
                                              h0 / geometry_.height, 0.5 * h0, 0, 0, 1) *
                                  back;
    for (std::size_t pi = 0; pi < points_.size(); pi += std::max(1, stride)) {
        const cv::Point2f& p = points_[pi];
        const cv::Point2d c = Map(h, p.x, p.y);
        if (!(c.x >= 2 * r + 1 && c.y >= 2 * r + 1 && c.x < frame.cols - 2 * r - 2 &&
              c.y < frame.rows - 2 * r - 2))
            continue;
        // Over a patch the perspective is affine: the picture's pixels along the frame's axes.
        const cv::Point2d a = Map(toPicture, c.x, c.y);
        const cv::Point2d ax = 0.5 * (Map(toPicture, c.x + 1, c.y) - Map(toPicture, c.x - 1, c.y));
        const cv::Point2d ay = 0.5 * (Map(toPicture, c.x, c.y + 1) - Map(toPicture, c.x, c.y - 1));
        // The picture level whose pixels are about the size of the frame's here.
        const double area = std::abs(ax.cross(ay));
        const int index = std::clamp(int(std::floor(0.5 * std::log2(std::max(area, 1e-9)) + 0.5)),
                                     0, int(levels_.size()) - 1);
        const cv::Mat& level = levels_[index];
        const double lx = level.cols / w0, ly = level.rows / h0;
        // The picture as the frame shows it around the patch (a row and column more on each
        // side for the gradient).
        bool inside = true;
        for (int y = -r - 1; y <= r + 1 && inside; ++y)
            for (int x = -r - 1; x <= r + 1 && inside; ++x) {
                const cv::Point2d q = a + x * ax + y * ay;
                inside = Sample<float>(level, q.x * lx - 0.5, q.y * ly - 0.5,
                                       t[(y + r + 1) * wide + x + r + 1]);
            }
        if (!inside) continue;
        double mean = 0, var = 0;
        for (int y = 0; y < side; ++y)
            for (int x = 0; x < side; ++x) mean += t[(y + 1) * wide + x + 1];
        mean /= n;
        for (int y = 0; y < side; ++y)
            for (int x = 0; x < side; ++x) {
                const double d = t[(y + 1) * wide + x + 1] - mean;
                var += d * d;
            }
        const double sd = std::sqrt(var / n);
        if (sd < kMinContrast) continue;
        double hxx = 0, hxy = 0, hyy = 0;
        for (int y = 0; y < side; ++y)
            for (int x = 0; x < side; ++x) {
                const int i = (y + 1) * wide + x + 1, j = y * side + x;
                const double gx = 0.5 * (t[i + 1] - t[i - 1]) / sd;
                const double gy = 0.5 * (t[i + wide] - t[i - wide]) / sd;
                tn[j] = float((t[i] - mean) / sd);
                tx[j] = float(gx), ty[j] = float(gy);
                hxx += gx * gx, hxy += gx * gy, hyy += gy * gy;
            }
        const double det = hxx * hyy - hxy * hxy;
        // Textured in both directions at this scale (an edge alone slides along itself).
        const double trace = hxx + hyy;
        const double minEigen = 0.5 * (trace - std::sqrt(std::max(0.0, trace * trace - 4 * det)));
        if (minEigen < 0.02 * n) continue;
        // Inverse compositional: the picture's gradients are fixed, the frame is resampled; the
        // whole patch moves together, so its samples share one set of bilinear weights.
        double dx = 0, dy = 0, correlation = -1;
        bool ok = true;
        for (int it = 0;; ++it) {
            const double x = c.x + dx - r, y = c.y + dy - r;
            if (!(x >= 0 && y >= 0 && x + side < frame.cols - 1 && y + side < frame.rows - 1)) {
                ok = false;
                break;
            }
            const int x0 = int(x), y0 = int(y);
            const double fx = x - x0, fy = y - y0;
            const float w00 = float((1 - fx) * (1 - fy)), w01 = float(fx * (1 - fy)),
                        w10 = float((1 - fx) * fy), w11 = float(fx * fy);
            float sum = 0, sum2 = 0;
            for (int py = 0; py < side; ++py) {
                const unsigned char* r0 = frame.ptr<unsigned char>(y0 + py) + x0;
                const unsigned char* r1 = frame.ptr<unsigned char>(y0 + py + 1) + x0;
                float* out = &sampled[py * side];
                for (int px = 0; px < side; ++px) {
                    const float v =
                        w00 * r0[px] + w01 * r0[px + 1] + w10 * r1[px] + w11 * r1[px + 1];
                    out[px] = v;
                    sum += v, sum2 += v * v;
                }
            }
            const double im = sum / n;
            const double isd = std::sqrt(std::max(0.0, sum2 / n - im * im));
            if (isd < kMinContrast) {
                ok = false;
                break;
            }
            // The frame's samples with the picture's mean and contrast: the residual's sums.
            float bx = 0, by = 0, cross = 0;
            const float inv = float(1.0 / isd), shift = float(im / isd);
            for (int j = 0; j < n; ++j) {
                const float in = sampled[j] * inv - shift;
                const float e = in - tn[j];
                bx += tx[j] * e;
                by += ty[j] * e;
                cross += in * tn[j];
            }
            correlation = cross / n;
            if (it == settings_.iterations) break;
            const double sx = (hyy * bx - hxy * by) / det, sy = (hxx * by - hxy * bx) / det;
            dx -= sx, dy -= sy;
            if (std::abs(dx) > r || std::abs(dy) > r) {
                ok = false;
                break;
            }
            // Converged: one more sampling at the final place, for its correlation.
            if (std::abs(sx) + std::abs(sy) < kConverged) it = settings_.iterations - 1;
        }
        if (!ok || correlation < settings_.minCorrelation) continue;
        model.push_back(p);
        found.emplace_back(float((c.x + dx - o) / s), float((c.y + dy - o) / s));
    }
}

std::optional<AnchorFit> Anchor::Refine(const std::vector<AnchorImage>& images,
                                        const cv::Matx33d& homography) const {
    if (empty() || images.empty()) return std::nullopt;
    cv::Matx33d current = homography;
    std::optional<AnchorFit> fit;
    for (const auto& image : images) {
        fit.reset();
        if (image.grey.empty() || image.grey.type() != CV_8U || image.scale <= 0) continue;
        std::vector<cv::Point2f> model, found;
        // Coarse stages only bring the patches near: half of them do.
        const bool last = &image == &images.back();
        Align(image, current, last ? 1 : 2, model, found);
        const int needed = last ? settings_.minPatches : settings_.minPatches / 2;
        if (int(model.size()) < needed) continue;
        // The start is close, so a least-squares fit trimmed of the patches far from it is
        // robust enough (those on a hand rarely correlate), and far cheaper than sampling fits.
        const double tolerance = settings_.fitPixels / image.scale;
        std::vector<cv::Point2f> keptModel = model, keptFound = found;
        cv::Matx33d refined = current;
        bool fitted = false;
        for (int round = 0; round < 3; ++round) {
            if (int(keptModel.size()) < needed) break;
            const auto h = FitHomography(keptModel, keptFound, refined, geometry_.width);
            if (!h) break;
            refined = *h;
            fitted = true;
            std::vector<double> e(model.size());
            for (std::size_t i = 0; i < model.size(); ++i)
                e[i] = cv::norm(Map(refined, model[i].x, model[i].y) - cv::Point2d(found[i]));
            std::vector<double> sorted = e;
            std::nth_element(sorted.begin(), sorted.begin() + sorted.size() / 2, sorted.end());
            const double limit =
                round == 2 ? tolerance : std::max(tolerance, 3.0 * sorted[sorted.size() / 2]);
            keptModel.clear(), keptFound.clear();
            for (std::size_t i = 0; i < model.size(); ++i)
                if (e[i] <= limit) keptModel.push_back(model[i]), keptFound.push_back(found[i]);
        }
        if (!fitted) continue;
        int kept = 0;
        double x0 = 1e9, x1 = -1e9, y0 = 1e9, y1 = -1e9, squares = 0;
        for (std::size_t i = 0; i < keptModel.size(); ++i) {
            ++kept;
            x0 = std::min(x0, double(keptModel[i].x)), x1 = std::max(x1, double(keptModel[i].x));
            y0 = std::min(y0, double(keptModel[i].y)), y1 = std::max(y1, double(keptModel[i].y));
            const cv::Point2d e =
                Map(refined, keptModel[i].x, keptModel[i].y) - cv::Point2d(keptFound[i]);
            squares += e.dot(e);
        }
        // The finest stage's fit must explain its patches closely (a blurred frame lets patches
        // settle off their place); the coarser ones need only bring it near.
        const double error = std::sqrt(squares / std::max(1, kept));
        if (kept < needed || (last && error * image.scale > settings_.maxError) ||
            x1 - x0 < settings_.minSpread * geometry_.width ||
            y1 - y0 < settings_.minSpread * geometry_.height)
            continue;
        current = refined;
        fit = AnchorFit{refined, kept, error};
    }
    return fit;
}

}  // namespace platform::ar
