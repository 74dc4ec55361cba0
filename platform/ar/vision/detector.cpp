#include "platform/ar/vision/detector.h"

#include <algorithm>
#include <cmath>
#include <opencv2/calib3d.hpp>
#include <opencv2/imgproc.hpp>

#include "engine/core/profiler.h"
#include "platform/ar/vision/features.h"
#include "platform/ar/vision/matcher.h"
#include "platform/ar/vision/planar.h"

namespace platform::ar {
namespace {

constexpr int kMaxDistance = 80;      // of 256 bits, for any accepted match
constexpr int kRegionDistance = 64;   // matches against a single target in its known region
constexpr int kAgreementSamples = 3;  // samples per thumbnail pixel and axis
constexpr double kSamePlace =
    0.04;  // of the label: rows of a target's views this close are one place
constexpr int kAgreementBlocks = 4;       // the picture check's grid, per axis
constexpr int kFineBlocks = 8;            // the finer grid for a partly covered label
constexpr double kStrongAgreement = 0.7;  // correlation of a block judged on its own
constexpr int kMinShownBlocks = 6;
constexpr double kShownShare = 0.75;

// Normalised correlation of `image` with `picture` per block of an n x n grid, NaN for a block
// partly outside the frame or plain in the picture (it tells nothing).
std::vector<double> BlockCorrelations(const cv::Mat& image, const cv::Mat& coverage,
                                      const cv::Mat& picture, int n) {
    std::vector<double> out(std::size_t(n) * n, std::nan(""));
    for (int by = 0; by < n; ++by)
        for (int bx = 0; bx < n; ++bx) {
            const int x0 = bx * picture.cols / n, x1 = (bx + 1) * picture.cols / n;
            const int y0 = by * picture.rows / n, y1 = (by + 1) * picture.rows / n;
            double count = 0, sa = 0, sb = 0, saa = 0, sbb = 0, sab = 0;
            bool full = true;
            for (int y = y0; y < y1 && full; ++y)
                for (int x = x0; x < x1; ++x) {
                    if (coverage.at<float>(y, x) < 0.99f) {
                        full = false;
                        break;
                    }
                    const double a = image.at<float>(y, x), b = picture.at<unsigned char>(y, x);
                    count += 1;
                    sa += a;
                    sb += b;
                    saa += a * a;
                    sbb += b * b;
                    sab += a * b;
                }
            if (!full || count < 4) continue;
            const double va = saa - sa * sa / count, vb = sbb - sb * sb / count;
            if (vb < 4.0 * count) continue;
            out[by * n + bx] = va > 1e-6 ? (sab - sa * sb / count) / std::sqrt(va * vb) : 0.0;
        }
    return out;
}

// The fit's homography runs from the target image's pixels; the model plane's is in scene units.
cv::Matx33d FlatToModelHomography(const cv::Matx33d& h, const TargetModel& t) {
    const auto& g = t.geometry;
    const double sx = t.imageSize.width / g.width, sy = t.imageSize.height / g.height;
    // model (x, y) -> the fit's layout (x sx, y sy), centred like the model
    const cv::Matx33d toImage(sx, 0, 0, 0, sy, 0, 0, 0, 1);
    return h * toImage;
}

double Cross(cv::Point2f o, cv::Point2f a, cv::Point2f b) {
    return double(a.x - o.x) * (b.y - o.y) - double(a.y - o.y) * (b.x - o.x);
}

// Keeps the pairs whose image point lies within `limit` px of where the fit puts it; false when
// fewer than `minInliers` stay.
bool KeepAgreeing(std::vector<cv::Point2f>& img, std::vector<cv::Point3f>& mod,
                  const std::vector<cv::Point2f>& predicted, double limit, int minInliers) {
    std::vector<cv::Point2f> i2;
    std::vector<cv::Point3f> m2;
    for (std::size_t i = 0; i < img.size(); ++i)
        if (cv::norm(predicted[i] - img[i]) < limit) {
            i2.push_back(img[i]);
            m2.push_back(mod[i]);
        }
    if (int(i2.size()) < minInliers) return false;
    img.swap(i2);
    mod.swap(m2);
    return true;
}

}  // namespace

bool PlausibleOutline(const Corners& c, double minArea) {
    for (const auto& p : c)
        if (!std::isfinite(p.x) || !std::isfinite(p.y)) return false;
    double sign = 0;
    for (int i = 0; i < 4; ++i) {
        const double z = Cross(c[i], c[(i + 1) % 4], c[(i + 2) % 4]);
        if (std::abs(z) < 1e-6) return false;
        if (sign == 0)
            sign = z;
        else if ((z > 0) != (sign > 0))
            return false;
    }
    std::vector<cv::Point2f> poly(c.begin(), c.end());
    return std::abs(cv::contourArea(poly)) >= minArea;
}

Detector::Detector(DetectorSettings settings) : settings_(settings) {}

void Detector::SetTargets(std::vector<std::shared_ptr<const TargetModel>> targets) {
    targets_ = std::move(targets);
    std::vector<cv::Mat> rows;
    rowTarget_.clear();
    rowFeature_.clear();
    for (int t = 0; t < int(targets_.size()); ++t) {
        const auto& d = targets_[t]->features.descriptors;
        if (d.empty()) continue;
        rows.push_back(d);
        for (int i = 0; i < d.rows; ++i) {
            rowTarget_.push_back(t);
            rowFeature_.push_back(i);
        }
    }
    allDescriptors_ = cv::Mat();
    if (!rows.empty()) cv::vconcat(rows, allDescriptors_);
    grids_.clear();
    for (const auto& t : targets_) {
        std::vector<cv::Point3d> grid;
        const cv::Mat& thumb = t->features.thumbnail;
        const int w = thumb.cols * kAgreementSamples, h = thumb.rows * kAgreementSamples;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                grid.push_back(t->geometry.ModelPoint((x + 0.5) / w, (y + 0.5) / h));
        grids_.push_back(std::move(grid));
    }
}

bool Detector::Resample(const cv::Mat& grey, const Intrinsics& k, int target, const CvPose& pose,
                        const cv::Matx33d* homography, cv::Mat& small, cv::Mat& coverage) const {
    const cv::Mat& thumb = targets_[target]->features.thumbnail;
    if (thumb.empty()) return false;
    const int w = thumb.cols * kAgreementSamples, h = thumb.rows * kAgreementSamples;
    const auto& g = targets_[target]->geometry;
    if (!g.band) {
        // A flat label is a homography from the sample grid to the image: one warp, and the
        // same warp of a plain image tells which samples fall inside the frame.
        const cv::Matx33d toModel(g.width / w, 0, (0.5 / w - 0.5) * g.width, 0, g.height / h,
                                  (0.5 / h - 0.5) * g.height, 0, 0, 1);
        const cv::Matx33d m = (homography ? *homography : HomographyOfPose(pose, k)) * toModel;
        cv::Mat sampled, inside;
        cv::warpPerspective(grey, sampled, m, {w, h}, cv::INTER_LINEAR | cv::WARP_INVERSE_MAP,
                            cv::BORDER_CONSTANT, cv::Scalar(0));
        cv::warpPerspective(cv::Mat(grey.size(), CV_8U, cv::Scalar(255)), inside, m, {w, h},
                            cv::INTER_NEAREST | cv::WARP_INVERSE_MAP, cv::BORDER_CONSTANT,
                            cv::Scalar(0));
        sampled.convertTo(sampled, CV_32F);
        inside.convertTo(inside, CV_32F, 1.0 / 255);
        cv::resize(sampled, small, thumb.size(), 0, 0, cv::INTER_AREA);
        cv::resize(inside, coverage, thumb.size(), 0, 0, cv::INTER_AREA);
        return true;
    }
    std::vector<cv::Point2f> pixels;
    if (homography) {
        std::vector<cv::Point3f> grid(grids_[target].begin(), grids_[target].end());
        pixels = MapPoints(*homography, grid);
    } else {
        pixels = ProjectPoints(grids_[target], pose, k);
    }
    cv::Mat mapX(h, w, CV_32F), mapY(h, w, CV_32F), inside(h, w, CV_32F);
    for (int i = 0; i < w * h; ++i) {
        const auto& p = pixels[i];
        const bool in = p.x >= 0 && p.y >= 0 && p.x <= grey.cols - 1 && p.y <= grey.rows - 1;
        mapX.at<float>(i) = in ? p.x : -1.f;
        mapY.at<float>(i) = in ? p.y : -1.f;
        inside.at<float>(i) = in ? 1.f : 0.f;
    }
    cv::Mat sampled;
    cv::remap(grey, sampled, mapX, mapY, cv::INTER_LINEAR, cv::BORDER_CONSTANT, cv::Scalar(0));
    sampled.convertTo(sampled, CV_32F);
    cv::resize(sampled, small, thumb.size(), 0, 0, cv::INTER_AREA);
    cv::resize(inside, coverage, thumb.size(), 0, 0, cv::INTER_AREA);
    return true;
}

double Detector::PictureScore(const cv::Mat& grey, const Intrinsics& k, int target,
                              const CvPose& pose, const cv::Matx33d* homography) const {
    cv::Mat small, coverage;
    if (!Resample(grey, k, target, pose, homography, small, coverage)) return 0.0;
    double sum = 0;
    int count = 0;
    for (const double c :
         BlockCorrelations(small, coverage, targets_[target]->features.thumbnail, kFineBlocks))
        if (!std::isnan(c)) {
            sum += c;
            ++count;
        }
    return count ? sum / count : -1.0;
}

double Detector::Agreement(const cv::Mat& grey, const Intrinsics& k, int target, const CvPose& pose,
                           const cv::Matx33d* homography,
                           const std::vector<cv::Point3f>* support) const {
    const cv::Mat& thumb = targets_[target]->features.thumbnail;
    cv::Mat small, coverage;
    if (!Resample(grey, k, target, pose, homography, small, coverage))
        return 1.0;  // nothing to compare with
    // Correlation per block of a 4 x 4 grid: a label of the same layout (a shared frame, brand
    // name or heading) agrees in some blocks, the right label in nearly all it shows.
    const auto blocks = BlockCorrelations(small, coverage, thumb, kAgreementBlocks);
    int counted = 0, agreeing = 0;
    for (const double c : blocks)
        if (!std::isnan(c)) {
            ++counted;
            agreeing += c >= 0.5;
        }
    if (counted < 4) return 0.0;  // too little of the label in view to tell
    const double all = double(agreeing) / counted;
    if (all >= settings_.minAgreement || !support ||
        int(support->size()) < 2 * settings_.minInliers)
        return all;
    // A partly covered label: blocks of a finer grid that hold a correspondence are in view, the
    // rest may be hidden (a hand, another object) and say nothing. Judged on the ones in view,
    // each of which must look much like the picture (a label of the same layout resembles it
    // only loosely there), and enough of them.
    const auto& g = targets_[target]->geometry;
    std::vector<bool> supported(kFineBlocks * kFineBlocks, false);
    for (const auto& p : *support) {
        const int bx = std::clamp(int((p.x / g.width + 0.5) * kFineBlocks), 0, kFineBlocks - 1);
        const int by = std::clamp(int((p.y / g.height + 0.5) * kFineBlocks), 0, kFineBlocks - 1);
        supported[by * kFineBlocks + bx] = true;
    }
    const auto fine = BlockCorrelations(small, coverage, thumb, kFineBlocks);
    int shown = 0, strong = 0;
    for (std::size_t i = 0; i < fine.size(); ++i) {
        if (std::isnan(fine[i]) || !supported[i]) continue;
        ++shown;
        strong += fine[i] >= kStrongAgreement;
    }
    if (strong >= kMinShownBlocks && strong >= kShownShare * shown) return settings_.minAgreement;
    return all;
}

std::optional<Detection> Detector::Fit(int target, const std::vector<cv::Point2f>& image,
                                       const std::vector<cv::Point3f>& model, const Intrinsics& k,
                                       const cv::Mat& grey) const {
    const int n = int(image.size());
    if (n < settings_.minInliers || target < 0 || target >= int(targets_.size()))
        return std::nullopt;
    const TargetModel& t = *targets_[target];
    const auto& g = t.geometry;

    // Outliers out first with a homography between the model's flat layout and the image (loose
    // for a bottle band, whose image is only close to a homography).
    std::vector<cv::Point2f> flat(n);
    for (int i = 0; i < n; ++i)
        flat[i] = {float(model[i].x / g.width * t.imageSize.width),
                   float(model[i].y / g.height * t.imageSize.height)};
    if (g.band) {
        // Band model points carry the curve; the flat layout is their (u, v) position.
        for (int i = 0; i < n; ++i) {
            const double r =
                g.topRadius + (g.bottomRadius - g.topRadius) * (model[i].y / g.height + 0.5);
            const double arc =
                g.topWidth + (g.bottomWidth - g.topWidth) * (model[i].y / g.height + 0.5);
            const double a = std::asin(std::clamp(model[i].x / r, -1.0, 1.0));
            flat[i].x = float((a * r / arc + 0.5) * t.imageSize.width);
        }
    }
    std::vector<unsigned char> mask;
    const double threshold = g.band ? settings_.ransacPixels * 3 : settings_.ransacPixels;
    cv::Mat h = cv::findHomography(flat, image, cv::RANSAC, threshold, mask, 2000, 0.995);
    if (h.empty()) return std::nullopt;
    std::vector<cv::Point2f> img;
    std::vector<cv::Point3f> mod;
    std::vector<cv::Point2f> flatIn;
    for (int i = 0; i < n; ++i)
        if (mask[i]) {
            img.push_back(image[i]);
            mod.push_back(model[i]);
            flatIn.push_back(flat[i]);
        }
    if (int(img.size()) < settings_.minInliers) return std::nullopt;

    Detection d;
    d.target = target;
    if (!g.band && !k.calibrated) {
        // A flat target under a lens nobody measured is its homography: outline and inliers
        // from it alone (no lens enters them), refined by least squares on the points that
        // agree (the second pass closer: points a few pixels off still bend a fit on few points,
        // as on a small label); the pose from it last.
        cv::Matx33d hm = FlatToModelHomography(cv::Matx33d(h), t);
        for (int pass = 0; pass < 2; ++pass) {
            if (!KeepAgreeing(img, mod, MapPoints(hm, mod),
                              pass ? settings_.refinePixels : settings_.ransacPixels,
                              settings_.minInliers))
                return std::nullopt;
            std::vector<cv::Point2f> plane;
            for (const auto& p : mod) plane.emplace_back(p.x, p.y);
            const cv::Mat refined = cv::findHomography(plane, img, 0);
            if (refined.empty()) return std::nullopt;
            hm = cv::Matx33d(refined);
        }
        const auto pose = PoseFromHomography(hm, g, k);
        if (!pose) return std::nullopt;
        d.pose = *pose;
        d.planar = true;
        d.homography = hm;
        d.corners = MapCorners(hm, g);
    } else if (!g.band) {
        // A known lens: a rigid pose has fewer freedoms than a homography, so it is steadier.
        const cv::Mat kMat(k.Matrix());
        cv::Mat rvec, tvec;
        if (!cv::solvePnP(mod, img, kMat, cv::noArray(), rvec, tvec, false, cv::SOLVEPNP_IPPE))
            return std::nullopt;
        for (int pass = 0; pass < 2; ++pass) {
            std::vector<cv::Point2f> projected;
            cv::projectPoints(mod, rvec, tvec, kMat, cv::noArray(), projected);
            if (!KeepAgreeing(img, mod, projected,
                              pass ? settings_.refinePixels : settings_.ransacPixels,
                              settings_.minInliers))
                return std::nullopt;
            cv::solvePnPRefineLM(mod, img, kMat, cv::noArray(), rvec, tvec);
        }
        d.pose = PoseFromVectors(rvec, tvec);
        d.planar = true;
        d.homography = HomographyOfPose(d.pose, k);
        d.corners = ProjectCorners(g, d.pose, k);
    } else {
        const cv::Mat kMat(k.Matrix());
        cv::Mat rvec, tvec;
        std::vector<int> inliers;
        if (!cv::solvePnPRansac(mod, img, kMat, cv::noArray(), rvec, tvec, false, 300,
                                float(settings_.ransacPixels), 0.995, inliers))
            return std::nullopt;
        std::vector<cv::Point2f> i2;
        std::vector<cv::Point3f> m2;
        for (int i : inliers) {
            i2.push_back(img[i]);
            m2.push_back(mod[i]);
        }
        img.swap(i2);
        mod.swap(m2);
        if (int(img.size()) < settings_.minInliers) return std::nullopt;
        // Refinement: keep the points that agree with the pose, then least squares on them.
        for (int pass = 0; pass < 2; ++pass) {
            std::vector<cv::Point2f> projected;
            cv::projectPoints(mod, rvec, tvec, kMat, cv::noArray(), projected);
            if (!KeepAgreeing(img, mod, projected, settings_.ransacPixels, settings_.minInliers))
                return std::nullopt;
            cv::solvePnPRefineLM(mod, img, kMat, cv::noArray(), rvec, tvec);
        }
        d.pose = PoseFromVectors(rvec, tvec);
        d.corners = ProjectCorners(g, d.pose, k);
    }
    d.inliers = int(img.size());
    // Sanity: in front of the camera, facing it, a convex outline of some size, inliers spread
    // over a fair part of the label (a cluster in one corner fits anything).
    const cv::Vec3d normal = d.pose.rotation * g.ModelNormal(0.5, 0.5);
    const cv::Vec3d& tr = d.pose.translation;
    if (tr[2] <= 0 || -normal.dot(tr) / cv::norm(tr) < 0.15) return std::nullopt;
    if (!PlausibleOutline(d.corners, settings_.minAreaFraction * k.width * k.height))
        return std::nullopt;
    cv::Rect2f spread = cv::boundingRect(img);
    const cv::Rect2f outline =
        cv::boundingRect(std::vector<cv::Point2f>(d.corners.begin(), d.corners.end()));
    if (spread.area() < 0.04 * outline.area()) return std::nullopt;
    if (!grey.empty()) {
        const double agreement =
            Agreement(grey, k, target, d.pose, d.planar ? &d.homography : nullptr, &mod);
        if (agreement < settings_.minAgreement) return std::nullopt;
    }
    d.imagePoints = std::move(img);
    d.modelPoints = std::move(mod);
    return d;
}

std::vector<Detection> Detector::Detect(const cv::Mat& grey, const Intrinsics& k,
                                        const std::vector<bool>& skip, const cv::Mat& mask,
                                        cv::Rect region, cv::Vec2d stretch) const {
    engine::profile::Zone zone("detection", "tracker");
    std::vector<Detection> found;
    if (allDescriptors_.empty() || grey.empty()) return found;
    const cv::Rect whole(0, 0, grey.cols, grey.rows);
    region = region.area() > 0 ? region & whole : whole;
    if (region.width < 32 || region.height < 32) return found;
    // The share of the frame searched, for as many features per pixel as over a whole frame.
    const double share = double(mask.empty() ? region.area() : cv::countNonZero(mask(region))) /
                         double(whole.area());
    const double scale =
        std::min(1.0, double(settings_.detectLongSide) / std::max(grey.cols, grey.rows));
    cv::Mat small = grey(region), smallMask = mask.empty() ? mask : mask(region);
    if (scale < 1) {
        cv::resize(grey(region), small, cv::Size(), scale, scale, cv::INTER_AREA);
        if (!mask.empty())
            cv::resize(mask(region), smallMask, small.size(), 0, 0, cv::INTER_NEAREST);
    }
    const double sx = scale * stretch[0], sy = scale * stretch[1];
    if (stretch != cv::Vec2d(1, 1)) {
        cv::Mat wide, wideMask;
        cv::resize(small, wide, cv::Size(), stretch[0], stretch[1], cv::INTER_LINEAR);
        if (!smallMask.empty())
            cv::resize(smallMask, wideMask, wide.size(), 0, 0, cv::INTER_NEAREST);
        small = wide;
        smallMask = wideMask;
    }
    const double frameArea = double(whole.area()) * sx * sy;
    const int features = int(std::lround(settings_.maxFrameFeatures * share *
                                         std::min(1.0, frameArea / (640.0 * 480.0))));
    FeatureSet f = ExtractFeatures(small, std::max(300, features), smallMask);
    if (f.descriptors.empty()) return found;

    const auto matches = MatchNearest(f.descriptors, allDescriptors_, rowTarget_);

    // Distance to the nearest row of the best row's target at another place of the label.
    const auto SecondPlace = [&](const NearestMatch& m, int t) {
        const auto& uv = targets_[t]->features.uv;
        const cv::Point2f best = uv[rowFeature_[m.train]];
        for (int j = 0; j < NearestMatch::kNext; ++j) {
            const int r = m.nextRows[j];
            if (r < 0) break;
            if (rowTarget_[r] != t) continue;  // the other-label test covers it
            if (cv::norm(uv[rowFeature_[r]] - best) > kSamePlace) return m.nextDistances[j];
        }
        return m.nextDistances[NearestMatch::kNext - 1];  // all near ones are the same place
    };
    std::vector<std::vector<cv::Point2f>> image(targets_.size());
    std::vector<std::vector<cv::Point3f>> model(targets_.size());
    for (int q = 0; q < int(matches.size()); ++q) {
        const auto& m = matches[q];
        if (m.train < 0 || m.distance > kMaxDistance) continue;
        const int t = rowTarget_[m.train];
        if (!skip.empty() && skip[t]) continue;
        // Ratio against the nearest feature of any other label: features two labels share
        // (lettering, ornaments) are left out, and so is a label mistaken for another. And
        // against the nearest feature of another place on the same label: a repeated texture
        // says nothing about where it is (the target's other views of the same place do not count).
        if (m.distance >= settings_.ratio * std::min(m.otherDistance, SecondPlace(m, t))) continue;
        const auto& uv = targets_[t]->features.uv[rowFeature_[m.train]];
        const auto p = targets_[t]->geometry.ModelPoint(uv.x, uv.y);
        const auto& kp = f.keypoints[q].pt;
        image[t].emplace_back(float(kp.x / sx + region.x), float(kp.y / sy + region.y));
        model[t].emplace_back(float(p.x), float(p.y), float(p.z));
    }
    for (int t = 0; t < int(targets_.size()); ++t) {
        if (auto d = Fit(t, image[t], model[t], k, grey)) found.push_back(std::move(*d));
    }
    // Two targets claiming the same place: the one with more support wins.
    std::sort(found.begin(), found.end(),
              [](const Detection& a, const Detection& b) { return a.inliers > b.inliers; });
    std::vector<Detection> kept;
    for (auto& d : found) {
        const auto outline = [](const Corners& c) {
            return std::vector<cv::Point2f>(c.begin(), c.end());
        };
        bool clash = false;
        for (const auto& other : kept) {
            std::vector<cv::Point2f> overlap;
            const float area =
                cv::intersectConvexConvex(outline(d.corners), outline(other.corners), overlap);
            if (area > 0.25 * cv::contourArea(outline(d.corners))) clash = true;
        }
        if (!clash) kept.push_back(std::move(d));
    }
    return kept;
}

std::optional<Detection> Detector::DetectIn(const cv::Mat& grey, const Intrinsics& k, int target,
                                            cv::Rect region) const {
    engine::profile::Zone zone("detection", "tracker");
    if (target < 0 || target >= int(targets_.size())) return std::nullopt;
    region &= cv::Rect(0, 0, grey.cols, grey.rows);
    if (region.width < 32 || region.height < 32) return std::nullopt;
    const double scale =
        std::min(1.0, double(settings_.detectLongSide) / std::max(grey.cols, grey.rows));
    cv::Mat crop = grey(region), small = crop;
    if (scale < 1) cv::resize(crop, small, cv::Size(), scale, scale, cv::INTER_AREA);
    const double share = double(region.area()) / (double(grey.cols) * grey.rows);
    const int features =
        std::max(300, int(settings_.maxFrameFeatures * std::min(1.0, share * 1.5)));
    FeatureSet f = ExtractFeatures(small, features);
    const auto& desc = targets_[target]->features.descriptors;
    if (f.descriptors.empty() || desc.empty()) return std::nullopt;
    const auto matches = MatchNearest(f.descriptors, desc, std::vector<int>(desc.rows, 0));
    std::vector<cv::Point2f> image;
    std::vector<cv::Point3f> model;
    for (int q = 0; q < int(matches.size()); ++q) {
        const auto& m = matches[q];
        if (m.train < 0 || m.distance > kRegionDistance) continue;
        const auto& uv = targets_[target]->features.uv[m.train];
        const auto p = targets_[target]->geometry.ModelPoint(uv.x, uv.y);
        const auto& kp = f.keypoints[q].pt;
        image.emplace_back(float(kp.x / scale + region.x), float(kp.y / scale + region.y));
        model.emplace_back(float(p.x), float(p.y), float(p.z));
    }
    return Fit(target, image, model, k, grey);
}

}  // namespace platform::ar
