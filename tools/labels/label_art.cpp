/*
 * Draws wine labels with OpenCV from a seeded random generator. FullLabel and SmallLabel hash the
 * wine's key into a seed, and MakeLabel paints the layers from back to front: paper, pattern,
 * frame, lettering, landscape, emblem and small flourishes. The helpers share one generator by
 * reference, so the number and order of draws belong to the picture: an added or removed draw
 * changes what is painted after it.
 */
#include "tools/labels/label_art.h"

#include <algorithm>
#include <cmath>
#include <opencv2/imgproc.hpp>

namespace tools::labels {
namespace {

// 32-bit FNV-1a; the multiplication is meant to wrap, which unsigned arithmetic guarantees.
// std::hash would not do here, as its values differ between standard libraries and the labels
// would change with them.
std::uint32_t Hash(const std::string& s) {
    std::uint32_t h = 2166136261u;
    for (unsigned char c : s) {
        h ^= c;
        h *= 16777619u;
    }
    return h;
}

cv::Scalar Colour(cv::RNG& rng, int lo, int hi) {
    return cv::Scalar(rng.uniform(lo, hi), rng.uniform(lo, hi), rng.uniform(lo, hi));
}

std::string Upper(std::string s) {
    // toupper is undefined for negative values, which a plain char above 127 can be, hence the
    // cast.
    for (auto& c : s) c = char(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

// Text centred on x at baseline y, shrunk to fit `maxWidth`.
void CentredText(cv::Mat& img, const std::string& text, int y, int maxWidth, int font, double scale,
                 cv::Scalar colour, int thickness) {
    int base = 0;
    cv::Size size = cv::getTextSize(text, font, scale, thickness, &base);
    // Text width grows almost in line with the scale, so one correction is enough: 904 px in a 452
    // px space halves the scale. The text is measured again because the centring below needs the
    // new width.
    if (size.width > maxWidth) {
        scale *= double(maxWidth) / size.width;
        size = cv::getTextSize(text, font, scale, thickness, &base);
    }
    cv::putText(img, text, {(img.cols - size.width) / 2, y}, font, scale, colour, thickness,
                cv::LINE_AA);
}

const char* kWords[] = {"ESTATE",  "RESERVE", "VALLEY", "CELLARS", "HARVEST", "OAK",   "AGED",
                        "VINTNER", "SELECT",  "GRAND",  "CRU",     "HILLS",   "RIVER", "NORTH",
                        "COAST",   "BARREL",  "STONE",  "RIDGE",   "SUN",     "FIELD"};

void Pattern(cv::Mat& img, cv::RNG& rng, cv::Scalar ink) {
    const int kind = rng.uniform(0, 4);
    const int step = rng.uniform(14, 26);
    // The slanted lines run to the right as they cross the label, so they must start left of it to
    // cover the near corner: at 640 rows the first goes from (-640, 0) to (0, 640). The dot and
    // square kinds skip columns outside the image.
    for (int i = -img.rows; i < img.cols + img.rows; i += step) {
        switch (kind) {
            case 0:
                cv::line(img, {i, 0}, {i + img.rows, img.rows}, ink, 1, cv::LINE_AA);
                break;
            case 1:
                cv::line(img, {i, img.rows}, {i + img.rows / 2, 0}, ink, 1, cv::LINE_AA);
                break;
            case 2:
                // Each dot draws its radius from the shared generator, so this kind moves it on
                // much further than the others do.
                for (int y = step / 2; y < img.rows; y += step)
                    if (i >= 0 && i < img.cols)
                        cv::circle(img, {i, y}, rng.uniform(1, 4), ink, -1, cv::LINE_AA);
                break;
            default:
                if (i >= 0 && i < img.cols)
                    for (int y = 0; y < img.rows; y += step)
                        cv::rectangle(img, cv::Rect(i, y, step / 2, step / 2), ink, 1);
        }
    }
}

void Emblem(cv::Mat& img, cv::RNG& rng, cv::Point centre, int radius, cv::Scalar a, cv::Scalar b) {
    const int rings = rng.uniform(2, 5);
    // Dividing by rings + 1 keeps the innermost ring off the centre: radius 80 with 3 rings gives
    // 80, 60 and 40.
    for (int r = 0; r < rings; ++r)
        cv::circle(img, centre, radius - r * radius / (rings + 1), r % 2 ? a : b, 2 + r % 2,
                   cv::LINE_AA);
    const int points = rng.uniform(5, 12);
    const double phase = rng.uniform(0.0, CV_PI);
    std::vector<cv::Point> star;
    // Corners alternate between 0.75 and 0.35 of the radius, two for each point of the star; 5
    // points make 10 corners, 36 degrees apart.
    for (int i = 0; i < points * 2; ++i) {
        const double ang = phase + i * CV_PI / points;
        const double rr = (i % 2 ? 0.35 : 0.75) * radius;
        star.emplace_back(centre.x + int(rr * std::cos(ang)), centre.y + int(rr * std::sin(ang)));
    }
    cv::fillPoly(img, std::vector<std::vector<cv::Point>>{star}, b, cv::LINE_AA);
    cv::polylines(img, std::vector<std::vector<cv::Point>>{star}, true, a, 2, cv::LINE_AA);
    // Leaves and grapes around the emblem.
    const int leaves = rng.uniform(6, 14);
    // Leaves sit at 1.15 of the radius, just outside the outer ring, and are turned by their own
    // angle so that the first axis points away from the centre. cv::ellipse takes degrees, cos and
    // sin radians.
    for (int i = 0; i < leaves; ++i) {
        const double ang = rng.uniform(0.0, 2 * CV_PI);
        const cv::Point p(centre.x + int(radius * 1.15 * std::cos(ang)),
                          centre.y + int(radius * 1.15 * std::sin(ang)));
        cv::ellipse(img, p, {rng.uniform(6, 16), rng.uniform(3, 8)}, ang * 180 / CV_PI, 0, 360,
                    i % 2 ? a : b, -1, cv::LINE_AA);
    }
    // The bound is drawn again before every round, so the count is 5 to 11 and the generator moves
    // on by one more value each time.
    for (int i = 0; i < rng.uniform(5, 12); ++i)
        cv::circle(img,
                   {centre.x + rng.uniform(-radius / 3, radius / 3),
                    centre.y + rng.uniform(-radius / 3, radius / 3)},
                   rng.uniform(3, 7), a, -1, cv::LINE_AA);
}

// A skyline of hills or peaks across a strip of the label.
void Landscape(cv::Mat& img, cv::RNG& rng, cv::Rect strip, cv::Scalar ink) {
    // Starting and ending on the strip's lower corners makes the filled shape close along a flat
    // base.
    std::vector<cv::Point> line{{strip.x, strip.y + strip.height}};
    for (int x = strip.x; x <= strip.x + strip.width; x += rng.uniform(12, 40))
        line.emplace_back(x, strip.y + rng.uniform(0, strip.height));
    line.emplace_back(strip.x + strip.width, strip.y + strip.height);
    cv::fillPoly(img, std::vector<std::vector<cv::Point>>{line}, ink, cv::LINE_AA);
}

void Barcode(cv::Mat& img, cv::RNG& rng, cv::Rect area, cv::Scalar ink) {
    // Bars are 1 to 4 px wide with gaps of 1 to 3; about half are left out, which makes wider
    // gaps.
    for (int x = area.x; x < area.x + area.width;) {
        const int w = rng.uniform(1, 5);
        if (rng.uniform(0, 2)) cv::rectangle(img, cv::Rect(x, area.y, w, area.height), ink, -1);
        x += w + rng.uniform(1, 4);
    }
}

}  // namespace

// Built on the first call and kept until the program ends, so the pointers FindWine returns stay
// valid. The key also seeds the artwork: renaming one redraws that wine's labels.
const std::vector<Wine>& Wines() {
    static const std::vector<Wine> wines{
        {"quenrow-red", "Quenrow Red", "quenrow-red-full", "quenrow-red"},
        {"cabernet-sauvignon", "Cabernet Sauvignon", "cabernet-sauvignon-full",
         "cabernet-sauvignon"},
        {"petite-sirah", "Petite Sirah", "petite-sirah-full", "petite-sirah"},
        {"pinot-grigio", "Pinot Grigio", "pinot-grigio", ""},
        {"merlot", "Merlot", "merlot-full", "merlot"},
        {"pinot-noir", "Pinot Noir", "pinot-noir-full", "pinot-noir"},
        {"chardonnay", "Chardonnay", "chardonnay-full", "chardonnay"},
        {"sauvignon-blanc", "Sauvignon Blanc", "sauvignon-blanc", ""},
    };
    return wines;
}

const Wine* FindWine(const std::string& keyOrTarget) {
    // A key can equal the small target's name, so a match tells the wine but not which label was
    // meant. Without the emptiness check, an empty search text would match a wine that has no
    // small label.
    for (const auto& w : Wines())
        if (w.key == keyOrTarget || w.fullTarget == keyOrTarget ||
            (!w.smallTarget.empty() && w.smallTarget == keyOrTarget))
            return &w;
    return nullptr;
}

cv::Mat MakeLabel(const std::string& title, std::uint32_t seed, cv::Size size) {
    cv::RNG rng(seed);
    // The upper bound is excluded, so paper is 150 to 249 and ink 10 to 89 in each channel: ink is
    // always at least 61 darker and stays readable. The accent may come close to either.
    const cv::Scalar paper = Colour(rng, 150, 250);
    const cv::Scalar ink = Colour(rng, 10, 90);
    const cv::Scalar accent = Colour(rng, 40, 200);
    cv::Mat img(size, CV_8UC3, paper);
    const int w = size.width, h = size.height;
    // Line widths and text scales are multiples of this: 1 for a full label, about 0.57 for a 320
    // px one, where the margin becomes 10 px. The std::max calls below keep strokes from rounding
    // down to 0 on tiny labels.
    const double unit = std::min(w, h) / 560.0;

    cv::Mat pattern(size, CV_8UC3, paper);
    Pattern(pattern, rng, (paper + ink) * 0.5);
    // Softens the pattern so that it stays behind the lettering: with paper 200 and ink 40,
    // pattern lines are drawn at 120 and end at 0.55 * 200 + 0.45 * 120 = 164. Bare paper keeps
    // its colour.
    cv::addWeighted(img, 0.55, pattern, 0.45, 0, img);

    // Frame with corner ornaments.
    const int m = int(18 * unit);
    cv::rectangle(img, cv::Rect(m, m, w - 2 * m, h - 2 * m), ink, std::max(2, int(4 * unit)));
    cv::rectangle(img, cv::Rect(2 * m, 2 * m, w - 4 * m, h - 4 * m), accent,
                  std::max(1, int(2 * unit)));
    for (const cv::Point c :
         {cv::Point(m, m), cv::Point(w - m, m), cv::Point(w - m, h - m), cv::Point(m, h - m)}) {
        cv::circle(img, c, int(14 * unit), accent, -1, cv::LINE_AA);
        cv::circle(img, c, int(8 * unit), ink, 2, cv::LINE_AA);
    }

    const int fonts[] = {cv::FONT_HERSHEY_COMPLEX, cv::FONT_HERSHEY_TRIPLEX,
                         cv::FONT_HERSHEY_DUPLEX, cv::FONT_HERSHEY_SCRIPT_COMPLEX};
    const int font = fonts[rng.uniform(0, 4)];
    const int textWidth = w - 6 * m;
    CentredText(img, "KORVEL", int(h * 0.12), textWidth, cv::FONT_HERSHEY_TRIPLEX, 2.0 * unit, ink,
                std::max(2, int(3 * unit)));
    CentredText(img, std::string(kWords[rng.uniform(0, 20)]) + " " + kWords[rng.uniform(0, 20)],
                int(h * 0.17), textWidth, cv::FONT_HERSHEY_SIMPLEX, 0.8 * unit, accent,
                std::max(1, int(2 * unit)));

    Landscape(img, rng, cv::Rect(2 * m, int(h * 0.20), w - 4 * m, int(h * 0.09)),
              (accent + ink) * 0.5);
    // Sized by the shorter side so that it fits square and upright labels alike; painted after the
    // landscape, it lies on top where the two meet.
    Emblem(img, rng, {w / 2, int(h * 0.43)}, int(std::min(w, h) * 0.15), ink, accent);

    CentredText(img, Upper(title), int(h * 0.70), textWidth, font, 1.9 * unit, ink,
                std::max(2, int(3 * unit)));
    // Years run from 2005 to 2023.
    CentredText(img, std::to_string(2000 + rng.uniform(5, 24)), int(h * 0.77), textWidth,
                cv::FONT_HERSHEY_COMPLEX, 1.1 * unit, accent, std::max(1, int(2 * unit)));
    // Baselines at 0.82, 0.855 and 0.89 of the height end just above the barcode, which starts at
    // 0.90.
    for (int line = 0; line < 3; ++line) {
        std::string words;
        for (int i = 0; i < 4; ++i) words += std::string(i ? " " : "") + kWords[rng.uniform(0, 20)];
        CentredText(img, words, int(h * (0.82 + 0.035 * line)), textWidth, cv::FONT_HERSHEY_PLAIN,
                    1.2 * unit, ink, 1);
    }
    Barcode(img, rng, cv::Rect(int(w * 0.62), int(h * 0.90), int(w * 0.26), int(h * 0.04)), ink);
    cv::putText(img, "750 ML  13.5% ALC/VOL", {3 * m, int(h * 0.935)}, cv::FONT_HERSHEY_PLAIN,
                1.0 * unit, ink, 1, cv::LINE_AA);
    // Scattered flourishes for texture everywhere.
    for (int i = 0; i < 40; ++i) {
        const cv::Point p(rng.uniform(3 * m, w - 3 * m), rng.uniform(3 * m, h - 3 * m));
        if (i % 3 == 0)
            cv::drawMarker(img, p, accent, cv::MARKER_STAR, int(rng.uniform(6, 14) * unit), 1,
                           cv::LINE_AA);
        else if (i % 3 == 1)
            cv::circle(img, p, int(rng.uniform(2, 5) * unit), ink, 1, cv::LINE_AA);
    }
    return img;
}

cv::Mat FullLabel(const Wine& wine) {
    return MakeLabel(wine.displayName, Hash(wine.key), {kLabelWidth, kLabelHeight});
}

cv::Mat SmallLabel(const Wine& wine) {
    // The suffix gives a seed of its own, so colours, pattern and emblem are drawn independently
    // of the full label; the name, fixed lettering and layout rules are shared.
    return MakeLabel(wine.displayName, Hash(wine.key + "/small"), {320, 320});
}

}  // namespace tools::labels
