/*
 * Renders camera sequences whose label poses are known exactly. A named script turns a frame index
 * into a Shot per label; the renderer turns each Shot into a pose, warps the label image over a
 * procedural background, adds cover, blur, light and noise, and returns the picture with its
 * truth. SyntheticSource plays such a script as a camera and takes over labels offered from
 * outside at the start of its next Read. The held-bottle controls are global state under their own
 * mutex, which the "hold" script reads anew for every shot.
 */
#include "platform/ar/vision/synthetic.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <mutex>
#include <opencv2/imgproc.hpp>

#include "platform/ar/vision/image_file.h"
#include "platform/ar/vision/target_geometry.h"

namespace platform::ar {
namespace {

constexpr double kDeg = CV_PI / 180.0;
constexpr int kBandStrips = 48;

// Smooth deterministic noise in [-1, 1] for frame i, channel c.
double Wobble(int i, int c) {
    // The two amplitudes add up to 1, which keeps the sum in range. The channel only shifts the
    // phases, so that position, roll and yaw do not move in step.
    return std::sin(i * 0.9 + c * 1.7) * 0.6 + std::sin(i * 2.3 + c * 0.4) * 0.4;
}

double Clamp01(double t) {
    return std::clamp(t, 0.0, 1.0);
}

using ShotFn = std::function<Shot(double t, int i, int which)>;

// `fn` gets t running from 0 at the first frame to 1 at the last, the frame index, and which label
// is asked for.
struct ScriptDef {
    int frames;
    int labels;
    ShotFn fn;
};

const std::map<std::string, ScriptDef>& Defs() {
    // Built on the first call and shared from then on; the language makes this initialisation
    // happen once even when threads race for it.
    static const std::map<std::string, ScriptDef> defs{
        {"approach",
         {60, 1,
          [](double t, int i, int) {
              Shot s;
              // Grows by the same factor each frame, from 0.08 to 0.9 of the picture; halfway it
              // is sqrt(0.08 * 0.9), about 0.27.
              s.coverage = 0.08 * std::pow(0.9 / 0.08, t);
              s.yaw = 10 * std::sin(i * 0.1);
              s.cy = 0.5 + 0.05 * std::sin(i * 0.07);
              return s;
          }}},
        {"turn",
         {60, 1,
          [](double t, int, int) {
              Shot s;
              s.coverage = 0.35;
              // Reaches 60 degrees at a quarter of the sequence, faces front at half, and is at
              // -60 at three quarters.
              s.yaw = 60 * std::sin(2 * CV_PI * t);
              return s;
          }}},
        {"tilt",
         {60, 1,
          [](double t, int, int) {
              Shot s;
              s.coverage = 0.35;
              s.pitch = 60 * std::sin(2 * CV_PI * t);
              return s;
          }}},
        {"shake",
         {60, 1,
          [](double, int i, int) {
              Shot s;
              s.coverage = 0.4;
              s.cx = 0.5 + 0.04 * Wobble(i, 0);
              s.cy = 0.5 + 0.04 * Wobble(i, 1);
              s.roll = 8 * Wobble(i, 2);
              s.yaw = 12 * Wobble(i, 3);
              // The blur is a length in pixels, so the sign of the noise is dropped.
              s.blur = 3 * std::abs(Wobble(i, 4));
              return s;
          }}},
        {"blur",
         {60, 1,
          [](double t, int i, int) {
              Shot s;
              s.coverage = 0.4;
              s.blur = 10 * std::sin(CV_PI * t);
              s.cx = 0.5 + 0.03 * std::sin(i * 0.3);
              return s;
          }}},
        {"light",
         {60, 1,
          [](double t, int i, int) {
              Shot s;
              s.coverage = 0.4;
              // Darkens to 0.35 at t = 0.25, is back at 1 at t = 0.5 and brightens to 1.5 at t =
              // 0.75. Both halves meet at 1, so there is no jump.
              s.gain = t < 0.5 ? 1 - 0.65 * std::sin(2 * CV_PI * t)
                               : 1 + 0.5 * std::sin(2 * CV_PI * (t - 0.5));
              s.offset = 15 * std::sin(4 * CV_PI * t);
              s.gradient = 0.4 * std::sin(2 * CV_PI * t);
              s.yaw = 8 * std::sin(i * 0.1);
              return s;
          }}},
        {"cover",
         {60, 1,
          [](double t, int i, int) {
              Shot s;
              s.coverage = 0.4;
              // The cover slides in until t = 0.4 and then stays at 0.3 of the label's width.
              s.cover = 0.3 * Clamp01(2.5 * t);
              s.yaw = 10 * std::sin(i * 0.08);
              return s;
          }}},
        {"leave",
         {80, 1,
          [](double t, int, int) {
              Shot s;
              s.coverage = 0.3;
              // Slides out to the right until cx = 2, stays hidden for a fifth of the sequence,
              // and returns the same way. From t = 0.8 on cx keeps the Shot's default.
              if (t < 0.3)
                  s.cx = 0.5 + 1.5 * (t / 0.3);
              else if (t < 0.5)
                  s.visible = false;
              else if (t < 0.8)
                  s.cx = 2.0 - 1.5 * ((t - 0.5) / 0.3);
              return s;
          }}},
        {"empty",
         {30, 1,
          [](double, int, int) {
              Shot s;
              s.visible = false;
              return s;
          }}},
        // Endless: the pose comes from the held-bottle controls, with a slight hand tremor.
        {"hold",
         {1 << 30, 2,
          [](double, int i, int which) {
              const HeldBottle held = GetHeldBottle();
              Shot s;
              // The integer division holds each tremor value for four frames, which slows the
              // wobble down.
              s.yaw = held.yaw + 2 * Wobble(i / 4, 0);
              s.cx = 0.5 + 0.01 * Wobble(i / 4, 1);
              if (which == 0) {
                  // Coverage is an area, so it goes with the square of the nearness: twice as near
                  // gives four times the area.
                  s.coverage = 0.22 * held.nearness * held.nearness;
                  s.cy = 0.62;
              } else {
                  s.coverage = 0.035 * held.nearness * held.nearness;
                  s.cy = 0.14;
              }
              return s;
          }}},
        {"pair",
         {40, 2,
          [](double t, int i, int which) {
              Shot s;
              s.coverage = 0.16;
              s.cx = which == 0 ? 0.28 : 0.72;
              s.cy = 0.5 + 0.04 * std::sin(i * 0.2 + which);
              // The two labels turn in opposite directions.
              s.yaw = (which ? -15 : 15) * std::sin(2 * CV_PI * t);
              return s;
          }}},
    };
    return defs;
}

// Guards gHeld, which the control functions change while another thread may be rendering.
std::mutex gHeldMutex;
HeldBottle gHeld;

// The names must be keys of Defs(), since MakeScript fetches them with at(), which throws on an
// unknown key. Together these parts last 7 * 60 + 80 = 500 frames.
const char* kTour[] = {"approach", "turn", "tilt", "shake", "blur", "light", "cover", "leave"};

// Procedural surroundings without any label: smooth colour fields, wood-like stripes, shapes.
cv::Mat MakeBackground(cv::Size size, std::uint32_t seed) {
    // A fixed seed gives the same background on every run. Adding or reordering draws changes
    // everything drawn after them.
    cv::RNG rng(seed);
    // Cubic enlargement of 6 x 8 random colours gives the smooth colour fields.
    cv::Mat small(6, 8, CV_8UC3);
    rng.fill(small, cv::RNG::UNIFORM, 40, 200);
    cv::Mat bg;
    cv::resize(small, bg, size, 0, 0, cv::INTER_CUBIC);
    for (int i = 0; i < 60; ++i) {
        const cv::Scalar c(rng.uniform(20, 230), rng.uniform(20, 230), rng.uniform(20, 230));
        const cv::Point p(rng.uniform(0, size.width), rng.uniform(0, size.height));
        switch (i % 4) {
            case 0:
                // A thickness of -1 fills the shape instead of outlining it.
                cv::circle(bg, p, rng.uniform(5, 60), c, rng.uniform(-1, 4), cv::LINE_AA);
                break;
            case 1:
                cv::rectangle(bg, cv::Rect(p, cv::Size(rng.uniform(10, 140), rng.uniform(10, 100))),
                              c, rng.uniform(-1, 4));
                break;
            case 2:
                cv::line(bg, p, {rng.uniform(0, size.width), rng.uniform(0, size.height)}, c,
                         rng.uniform(1, 5), cv::LINE_AA);
                break;
            default:
                cv::ellipse(bg, p, {rng.uniform(10, 90), rng.uniform(5, 40)}, rng.uniform(0, 180),
                            0, 360, c, -1, cv::LINE_AA);
        }
    }
    cv::Mat grain(size, CV_8UC3);
    rng.fill(grain, cv::RNG::NORMAL, 0, 14);
    // The much larger vertical sigma stretches the grain into upright streaks.
    cv::GaussianBlur(grain, grain, cv::Size(0, 0), 1.2, 6.0);
    cv::add(bg, grain, bg);
    return bg;
}

cv::Matx33d Rotation(double yaw, double pitch, double roll) {
    const double cy = std::cos(yaw * kDeg), sy = std::sin(yaw * kDeg);
    const double cp = std::cos(pitch * kDeg), sp = std::sin(pitch * kDeg);
    const double cr = std::cos(roll * kDeg), sr = std::sin(roll * kDeg);
    const cv::Matx33d ry(cy, 0, sy, 0, 1, 0, -sy, 0, cy);
    const cv::Matx33d rx(1, 0, 0, 0, cp, -sp, 0, sp, cp);
    const cv::Matx33d rz(cr, -sr, 0, sr, cr, 0, 0, 0, 1);
    // Read from the right: a point is rolled in the label's plane first, then pitched, then yawed.
    // Another order gives other poses for the same Shot.
    return ry * rx * rz;
}

cv::Vec3d ToCamera(const CvPose& pose, const cv::Point3d& p) {
    return pose.rotation * cv::Vec3d(p.x, p.y, p.z) + pose.translation;
}

cv::Point2f Project(const Intrinsics& k, const cv::Vec3d& c) {
    // Keeps the division finite. A point behind the camera still gets a meaningless position, so
    // callers that depend on it test the depth themselves.
    const double z = std::max(c[2], 1e-6);
    return {float(k.fx * c[0] / z + k.cx), float(k.fy * c[1] / z + k.cy)};
}

// Pixels of the frame inside the label's outline (its edges sampled, so a bottle band's bulge
// counts too).
double VisibleArea(const TargetGeometry& g, const CvPose& pose, const Intrinsics& k,
                   cv::Size size) {
    constexpr int kSamples = 16;
    std::vector<cv::Point3d> edge;
    // The top edge runs left to right and the bottom edge back, so the points form one closed
    // outline without a crossing.
    for (int i = 0; i <= kSamples; ++i) edge.push_back(g.ModelPoint(double(i) / kSamples, 0));
    for (int i = kSamples; i >= 0; --i) edge.push_back(g.ModelPoint(double(i) / kSamples, 1));
    std::vector<cv::Point> outline;
    for (const auto& p : edge) {
        const auto c = ToCamera(pose, p);
        // A point at or behind the camera has no usable projection, so the whole label then counts
        // as not visible.
        if (c[2] <= 1e-4) return 0;
        const auto q = Project(k, c);
        // Limits the coordinates before rounding, because points close to the camera project far
        // beyond what an int pixel position can hold.
        outline.emplace_back(cvRound(std::clamp(q.x, -1e5f, 1e5f)),
                             cvRound(std::clamp(q.y, -1e5f, 1e5f)));
    }
    cv::Mat mask = cv::Mat::zeros(size, CV_8U);
    // The polygon is clipped to the mask, so only pixels inside the frame are counted.
    cv::fillPoly(mask, std::vector<std::vector<cv::Point>>{outline}, cv::Scalar(255));
    return cv::countNonZero(mask);
}

}  // namespace

std::vector<std::string> ScriptNames() {
    std::vector<std::string> names;
    for (const auto& [name, def] : Defs()) names.push_back(name);
    // The tour is put together in MakeScript and has no entry of its own in Defs().
    names.emplace_back("tour");
    return names;
}

// Looks up or assembles the script for a name. `out` is written only on success, and the script
// keeps the full name, including a "bottle-" prefix.
bool MakeScript(const std::string& fullName, SyntheticScript& out, std::string& error) {
    std::string name = fullName;
    SyntheticScript script;
    script.name = fullName;
    // With position 0, rfind tests the beginning of the string alone; 7 is the length of the
    // prefix.
    if (name.rfind("bottle-", 0) == 0) {
        script.bottle = true;
        name = name.substr(7);
    }
    if (name == "tour") {
        std::vector<std::pair<int, ShotFn>> parts;
        for (const char* part : kTour) {
            const auto& def = Defs().at(part);
            parts.emplace_back(def.frames, def.fn);
            script.frames += def.frames;
        }
        // The parts are captured by value because the script outlives this call.
        script.shot = [parts](int index, int which) {
            for (const auto& [frames, fn] : parts) {
                // Each part sees its own index and t, as if played alone: index 130 is past
                // approach (60) and turn (60), so it is frame 10 of tilt with t = 10 / 59.
                if (index < frames) return fn(double(index) / (frames - 1), index, which);
                index -= frames;
            }
            Shot s;
            s.visible = false;
            return s;
        };
    } else {
        const auto it = Defs().find(name);
        if (it == Defs().end()) {
            error = "unknown synthetic sequence '" + fullName + "'";
            return false;
        }
        const ScriptDef def = it->second;
        script.frames = def.frames;
        script.labels = def.labels;
        // Only the held bottle keeps exchanging its labels while it runs; SyntheticSource::Read
        // and Choose branch on this.
        script.followsOffers = name == "hold";
        script.shot = [def](int index, int which) {
            // Dividing by frames - 1 makes t exactly 1 on the last frame, which needs scripts of
            // more than one frame.
            return def.fn(double(index) / (def.frames - 1), index, which);
        };
    }
    out = std::move(script);
    return true;
}

HeldBottle GetHeldBottle() {
    std::lock_guard lock(gHeldMutex);
    return gHeld;
}

void TurnHeldBottle(double degrees) {
    std::lock_guard lock(gHeldMutex);
    // Stops at 75 degrees either way, before the label is seen edge on.
    gHeld.yaw = std::clamp(gHeld.yaw + degrees, -75.0, 75.0);
}

void MoveHeldBottle(double factor) {
    std::lock_guard lock(gHeldMutex);
    // The factor multiplies, so 1.1 followed by 1 / 1.1 returns to the same nearness unless a
    // limit was hit in between.
    gHeld.nearness = std::clamp(gHeld.nearness * factor, 0.3, 2.5);
}

void ResetHeldBottle() {
    std::lock_guard lock(gHeldMutex);
    gHeld = HeldBottle{};
}

TargetGeometry BottleGeometry(double width, double aspect) {
    // Arc length is radius times angle: a label 0.1 wide gives a radius of 0.05 and reaches 1
    // radian to each side of the front.
    const double radius = width / 2.0;  // the label wraps 2 radians of the bottle
    return TargetGeometry::Band(width, width * aspect, radius, radius);
}

SyntheticRenderer::SyntheticRenderer(SyntheticScript script, std::vector<LabelArt> labels,
                                     cv::Size size, std::uint32_t seed)
    : script_(std::move(script)), labels_(std::move(labels)), size_(size), seed_(seed) {
    // The same 60 degrees as in SyntheticSource::intrinsics(); the two must change together.
    k_ = Intrinsics::FromFieldOfView(size.width, size.height, 60.0);
    // Half as large again in both directions, which leaves Render room to pan: 960 x 720 for a 640
    // x 480 frame.
    background_ = MakeBackground(cv::Size(size.width * 3 / 2, size.height * 3 / 2), seed);
    for (auto& label : labels_) {
        std::vector<cv::Mat> levels{label.image};
        // Halves the image, smoothed by pyrDown, until it is at most 40 pixels wide: 640, 320,
        // 160, 80, 40. Drawing a small label from a small level avoids flicker from skipped
        // pixels.
        while (levels.back().cols > 40) {
            cv::Mat half;
            cv::pyrDown(levels.back(), half);
            levels.push_back(half);
        }
        // mips_ runs parallel to labels_, and DrawLabel relies on equal indexes.
        mips_.push_back(std::move(levels));
    }
}

CvPose SyntheticRenderer::PoseOf(const Shot& shot, const TargetGeometry& g) const {
    // Solves (fx * width / z) * (fy * height / z) = coverage * frame area for z. With fx = fy =
    // 500, a 0.1 x 0.1 label and coverage 0.2 of 640 x 480, z is about 0.2. Coverage must be above
    // zero.
    const double z =
        std::sqrt(k_.fx * k_.fy * g.width * g.height / (shot.coverage * k_.width * k_.height));
    // The inverse of Project: the camera point at depth z that lands on (cx, cy), both given as
    // shares of the frame.
    const cv::Vec3d pivotCamera((shot.cx * k_.width - k_.cx) * z / k_.fx,
                                (shot.cy * k_.height - k_.cy) * z / k_.fy, z);
    // A bottle turns about its axis, a flat label about its centre.
    const cv::Vec3d pivotModel(0, 0, g.band ? 0.5 * (g.topRadius + g.bottomRadius) : 0.0);
    CvPose pose;
    pose.rotation = Rotation(shot.yaw, shot.pitch, shot.roll);
    // Chosen so that rotation * pivot + translation stays at pivotCamera + pivotModel whatever the
    // angles are. The pivot therefore keeps its place, and without rotation the translation is
    // just pivotCamera.
    pose.translation = pivotCamera + pivotModel - pose.rotation * pivotModel;
    return pose;
}

void SyntheticRenderer::DrawLabel(cv::Mat& canvas, const LabelArt& label,
                                  const CvPose& pose) const {
    const auto& g = label.geometry;
    // The index comes from the address, so `label` must be an element of labels_ itself; a copy
    // would give a wrong index.
    const auto& levels = mips_[&label - labels_.data()];
    const double projectedWidth = k_.fx * g.width / std::max(pose.translation[2], 1e-6);
    // Takes the smallest level still at least as wide as the label on screen: for 200 pixels and
    // levels of 640, 320 and 160 that is 320. A label wider than the full image uses level 0.
    std::size_t level = 0;
    while (level + 1 < levels.size() && levels[level + 1].cols >= projectedWidth) ++level;
    const cv::Mat& img = levels[level];
    const double mw = img.cols, mh = img.rows;
    const cv::Rect frame(0, 0, canvas.cols, canvas.rows);

    if (g.band) {
        // Glass behind the label: the bottle's outline seen from the camera.
        const cv::Matx33d rt = pose.rotation.t();
        // The camera's position in model coordinates, from solving rotation * p + translation = 0.
        const cv::Vec3d cam = -(rt * pose.translation);
        const double rMid = 0.5 * (g.topRadius + g.bottomRadius);
        // Direction from the bottle's axis to the camera, height left out. The perpendicular to it
        // points to the two sides of the outline.
        cv::Vec2d d(cam[0], cam[2] - rMid);
        d /= std::max(cv::norm(d), 1e-9);
        const cv::Vec2d perp(d[1], -d[0]);
        std::vector<cv::Point> glass;
        // The corners go round the outline in order, as a convex fill needs. The label covers 0 to
        // 1 in v, so the glass reaches 0.9 heights above it and 0.6 below.
        for (const auto& [side, v] :
             std::vector<std::pair<double, double>>{{1, -0.9}, {-1, -0.9}, {-1, 1.6}, {1, 1.6}}) {
            const double r = g.topRadius;
            const cv::Point3d p(side * r * perp[0], (v - 0.5) * g.height,
                                rMid + side * r * perp[1]);
            const auto q = Project(k_, ToCamera(pose, p));
            glass.emplace_back(cvRound(q.x), cvRound(q.y));
        }
        cv::fillConvexPoly(canvas, glass, cv::Scalar(40, 70, 30), cv::LINE_AA);
    }

    // One homography is exact for a flat label. A curved one is approximated by narrow flat
    // strips, each with a homography of its own.
    const int strips = g.band ? kBandStrips : 1;
    for (int j = 0; j < strips; ++j) {
        const double u0 = double(j) / strips, u1 = double(j + 1) / strips;
        if (g.band) {
            const cv::Vec3d n = pose.rotation * g.ModelNormal(0.5 * (u0 + u1), 0.5);
            const auto mid = ToCamera(pose, g.ModelPoint(0.5 * (u0 + u1), 0.5));
            // The strip is seen from behind when its normal points along the line of sight rather
            // than against it.
            if (n.dot(mid) >= 0) continue;  // faces away from the camera
        }
        const cv::Point2d uv[4] = {{u0, 0}, {u1, 0}, {u1, 1}, {u0, 1}};
        cv::Point2f src[4], dst[4];
        bool behind = false;
        for (int c = 0; c < 4; ++c) {
            // Pixel centres lie at whole numbers, so the image's outer edge is at -0.5 and not at
            // 0.
            src[c] = {float(uv[c].x * mw - 0.5), float(uv[c].y * mh - 0.5)};
            const auto cp = ToCamera(pose, g.ModelPoint(uv[c].x, uv[c].y));
            if (cp[2] <= 1e-4) behind = true;
            dst[c] = Project(k_, cp);
        }
        if (behind) continue;
        const cv::Mat h = cv::getPerspectiveTransform(src, dst);
        cv::Rect roi = cv::boundingRect(std::vector<cv::Point2f>(dst, dst + 4));
        // Two pixels of margin leave room for the smoothed border, and the cut with the frame
        // keeps the canvas access below in range.
        roi = cv::Rect(roi.x - 2, roi.y - 2, roi.width + 4, roi.height + 4) & frame;
        if (roi.empty()) continue;
        // Moves the homography's output so that the corner of the region becomes the patch's
        // origin.
        const cv::Mat shift = (cv::Mat_<double>(3, 3) << 1, 0, -roi.x, 0, 1, -roi.y, 0, 0, 1);
        // Starts from the pixels already there, because BORDER_TRANSPARENT leaves those outside
        // the label untouched.
        cv::Mat patch = canvas(roi).clone();
        cv::warpPerspective(img, patch, shift * h, roi.size(), cv::INTER_LINEAR,
                            cv::BORDER_TRANSPARENT);
        if (strips == 1) {
            patch.copyTo(canvas(roi));
            continue;
        }
        // A strip's homography would spread the whole label image over the patch, so only the
        // strip's own quad may be copied back.
        cv::Mat mask = cv::Mat::zeros(roi.size(), CV_8U);
        std::vector<cv::Point> quad;
        for (const auto& p : dst) quad.emplace_back(cvRound(p.x - roi.x), cvRound(p.y - roi.y));
        cv::fillConvexPoly(mask, quad, cv::Scalar(255));
        // The thick outline lets neighbouring strips overlap slightly, which closes the seams that
        // rounding would leave.
        cv::polylines(mask, std::vector<std::vector<cv::Point>>{quad}, true, cv::Scalar(255), 2);
        patch.copyTo(canvas(roi), mask);
    }
}

// Draws frame `index` without changing the renderer, so frames can be asked for in any order. The
// steps follow a camera: scene, labels, cover, then blur, light and noise over the whole picture.
Frame SyntheticRenderer::Render(int index) const {
    Frame frame;
    frame.index = index;
    frame.timeSeconds = index / 30.0;
    FrameTruth truth;
    // With fewer labels than the script shows, the rest are left out; with none, only the
    // surroundings appear.
    const int count = std::min<int>(script_.labels, int(labels_.size()));
    std::vector<Shot> shots;
    for (int w = 0; w < count; ++w) shots.push_back(script_.shot(index, w));

    // The surroundings pan with the camera's movement relative to the first label.
    const Shot& lead = shots.empty() ? Shot{} : shots[0];
    // Starts in the middle of the spare width and pans by a fraction of the label's movement. At
    // 640 wide that is 160; a label at cx = 1 without yaw gives 160 - 38 = 122. The clamp keeps
    // the cut-out inside the background.
    const int ox = std::clamp(
        int((0.5 - std::clamp(lead.cx, -1.0, 2.0)) * size_.width * 0.12 + lead.yaw * 1.2) +
            size_.width / 4,
        0, background_.cols - size_.width);
    const int oy =
        std::clamp(int((0.5 - lead.cy) * size_.height * 0.12 + lead.pitch * 1.2) + size_.height / 4,
                   0, background_.rows - size_.height);
    cv::Mat canvas = background_(cv::Rect(ox, oy, size_.width, size_.height)).clone();

    for (int w = 0; w < count; ++w) {
        const Shot& s = shots[w];
        const auto& label = labels_[w];
        TruthTarget t;
        t.name = label.name;
        // Pose and corners are recorded for hidden labels too; coverage and the view flags are
        // filled in only when the label is drawn.
        t.pose = PoseOf(s, label.geometry);
        t.corners = ProjectCorners(label.geometry, t.pose, k_);
        if (s.visible) {
            DrawLabel(canvas, label, t.pose);
            const double visible = VisibleArea(label.geometry, t.pose, k_, size_);
            t.coverage = visible / (double(size_.width) * size_.height);
            t.inView = visible > 0;
            // Tests the corners alone, not the bulge of a band between them.
            t.fullyInView =
                std::all_of(t.corners.begin(), t.corners.end(), [&](const cv::Point2f& p) {
                    return p.x >= 0 && p.y >= 0 && p.x < size_.width && p.y < size_.height;
                });
            if (s.cover > 0) {
                // A hand-coloured cover over the label's left part, reaching beyond its edge.
                const auto& g = label.geometry;
                std::vector<cv::Point> poly;
                for (const cv::Point2d uv : {cv::Point2d(-0.3, -0.1), cv::Point2d(s.cover, -0.1),
                                             cv::Point2d(s.cover, 1.1), cv::Point2d(-0.3, 1.1)}) {
                    // On a band u is held at 0 or more, so the cover ends at the label's left edge
                    // there instead of following the surface round the bottle.
                    const auto q = Project(
                        k_, ToCamera(t.pose, g.band ? g.ModelPoint(std::max(uv.x, 0.0), uv.y)
                                                    : g.ModelPoint(uv.x, uv.y)));
                    poly.emplace_back(cvRound(q.x), cvRound(q.y));
                }
                cv::fillConvexPoly(canvas, poly, cv::Scalar(120, 150, 205), cv::LINE_AA);
                // Takes off the covered share of the label's width, an estimate rather than a
                // pixel count.
                t.coverage *= 1 - s.cover;
            }
        }
        truth.targets.push_back(std::move(t));
    }
    if (lead.blur > 0.5) {
        // A horizontal box filter. The weights add up to 1, so the blur does not change the
        // brightness; a length of 1 changes nothing.
        const int length = std::max(1, int(std::lround(lead.blur)));
        cv::Mat kernel = cv::Mat::zeros(1, length, CV_32F);
        kernel.setTo(1.0f / length);
        cv::filter2D(canvas, canvas, -1, kernel);
    }
    if (lead.gain != 1 || lead.offset != 0 || lead.gradient != 0) {
        cv::Mat f;
        canvas.convertTo(f, CV_32FC3);
        // One gain per column: with gain 1 and gradient 0.4 it rises from 0.8 at the left to
        // almost 1.2 at the right.
        cv::Mat ramp(1, size_.width, CV_32F);
        for (int x = 0; x < size_.width; ++x)
            ramp.at<float>(x) =
                float(lead.gain * (1 + lead.gradient * (double(x) / size_.width - 0.5)));
        cv::Mat gainMap;
        cv::repeat(ramp, size_.height, 1, gainMap);
        cv::Mat channels[3];
        // Split because the gain map has a single channel, and a plain number added to a matrix of
        // several channels would reach only the first.
        cv::split(f, channels);
        for (auto& c : channels) c = c.mul(gainMap) + lead.offset;
        cv::merge(channels, 3, f);
        f.convertTo(canvas, CV_8UC3);
    }
    // Seeded by renderer and frame, so a frame has the same noise each time it is rendered while
    // its neighbours get different noise.
    cv::RNG rng(seed_ * 7919u + std::uint32_t(index));
    // Signed values let the noise darken as well as brighten; the sum is then saturated to 8 bits.
    cv::Mat noise(canvas.size(), CV_16SC3);
    rng.fill(noise, cv::RNG::NORMAL, 0, 2.5);
    cv::Mat noisy;
    cv::add(canvas, noise, noisy, cv::noArray(), CV_8UC3);
    frame.image = noisy;
    frame.truth = std::move(truth);
    return frame;
}

namespace {

// Plays a script frame by frame. OfferLabels may be called while Read runs: it only parks the
// labels, and Read alone exchanges the renderer once the source is open.
class SyntheticSource : public CameraSource {
  public:
    SyntheticSource(SyntheticScript script, std::vector<std::string> wanted,
                    std::vector<LabelArt> labels, cv::Size size)
        : script_(std::move(script)),
          wanted_(std::move(wanted)),
          labels_(std::move(labels)),
          size_(size) {
        description_ = "synthetic:" + script_.name;
    }
    bool Open(std::string& error) override {
        // An empty label list passes as well and gives a renderer that shows the surroundings.
        if (!Prepare(labels_, error)) return false;
        next_ = 0;
        return true;
    }
    void OfferLabels(const std::vector<LabelArt>& labels) override {
        std::lock_guard lock(offerMutex_);
        offered_ = labels;
        hasOffer_ = true;
    }
    bool Read(Frame& frame) override {
        {
            std::lock_guard lock(offerMutex_);
            if (hasOffer_ && script_.followsOffers) {
                // The held bottle keeps its time line and shows each wanted label once loaded.
                std::vector<LabelArt> chosen = Choose(offered_);
                std::string error;
                // Rebuilt only when the set of names changes, since a new renderer draws its
                // background and image levels again. next_ stays as it is.
                if (!chosen.empty() && !SameNames(chosen, labels_)) Prepare(chosen, error);
            } else if (hasOffer_ && labels_.empty()) {
                // Other scripts take an offer only while they have no labels; after that their
                // labels stay fixed.
                std::vector<LabelArt> chosen = Choose(offered_);
                std::string error;
                if (!chosen.empty() && Prepare(chosen, error))
                    next_ = 0;  // the sequence starts now
            }
            hasOffer_ = false;
        }
        // Returning false after the last frame is what makes the session mark its snapshot as
        // ended.
        if (!renderer_ || next_ >= renderer_->frameCount()) return false;
        frame = renderer_->Render(next_++);
        return true;
    }
    // The renderer's own lens, known exactly.
    Intrinsics intrinsics() const override {
        Intrinsics k = Intrinsics::FromFieldOfView(size_.width, size_.height, 60.0);
        k.calibrated = true;
        return k;
    }
    bool SetFocusMode(FocusMode) override { return true; }

    // The labels a script shows: the wanted ones by name, else any up to the script's count.
    std::vector<LabelArt> Choose(const std::vector<LabelArt>& labels) const {
        std::vector<LabelArt> chosen;
        for (const auto& w : wanted_)
            for (const auto& l : labels)
                if (l.name == w) {
                    chosen.push_back(l);
                    break;
                }
        // An ordinary script needs all its wanted labels: with A and B wanted and only A loaded it
        // gets none, while the held bottle shows A and adds B later.
        if (chosen.size() < wanted_.size() && !script_.followsOffers) return {};
        if (!wanted_.empty()) return chosen;  // named labels only: a name no set has shows none
        // Reached only when no names were given: takes labels in their order, skipping repeated
        // names, until the script has enough.
        for (std::size_t i = 0; int(chosen.size()) < script_.labels && i < labels.size(); ++i)
            if (std::none_of(chosen.begin(), chosen.end(),
                             [&](const LabelArt& l) { return l.name == labels[i].name; }))
                chosen.push_back(labels[i]);
        return chosen;
    }

  private:
    static bool SameNames(const std::vector<LabelArt>& a, const std::vector<LabelArt>& b) {
        // Length and order count too, so the same names in another order are a different set.
        return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                          [](const LabelArt& x, const LabelArt& y) { return x.name == y.name; });
    }

    // Works on its own copy and stores it after every image has loaded, so a failure leaves the
    // current labels and renderer running.
    bool Prepare(std::vector<LabelArt> labels, std::string& error) {
        for (auto& l : labels) {
            if (l.image.empty()) l.image = ReadImageFile(l.imagePath);
            if (l.image.empty()) {
                error = "label image '" + l.imagePath + "' of '" + l.name + "' cannot be read";
                return false;
            }
            // Wraps a flat label round a bottle, with the height taken from the image's
            // proportions so that the print is not stretched.
            if (script_.bottle && !l.geometry.band)
                l.geometry = BottleGeometry(l.geometry.width, double(l.image.rows) / l.image.cols);
        }
        labels_ = std::move(labels);
        renderer_ = std::make_unique<SyntheticRenderer>(script_, labels_, size_);
        return true;
    }

    SyntheticScript script_;
    std::vector<std::string> wanted_;
    std::vector<LabelArt> labels_;
    cv::Size size_;
    std::unique_ptr<SyntheticRenderer> renderer_;
    int next_ = 0;
    std::mutex offerMutex_;
    std::vector<LabelArt> offered_;
    bool hasOffer_ = false;
};

}  // namespace

// Parses SCRIPT[/LABEL[+LABEL...]][@WIDTHxHEIGHT]; "pair/a+b@320x240" plays "pair" with labels a
// and b. The size is cut off first, so it has to come last. On failure the result is null and
// `error` says why.
std::unique_ptr<CameraSource> MakeSyntheticSource(const std::string& name,
                                                  const std::vector<LabelArt>& labels,
                                                  std::string& error) {
    std::string rest = name;
    cv::Size size(640, 480);
    if (const auto at = rest.find('@'); at != std::string::npos) {
        int w = 0, h = 0;
        char x = 0;
        const std::string dims = rest.substr(at + 1);
        if (std::sscanf(dims.c_str(), "%d%c%d", &w, &x, &h) != 3 || x != 'x' || w < 64 || h < 64 ||
            w > 4096 || h > 4096) {
            error =
                "bad frame size '" + dims + "' in synthetic:" + name + " (expected WIDTHxHEIGHT)";
            return nullptr;
        }
        size = {w, h};
        rest = rest.substr(0, at);
    }
    std::vector<std::string> wanted;
    if (const auto slash = rest.find('/'); slash != std::string::npos) {
        std::string list = rest.substr(slash + 1);
        rest = rest.substr(0, slash);
        // Splits at each plus sign. The test is <= so that an empty last piece is still added as a
        // name: "a+" gives "a" and "".
        for (std::size_t start = 0; start <= list.size();) {
            const auto plus = list.find('+', start);
            wanted.push_back(
                list.substr(start, plus == std::string::npos ? std::string::npos : plus - start));
            if (plus == std::string::npos) break;
            start = plus + 1;
        }
    }
    SyntheticScript script;
    if (!MakeScript(rest, script, error)) return nullptr;
    auto source = std::make_unique<SyntheticSource>(script, wanted, std::vector<LabelArt>{}, size);
    // Without labels yet (no data set loaded) the source shows its surroundings until labels are
    // offered; with labels, the wanted ones must be among them.
    if (!labels.empty() && rest != "empty") {
        // The source made above without labels serves to run Choose before the real one is built.
        auto chosen = source->Choose(labels);
        if (chosen.empty() && script.followsOffers) return source;  // shown once loaded
        if (chosen.empty()) {
            error = "synthetic:" + name + ": no label named '" +
                    (wanted.empty() ? std::string("?") : wanted.front()) +
                    "' among the loaded targets";
            // Replaces the general message with the first wanted name that is really missing,
            // which need not be the first in the list.
            for (const auto& w : wanted)
                if (std::none_of(labels.begin(), labels.end(),
                                 [&](const LabelArt& l) { return l.name == w; })) {
                    error = "synthetic:" + name + ": no label named '" + w +
                            "' among the loaded targets";
                    break;
                }
            return nullptr;
        }
        // Built again with its labels in place, so Open loads their images and reports one that
        // cannot be read.
        source = std::make_unique<SyntheticSource>(script, wanted, std::move(chosen), size);
    }
    return source;
}

}  // namespace platform::ar
