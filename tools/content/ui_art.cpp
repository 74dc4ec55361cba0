/*
 * Draws the UI's pictures in code with OpenCV and returns them as named images. Most start on an
 * enlarged Canvas, are drawn through helpers that take final-size coordinates and scale them, and
 * leave through Finish, which averages them down. Shapes are painted back to front, so the order
 * of the drawing calls decides what covers what. Glow and Vignette skip the enlarging and compute
 * alpha per pixel at final size, since smooth gradients have no hard edges. UiPictures runs them
 * all and pairs each with its name.
 */
#include "tools/content/ui_art.h"

#include <cmath>
#include <opencv2/imgproc.hpp>

namespace tools::content {
namespace {

// Canvas, Finish, P and S must all use this same factor. Coordinates passed straight to OpenCV
// without P or S would land at a quarter of their place and size.
constexpr int kSuper = 4;  // drawn at 4x and scaled down, for smooth edges

// The palette as BGR(A).
const cv::Scalar kWhite(255, 255, 255, 255);
// Blue comes first, so this is blue 0x16, green 0x14, red 0x1E. Alpha is given as 255 because
// drawing writes all four channels, and a zero there would make the shape transparent.
const cv::Scalar kCellar(0x16, 0x14, 0x1E, 255);
const cv::Scalar kClaret(0x2C, 0x1A, 0x5A, 255);
const cv::Scalar kParchment(0xDB, 0xEA, 0xF3, 255);
const cv::Scalar kGold(0x5A, 0xA2, 0xC8, 255);
const cv::Scalar kSage(0x69, 0x8F, 0x7D, 255);

// A canvas at kSuper times the size; Finish() scales it down.
cv::Mat Canvas(int w, int h, cv::Scalar fill = cv::Scalar(0, 0, 0, 0)) {
    // cv::Mat takes rows before columns, hence the height first.
    return cv::Mat(h * kSuper, w * kSuper, CV_8UC4, fill);
}
cv::Mat Finish(const cv::Mat& big) {
    cv::Mat out;
    // INTER_AREA averages each 4 x 4 block into one pixel, which is what smooths the edges, even
    // of shapes drawn without LINE_AA.
    cv::resize(big, out, cv::Size(big.cols / kSuper, big.rows / kSuper), 0, 0, cv::INTER_AREA);
    return out;
}
cv::Point P(float x, float y) {
    // Rounds after scaling, so a position is kept to a quarter of a final pixel: 5.5 becomes 22
    // rather than 24.
    return cv::Point(int(std::lround(x * kSuper)), int(std::lround(y * kSuper)));
}
int S(float v) {
    return int(std::lround(v * kSuper));
}

// A negative thickness fills the shape; otherwise it is the stroke's width in final pixels. The
// radius should not exceed half the shorter side, or the straight parts would run backwards.
void RoundRect(cv::Mat& m, float x, float y, float w, float h, float r, cv::Scalar c,
               int thickness = -1) {
    const int t = thickness < 0 ? -1 : S(float(thickness));
    if (thickness < 0) {
        // Two crossed rectangles cover everything but the corners, which the four circles then
        // round off.
        cv::rectangle(m, P(x + r, y), P(x + w - r, y + h), c, cv::FILLED);
        cv::rectangle(m, P(x, y + r), P(x + w, y + h - r), c, cv::FILLED);
        for (auto [cx, cy] : {std::pair{x + r, y + r},
                              {x + w - r, y + r},
                              {x + r, y + h - r},
                              {x + w - r, y + h - r}})
            cv::circle(m, P(cx, cy), S(r), c, cv::FILLED, cv::LINE_AA);
        return;
    }
    // OpenCV centres a stroke on its path, so the path moves in by half the width to keep the
    // outer edge on the given rectangle. A 64 px square with radius 16 and stroke 3 gets a path at
    // 1.5, 61 px wide, with radius 14.5, and its outer radius is again 16.
    const float half = float(thickness) / 2;
    x += half;
    y += half;
    w -= thickness;
    h -= thickness;
    r -= half;
    cv::line(m, P(x + r, y), P(x + w - r, y), c, t);
    cv::line(m, P(x + r, y + h), P(x + w - r, y + h), c, t);
    cv::line(m, P(x, y + r), P(x, y + h - r), c, t);
    cv::line(m, P(x + w, y + r), P(x + w, y + h - r), c, t);
    // Angles run clockwise on screen because y points down: 180 to 270 degrees is the top left
    // corner, and the others follow clockwise.
    cv::ellipse(m, P(x + r, y + r), cv::Size(S(r), S(r)), 180, 0, 90, c, t, cv::LINE_AA);
    cv::ellipse(m, P(x + w - r, y + r), cv::Size(S(r), S(r)), 270, 0, 90, c, t, cv::LINE_AA);
    cv::ellipse(m, P(x + w - r, y + h - r), cv::Size(S(r), S(r)), 0, 0, 90, c, t, cv::LINE_AA);
    cv::ellipse(m, P(x + r, y + h - r), cv::Size(S(r), S(r)), 90, 0, 90, c, t, cv::LINE_AA);
}

// The round caps reach w / 2 beyond both end points: a menu bar from 22 to 74 with width 8 covers
// 18 to 78. Strokes that share an end point, such as the arrows', join in a round corner.
void Line(cv::Mat& m, float x0, float y0, float x1, float y1, float w, cv::Scalar c) {
    cv::line(m, P(x0, y0), P(x1, y1), c, S(w), cv::LINE_AA);
    cv::circle(m, P(x0, y0), S(w / 2), c, cv::FILLED, cv::LINE_AA);
    cv::circle(m, P(x1, y1), S(w / 2), c, cv::FILLED, cv::LINE_AA);
}

void Poly(cv::Mat& m, const std::vector<cv::Point2f>& pts, cv::Scalar c) {
    std::vector<cv::Point> p;
    // The points are in final pixels and need no repeat of the first one, as fillPoly closes the
    // outline itself.
    for (const auto& q : pts) p.push_back(P(q.x, q.y));
    cv::fillPoly(m, std::vector<std::vector<cv::Point>>{p}, c, cv::LINE_AA);
}

// Icons: 96 x 96, white strokes 8 px wide.
cv::Mat Icon(const std::string& kind) {
    cv::Mat m = Canvas(96, 96);
    const float w = 8;
    if (kind == "menu") {
        for (float y : {28.0f, 48.0f, 68.0f}) Line(m, 22, y, 74, y, w, kWhite);
    } else if (kind == "info") {
        cv::circle(m, P(48, 48), S(36), kWhite, S(6), cv::LINE_AA);
        cv::circle(m, P(48, 30), S(5.5f), kWhite, cv::FILLED, cv::LINE_AA);
        Line(m, 48, 44, 48, 68, w, kWhite);
    } else if (kind == "close") {
        Line(m, 28, 28, 68, 68, w, kWhite);
        Line(m, 68, 28, 28, 68, w, kWhite);
    } else if (kind == "back") {
        Line(m, 58, 24, 34, 48, w, kWhite);
        Line(m, 34, 48, 58, 72, w, kWhite);
    } else if (kind == "forward") {
        Line(m, 38, 24, 62, 48, w, kWhite);
        Line(m, 62, 48, 38, 72, w, kWhite);
    } else if (kind == "check") {
        Line(m, 24, 50, 42, 68, w + 2, kWhite);
        Line(m, 42, 68, 74, 30, w + 2, kWhite);
    } else if (kind == "camera") {
        RoundRect(m, 14, 30, 68, 46, 8, kWhite, 6);
        // The hump reaches down to y = 32 to overlap the body's top stroke, which covers 30 to 36,
        // so no gap shows between them.
        cv::rectangle(m, P(36, 22), P(60, 32), kWhite, cv::FILLED);
        cv::circle(m, P(48, 53), S(13), kWhite, S(6), cv::LINE_AA);
    } else if (kind == "scan") {
        // dx and dy point from each corner towards the middle, so one pair of calls draws all four
        // brackets: from 78 with dx = -1 the arm ends at 60.
        for (auto [x, y, dx, dy] :
             {std::tuple{18, 18, 1, 1}, {78, 18, -1, 1}, {18, 78, 1, -1}, {78, 78, -1, -1}}) {
            Line(m, float(x), float(y), float(x + 18 * dx), float(y), 7, kWhite);
            Line(m, float(x), float(y), float(x), float(y + 18 * dy), 7, kWhite);
        }
        cv::circle(m, P(48, 48), S(6), kWhite, cv::FILLED, cv::LINE_AA);
    } else if (kind == "pages") {
        // Two pages, one behind the other, the front one with lines of text.
        Line(m, 36, 16, 70, 16, 6, kWhite);
        // The page behind shows only its top and right edges; the rest would be hidden by the
        // front page, which is an outline and could not cover it.
        Line(m, 78, 24, 78, 66, 6, kWhite);
        RoundRect(m, 18, 26, 50, 58, 8, kWhite, 6);
        // The last line of text ends at 48 instead of 56, like the end of a paragraph.
        for (float y : {42.0f, 54.0f, 66.0f}) Line(m, 30, y, y < 60 ? 56 : 48, y, 5, kWhite);
    }
    return Finish(m);
}

// A white rounded rectangle of the one radius, to be nine-sliced (borders of 24 px).
cv::Mat Rounded(bool ring) {
    cv::Mat m = Canvas(64, 64);
    // The radius of 16 lies within the 24 px borders, so the curved corners stay in the parts that
    // nine-slicing does not stretch. Raising it past 24 would distort them.
    RoundRect(m, 0, 0, 64, 64, 16, kWhite, ring ? 3 : -1);
    return Finish(m);
}

// The scanning frame: four gold corner brackets with soft ends.
cv::Mat ScanFrame() {
    cv::Mat m = Canvas(512, 512);
    // a is the inset of the stroke's centre line, so with w = 12 the outer edge lies 18 px from
    // the picture's border. An arm ends 110 px from its corner, plus a 6 px cap.
    const float a = 24, len = 110, w = 12;
    for (auto [x, y, dx, dy] : {std::tuple{a, a, 1.f, 1.f},
                                {512 - a, a, -1.f, 1.f},
                                {a, 512 - a, 1.f, -1.f},
                                {512 - a, 512 - a, -1.f, -1.f}}) {
        // Both arms start 16 px from the corner, exactly where the quarter circle of radius 16
        // below meets them. The three values of 16 must change together.
        Line(m, x + 16 * dx, y, x + len * dx, y, w, kWhite);
        Line(m, x, y + 16 * dy, x, y + len * dy, w, kWhite);
        cv::ellipse(m, P(x + 16 * dx, y + 16 * dy), cv::Size(S(16), S(16)),
                    dx > 0 ? (dy > 0 ? 180 : 90) : (dy > 0 ? 270 : 0), 0, 90, kWhite, S(w),
                    cv::LINE_AA);
    }
    return Finish(m);
}

// The brand mark: a gold ring around a grape cluster under a vine leaf.
cv::Mat BrandMark() {
    cv::Mat m = Canvas(256, 256);
    // Radius 118 plus half the 8 px stroke reaches 122, which leaves 6 px inside the 256 px
    // picture.
    cv::circle(m, P(128, 128), S(118), kGold, S(8), cv::LINE_AA);
    cv::circle(m, P(128, 128), S(104), kGold, S(2), cv::LINE_AA);
    const float r = 15;
    int row = 0;
    for (int n : {4, 3, 2, 1}) {
        for (int i = 0; i < n; ++i) {
            // Centres each row on x = 128. Neighbours are 28.5 px apart, just under the 30 px
            // diameter, so they overlap slightly: the row of four sits at 85.25, 113.75, 142.25
            // and 170.75.
            const float x = 128 + (float(i) - float(n - 1) / 2) * 2 * r * 0.95f;
            // Rows are 25.5 px apart, less than a diameter, so each row nests into the gaps of the
            // one above.
            const float y = 118 + float(row) * r * 1.7f;
            cv::circle(m, P(x, y), S(r), kGold, cv::FILLED, cv::LINE_AA);
            cv::circle(m, P(x - 4, y - 4), S(4), kParchment, cv::FILLED, cv::LINE_AA);
        }
        ++row;
    }
    Poly(m,
         {{128, 100}, {96, 70}, {104, 54}, {122, 62}, {128, 44}, {134, 62}, {152, 54}, {160, 70}},
         kSage);
    Line(m, 128, 100, 128, 52, 3, kCellar);
    Line(m, 128, 100, 140, 34, 5, kGold);
    return Finish(m);
}

// A simple outline of the lower 48 states, in a 640 x 400 frame (x east, y south).
const std::vector<cv::Point2f>& MapOutline() {
    // Built on the first call and kept, so the returned reference stays valid. The points run in
    // order around the coast and borders, and the last joins the first; one out of order would
    // make the outline cross itself.
    static const std::vector<cv::Point2f> pts = {
        {40, 60},   {70, 40},   {150, 48},  {250, 56},  {330, 60},  {380, 66},  {410, 56},
        {440, 80},  {470, 84},  {520, 70},  {560, 40},  {600, 30},  {612, 60},  {580, 96},
        {560, 130}, {556, 160}, {540, 200}, {520, 240}, {500, 280}, {520, 330}, {530, 370},
        {512, 376}, {480, 320}, {440, 300}, {400, 310}, {360, 312}, {330, 340}, {310, 372},
        {280, 340}, {250, 300}, {210, 300}, {180, 280}, {140, 270}, {100, 250}, {70, 210},
        {50, 160},  {36, 110}};
    return pts;
}

// The map's places, in the map's order (x, y on the 640 x 400 map).
const cv::Point2f kPins[4] = {{52, 150}, {230, 160}, {330, 180}, {540, 170}};

cv::Mat Map() {
    // Painted as grid, shadow, land, route, pins. The land covers the grid, which therefore shows
    // only around it.
    cv::Mat m = Canvas(640, 400, kParchment);
    // Faint graticule.
    for (int x = 0; x <= 640; x += 40)
        cv::line(m, P(float(x), 0), P(float(x), 400), cv::Scalar(0xC4, 0xD6, 0xE2, 255), S(1));
    for (int y = 0; y <= 400; y += 40)
        cv::line(m, P(0, float(y)), P(640, float(y)), cv::Scalar(0xC4, 0xD6, 0xE2, 255), S(1));
    std::vector<cv::Point2f> shadow;
    // The same outline moved right and down, so the land drawn next leaves just a thin rim of it
    // visible.
    for (const auto& p : MapOutline()) shadow.push_back({p.x + 4, p.y + 5});
    Poly(m, shadow, cv::Scalar(0xB0, 0xC4, 0xD2, 255));
    Poly(m, MapOutline(), kSage);
    // A dotted route between the places, west to east.
    for (int i = 0; i < 3; ++i) {
        const auto a = kPins[i], b = kPins[i + 1];
        // Skips k = 0 and 12, where the pins stand, and so puts 11 dots on each leg.
        for (int k = 1; k < 12; ++k) {
            const float t = float(k) / 12;
            cv::circle(
                m, P(a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t - 30 * std::sin(t * 3.14159f)),
                S(2.5f), kClaret, cv::FILLED, cv::LINE_AA);
        }
    }
    for (const auto& p : kPins) {
        cv::circle(m, P(p.x, p.y - 18), S(13), kGold, cv::FILLED, cv::LINE_AA);
        // The triangle overlaps the round head and ends 4 px below the place's point, which
        // together form the pin.
        Poly(m, {{p.x - 11, p.y - 12}, {p.x + 11, p.y - 12}, {p.x, p.y + 4}}, kGold);
        cv::circle(m, P(p.x, p.y - 18), S(5), kClaret, cv::FILLED, cv::LINE_AA);
    }
    return Finish(m);
}

// A place card's picture (256 x 160): a silhouette of the place on its colour.
cv::Mat Card(int place) {
    const cv::Scalar sky[4] = {cv::Scalar(0xC0, 0xB0, 0x9A, 255), cv::Scalar(0x6A, 0x4A, 0x3A, 255),
                               cv::Scalar(0xE8, 0xC8, 0x8A, 255),
                               cv::Scalar(0xA8, 0x9A, 0x60, 255)};
    cv::Mat m = Canvas(256, 160, sky[place]);
    if (place == 0) {  // bridge
        const cv::Scalar orange(0x2C, 0x36, 0xC0, 255);
        cv::rectangle(m, P(0, 120), P(256, 160), cv::Scalar(0x82, 0x6D, 0x4F, 255), cv::FILLED);
        for (float x : {70.0f, 186.0f})
            cv::rectangle(m, P(x - 6, 24), P(x + 6, 130), orange, cv::FILLED);
        cv::rectangle(m, P(0, 100), P(256, 108), orange, cv::FILLED);
        for (int i = 0; i <= 20; ++i) {
            const float x0 = 70 + 116 * float(i) / 20, x1 = 70 + 116 * float(i + 1) / 20;
            // A parabola for the hanging cable: 92 at the middle, x = 128, and 28 at the towers,
            // 58 px to either side. The side cables below meet it at those same tower points.
            auto y = [](float x) { return 92 - 64 * std::pow((x - 128) / 58, 2.0f); };
            if (i < 20) Line(m, x0, y(x0), x1, y(x1), 3, orange);
        }
        Line(m, 0, 96, 70, 28, 3, orange);
        Line(m, 186, 28, 256, 96, 3, orange);
    } else if (place == 1) {  // mountains, pines, fire
        // The ground drawn further down covers the foot of the mountains from y = 124.
        Poly(m, {{0, 130}, {60, 40}, {110, 110}, {160, 30}, {256, 130}},
             cv::Scalar(0x80, 0x86, 0x8A, 255));
        // The snow caps repeat the peaks' points and roughly follow their slopes: on the first
        // peak's left side, x = 46 gives y = 61. Moving a peak means moving its cap.
        Poly(m, {{46, 61}, {60, 40}, {74, 61}}, kParchment);
        Poly(m, {{144, 55}, {160, 30}, {176, 55}}, kParchment);
        cv::rectangle(m, P(0, 124), P(256, 160), cv::Scalar(0x3E, 0x66, 0x55, 255), cv::FILLED);
        for (float x : {24.0f, 52.0f, 200.0f, 232.0f})
            Poly(m, {{x - 14, 136}, {x, 96}, {x + 14, 136}}, cv::Scalar(0x3A, 0x4F, 0x2F, 255));
        Poly(m, {{118, 140}, {128, 112}, {138, 140}}, cv::Scalar(0x24, 0x8A, 0xF0, 255));
    } else if (place == 2) {  // sunflowers and a barn
        cv::rectangle(m, P(0, 110), P(256, 160), cv::Scalar(0x3A, 0x8A, 0x6F, 255), cv::FILLED);
        cv::rectangle(m, P(170, 70), P(230, 112), cv::Scalar(0x2A, 0x32, 0xA8, 255), cv::FILLED);
        Poly(m, {{164, 72}, {200, 48}, {236, 72}}, cv::Scalar(0x4A, 0x4A, 0x4A, 255));
        for (float x : {30.0f, 70.0f, 110.0f, 150.0f}) {
            // The stem comes before the head, whose disc covers 74 to 106 and hides the stem's
            // upper end at 96.
            Line(m, x, 140, x, 96, 4, cv::Scalar(0x2E, 0x7A, 0x4E, 255));
            cv::circle(m, P(x, 90), S(16), cv::Scalar(0x1F, 0xB2, 0xE3, 255), cv::FILLED,
                       cv::LINE_AA);
            cv::circle(m, P(x, 90), S(7), cv::Scalar(0x1A, 0x3A, 0x5A, 255), cv::FILLED,
                       cv::LINE_AA);
        }
    } else {  // the bay with a boat
        cv::rectangle(m, P(0, 96), P(256, 160), cv::Scalar(0x7E, 0x6F, 0x2E, 255), cv::FILLED);
        // Four ripples around one centre, from 30 x 6 to 84 x 18 in half-axes. The hull comes
        // after them and hides the parts behind it.
        for (int i = 0; i < 4; ++i)
            cv::ellipse(m, P(128, 128), cv::Size(S(30 + 18 * float(i)), S(6 + 4 * float(i))), 0, 0,
                        360, cv::Scalar(0xD0, 0xE0, 0xE6, 255), S(2), cv::LINE_AA);
        Poly(m, {{92, 116}, {164, 116}, {152, 130}, {100, 130}}, kWhite);
        Line(m, 128, 116, 128, 64, 3, cv::Scalar(0x48, 0x6A, 0x8A, 255));
        Poly(m, {{131, 66}, {131, 112}, {166, 112}}, kParchment);
    }
    return Finish(m);
}

// The walkthrough's picture: a phone framing a bottle's label.
cv::Mat Walkthrough() {
    cv::Mat m = Canvas(320, 320);
    // Bottle.
    Poly(m,
         {{140, 30},
          {180, 30},
          {180, 90},
          {210, 130},
          {210, 300},
          {110, 300},
          {110, 130},
          {140, 90}},
         cv::Scalar(0x2A, 0x1E, 0x3A, 255));
    cv::rectangle(m, P(118, 170), P(202, 260), kParchment, cv::FILLED);
    cv::rectangle(m, P(126, 180), P(194, 190), kClaret, cv::FILLED);
    cv::circle(m, P(160, 222), S(18), kGold, S(4), cv::LINE_AA);
    // Phone in front of the label, the scanning frame on its screen around the label.
    RoundRect(m, 92, 118, 136, 192, 16, kWhite, 8);
    // The brackets leave 8 px at the sides of the label and 12 px above and below it. If the label
    // moves, these must move too.
    const float x0 = 110, y0 = 158, x1 = 210, y1 = 272, l = 18;
    for (auto [x, y, dx, dy] : {std::tuple{x0, y0, 1.f, 1.f},
                                {x1, y0, -1.f, 1.f},
                                {x0, y1, 1.f, -1.f},
                                {x1, y1, -1.f, -1.f}}) {
        Line(m, x, y, x + l * dx, y, 5, kGold);
        Line(m, x, y, x, y + l * dy, 5, kGold);
    }
    return Finish(m);
}

// A soft round glow for the fire's particles (white; the particle colours tint it).
cv::Mat Glow() {
    // The colour is white even where alpha is 0, so smoothing between neighbouring pixels does not
    // pull in a dark fringe.
    cv::Mat m(64, 64, CV_8UC4, cv::Scalar(255, 255, 255, 0));
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x) {
            // 31.5 is the middle of pixels 0 to 63, which makes the glow symmetrical.
            const float d = std::hypot(float(x) - 31.5f, float(y) - 31.5f) / 31.5f;
            // Beyond the circle, 1 - d is negative and a fractional power of it would not be a
            // number, so alpha is set to 0 there. Halfway out, at d = 0.5, alpha is about 0.33.
            const float a = d >= 1 ? 0 : std::pow(1 - d, 1.6f);
            m.at<cv::Vec4b>(y, x)[3] = static_cast<unsigned char>(std::lround(a * 255));
        }
    return m;
}

// A vignette: clear in the middle, darker towards the edges (white; the scene tints it).
cv::Mat Vignette() {
    // Rows come first, so the picture is upright: 144 wide and 256 high.
    cv::Mat m(256, 144, CV_8UC4, cv::Scalar(255, 255, 255, 0));
    for (int y = 0; y < m.rows; ++y)
        for (int x = 0; x < m.cols; ++x) {
            // Half a pixel is added to measure from pixel centres, so opposite edges darken
            // equally. Both axes run from -1 to 1, which stretches the shape to the picture's
            // proportions.
            const float dx = (float(x) + 0.5f) / float(m.cols) * 2 - 1,
                        dy = (float(y) + 0.5f) / float(m.rows) * 2 - 1;
            // The corners would reach about 1.34, and their alpha would overflow a byte without
            // the cap at 1. The middle of a side stays just under full, at an alpha of about 0.88.
            const float d = std::min(1.0f, std::sqrt(dx * dx * 0.9f + dy * dy * 0.9f));
            m.at<cv::Vec4b>(y, x)[3] =
                static_cast<unsigned char>(std::lround(255 * std::pow(d, 2.2f)));
        }
    return m;
}

}  // namespace

std::vector<NamedPicture> UiPictures() {
    std::vector<NamedPicture> out;
    out.push_back({"ui/round16", Rounded(false)});
    out.push_back({"ui/ring16", Rounded(true)});
    // Each entry serves both as the picture's name and as the kind passed to Icon, so the spelling
    // must match a branch there.
    for (const char* icon :
         {"menu", "info", "close", "back", "forward", "check", "camera", "scan", "pages"})
        out.push_back({std::string("ui/icon_") + icon, Icon(icon)});
    out.push_back({"ui/scan_frame", ScanFrame()});
    out.push_back({"ui/brand_mark", BrandMark()});
    out.push_back({"ui/map", Map()});
    const char* cards[4] = {"ui/card_northern_california", "ui/card_rocky_mountains",
                            "ui/card_kansas_plains", "ui/card_chesapeake_bay"};
    // The index ties a name to its drawing, so cards must keep the order of Card's branches.
    for (int i = 0; i < 4; ++i) out.push_back({cards[i], Card(i)});
    out.push_back({"ui/walkthrough", Walkthrough()});
    out.push_back({"ui/vignette", Vignette()});
    out.push_back({"particles/glow", Glow()});
    return out;
}

}  // namespace tools::content
