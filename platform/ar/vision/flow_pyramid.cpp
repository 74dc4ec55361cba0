#include "platform/ar/vision/flow_pyramid.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <opencv2/core/hal/intrin.hpp>
#include <opencv2/video/tracking.hpp>

namespace platform::ar {
namespace {

// Scharr derivatives (x, y) of `image` inside `rect`, unscaled, as two 16-bit channels into the
// same place of `deriv`. The image lies inside a border of mirrored pixels (BORDER_REFLECT_101,
// as the pyramid builds it), so the pixels around the rect are read as they are: the same as
// mirroring at the image's edges.
void Derivatives(const cv::Mat& image, const cv::Rect& rect, cv::Mat& deriv) {
    const std::ptrdiff_t step = std::ptrdiff_t(image.step[0]);
    const int width = rect.width, across = width + 2;
    // (No value leaves 16 bits: |smooth| and the results stay within 16 * 255.)
    std::vector<std::int16_t> buffer(2 * std::size_t(across));
    std::int16_t* smooth = buffer.data();
    std::int16_t* diff = smooth + across;
#if CV_SIMD128
    const cv::v_int16x8 c3 = cv::v_setall_s16(3), c10 = cv::v_setall_s16(10);
#endif
    for (int y = rect.y; y < rect.y + rect.height; ++y) {
        const std::uint8_t* row = image.ptr<std::uint8_t>(y) + rect.x - 1;
        const std::uint8_t* above = row - step;
        const std::uint8_t* below = row + step;
        // Across the rows first: smoothing [3 10 3] and difference [-1 0 1], one column either
        // side of the rect.
        int x = 0;
#if CV_SIMD128
        for (; x <= across - 8; x += 8) {
            const auto s0 = cv::v_reinterpret_as_s16(cv::v_load_expand(above + x));
            const auto s1 = cv::v_reinterpret_as_s16(cv::v_load_expand(row + x));
            const auto s2 = cv::v_reinterpret_as_s16(cv::v_load_expand(below + x));
            cv::v_store(diff + x, s2 - s0);
            cv::v_store(smooth + x, cv::v_mul_wrap(s0 + s2, c3) + cv::v_mul_wrap(s1, c10));
        }
#endif
        for (; x < across; ++x) {
            smooth[x] = std::int16_t((above[x] + below[x]) * 3 + row[x] * 10);
            diff[x] = std::int16_t(below[x] - above[x]);
        }
        // Then along them, the x and y derivatives side by side.
        auto* out = deriv.ptr<std::int16_t>(y) + 2 * rect.x;
        x = 0;
#if CV_SIMD128
        for (; x <= width - 8; x += 8) {
            const auto dx = cv::v_load(smooth + x + 2) - cv::v_load(smooth + x);
            const auto dy = cv::v_mul_wrap(cv::v_load(diff + x + 2) + cv::v_load(diff + x), c3) +
                            cv::v_mul_wrap(cv::v_load(diff + x + 1), c10);
            cv::v_store_interleave(out + 2 * x, dx, dy);
        }
#endif
        for (; x < width; ++x) {
            out[2 * x] = std::int16_t(smooth[x + 2] - smooth[x]);
            out[2 * x + 1] = std::int16_t((diff[x + 2] + diff[x]) * 3 + diff[x + 1] * 10);
        }
    }
}

}  // namespace

void FlowPyramid::Build(const cv::Mat& grey, cv::Size window, int maxLevel) {
    window_ = window;
    cv::buildOpticalFlowPyramid(grey, images_, window, maxLevel, false);
    const int n = int(images_.size());
    derivs_.resize(n);
    done_.assign(n, cv::Rect());
    levels_.resize(2 * std::size_t(n));
    for (int i = 0; i < n; ++i) {
        const cv::Size size = images_[i].size();
        cv::Mat& d = derivs_[i];
        if (!d.empty()) d.adjustROI(window.height, window.height, window.width, window.width);
        if (d.type() != CV_16SC2 || d.cols != size.width + 2 * window.width ||
            d.rows != size.height + 2 * window.height)
            d = cv::Mat::zeros(size.height + 2 * window.height, size.width + 2 * window.width,
                               CV_16SC2);
        d = d(cv::Rect(window.width, window.height, size.width, size.height));
        levels_[2 * i] = images_[i];
        levels_[2 * i + 1] = d;
    }
}

void FlowPyramid::Cover(const std::vector<cv::Point2f>& points) {
    if (points.empty()) return;
    for (int i = 0; i < int(images_.size()); ++i) {
        const float scale = 1.0f / float(1 << i);
        float x0 = 1e30f, y0 = 1e30f, x1 = -1e30f, y1 = -1e30f;
        for (const auto& p : points) {
            if (!std::isfinite(p.x) || !std::isfinite(p.y)) continue;
            x0 = std::min(x0, p.x * scale), x1 = std::max(x1, p.x * scale);
            y0 = std::min(y0, p.y * scale), y1 = std::max(y1, p.y * scale);
        }
        if (x0 > x1) return;
        // The flow reads a window (and one more pixel, for interpolating) from the point less
        // half the window: a margin of the whole window is plenty.
        const cv::Rect frame(0, 0, images_[i].cols, images_[i].rows);
        const int mx = window_.width + 2, my = window_.height + 2;
        const auto clampInt = [](float v) { return int(std::clamp(v, -1e6f, 1e6f)); };
        const int ix0 = clampInt(std::floor(x0)) - mx, iy0 = clampInt(std::floor(y0)) - my;
        const int ix1 = clampInt(std::floor(x1)) + mx + 1, iy1 = clampInt(std::floor(y1)) + my + 1;
        const cv::Rect need = cv::Rect(cv::Point(ix0, iy0), cv::Point(ix1, iy1)) & frame;
        if (need.area() == 0 || (need & done_[i]) == need) continue;
        const cv::Rect old = done_[i];
        const cv::Rect all = old.area() ? (need | old) : need;
        // Only the part not made yet: the new rect less the old one, as up to four bands.
        if (old.area() == 0) {
            Derivatives(images_[i], all, derivs_[i]);
        } else {
            const cv::Rect bands[] = {
                {all.x, all.y, all.width, old.y - all.y},                   // above
                {all.x, old.br().y, all.width, all.br().y - old.br().y},    // below
                {all.x, old.y, old.x - all.x, old.height},                  // left
                {old.br().x, old.y, all.br().x - old.br().x, old.height}};  // right
            for (const auto& b : bands)
                if (b.width > 0 && b.height > 0) Derivatives(images_[i], b, derivs_[i]);
        }
        done_[i] = all;
    }
}

void FlowPyramid::clear() {
    images_.clear();
    levels_.clear();
    done_.clear();
}

cv::Mat FlowPyramid::Image(int i) const {
    return i >= 0 && i < int(images_.size()) ? images_[i] : cv::Mat();
}

}  // namespace platform::ar
