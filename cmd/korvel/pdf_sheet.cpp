// The picture sheet PDF (see pdf_sheet.h).
#include "cmd/korvel/pdf_sheet.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <sstream>

#include "platform/ar/vision/image_file.h"

namespace korvel::cli {
namespace {

// Writes a PDF by hand, in memory, and saves it in one go at the end. Layout places the pictures
// on pages in points; WritePictureSheet picks the scale, encodes the images, and emits numbered
// objects followed by the table of their byte offsets. Object numbers are worked out before the
// objects exist, so the order in which they are appended must match that arithmetic.
constexpr double kPointsPerMm = 72.0 / 25.4;
constexpr double kPageW = 595.28, kPageH = 841.89;  // A4 in points
constexpr double kMargin = 15 * kPointsPerMm;
constexpr double kGap = 8 * kPointsPerMm;
constexpr double kCaption = 14;  // points below a picture for its caption
constexpr double kTitle = 28;

// A text as a PDF string literal: ( ) and \ escaped, anything outside printable ASCII dropped.
std::string PdfText(const std::string& text) {
    std::string out = "(";
    for (const char c : text) {
        if (c == '(' || c == ')' || c == '\\') out += '\\';
        // Holds whether char is signed or not: a UTF-8 byte above 127 is either negative or too
        // large, so an accented letter vanishes whole.
        if (c >= 32 && c < 127) out += c;
    }
    return out + ")";
}

// The picture field is the index in the caller's list, empty images counted, so it also finds the
// caption and the image's object number.
struct Placed {
    std::size_t picture;
    double x, y, w, h;  // points, y from the page's bottom
};

// Rows left to right, pages top to bottom, each picture at `scale` x its printed width.
std::vector<std::vector<Placed>> Layout(const std::vector<PdfPicture>& pictures, double scale) {
    // Starts with one page, so a sheet without usable pictures still gets its title page.
    std::vector<std::vector<Placed>> pages(1);
    double x = kMargin, top = kPageH - kMargin - kTitle, rowH = 0;
    for (std::size_t i = 0; i < pictures.size(); ++i) {
        const cv::Mat& image = pictures[i].image;
        if (image.empty()) continue;
        // Capped at the printable width, 210 - 2 * 15 = 180 mm; the height follows from the capped
        // width, which keeps the shape.
        const double w = std::min(scale * pictures[i].widthMm * kPointsPerMm, kPageW - 2 * kMargin);
        const double h = w * image.rows / image.cols;
        // A picture of the full printable width ends exactly on the right margin; the tolerance
        // keeps rounding from wrapping it into a new row.
        if (x + w > kPageW - kMargin + 1e-6) {
            x = kMargin;
            top -= rowH + kCaption + kGap;
            rowH = 0;
        }
        // Tested after the row wrap, against the new top. The caption's 14 points count too, so it
        // cannot fall into the bottom margin.
        if (top - h - kCaption < kMargin) {
            pages.emplace_back();
            x = kMargin;
            top = kPageH - kMargin - kTitle;
            rowH = 0;
        }
        // top runs down the page while PDF's y runs up, so top - h is the picture's lower edge.
        pages.back().push_back({i, x, top - h, w, h});
        x += w + kGap;
        rowH = std::max(rowH, h);
    }
    return pages;
}

}  // namespace

// The file is opened only after every picture has been encoded, so an encoding failure leaves an
// existing file untouched.
bool WritePictureSheet(const std::filesystem::path& file, const std::string& title,
                       const std::vector<PdfPicture>& pictures, std::string& error) {
    // All of it scaled down (never up) until it fits one page, when it can at a readable size.
    std::vector<std::vector<Placed>> pages;
    double scale = 1;
    // Tries 1, 0.9, 0.81 and so on down to 0.9^11, about 0.31. The break skips the multiplication,
    // so scale still belongs to the layout that fitted.
    for (int attempt = 0; attempt < 12; ++attempt, scale *= 0.9) {
        pages = Layout(pictures, scale);
        if (pages.size() <= 1) break;
    }
    // No scale fitted one page, so the pictures go back to full size over several pages.
    if (pages.size() > 1) pages = Layout(pictures, 1);
    const std::string heading =
        scale < 0.999 && pages.size() == 1
            ? title + " (at " + std::to_string(int(std::lround(scale * 100))) + " % of their size)"
            : title;
    // Objects: 1 catalog, 2 pages, 3 font, then per page: page, contents; then one per image.
    std::vector<std::string> objects(3);
    std::vector<std::string> imageObjects;
    std::vector<int> imageIds(pictures.size(), 0);
    // Image ids follow the three fixed objects and two per page: with 2 pages the first image is
    // object 8.
    int nextId = 4 + 2 * static_cast<int>(pages.size());
    for (std::size_t i = 0; i < pictures.size(); ++i) {
        if (pictures[i].image.empty()) continue;
        const std::vector<unsigned char> jpeg = platform::ar::EncodeJpeg(pictures[i].image, 92);
        if (jpeg.empty()) {
            error = "a picture cannot be encoded";
            return false;
        }
        std::ostringstream o;
        o << "<< /Type /XObject /Subtype /Image /Width " << pictures[i].image.cols << " /Height "
          << pictures[i].image.rows << " /ColorSpace /DeviceRGB /BitsPerComponent 8"
          << " /Filter /DCTDecode /Length " << jpeg.size() << " >>\nstream\n"
          << std::string(jpeg.begin(), jpeg.end()) << "\nendstream";
        // An empty picture keeps id 0, which no page refers to because Layout skips the same
        // pictures.
        imageIds[i] = nextId++;
        imageObjects.push_back(o.str());
    }
    std::ostringstream kids;
    // Page p is object 4 + 2p and its contents 5 + 2p: 4 and 5, then 6 and 7.
    for (std::size_t p = 0; p < pages.size(); ++p) kids << (4 + 2 * p) << " 0 R ";
    objects[0] = "<< /Type /Catalog /Pages 2 0 R >>";
    objects[1] =
        "<< /Type /Pages /Kids [" + kids.str() + "] /Count " + std::to_string(pages.size()) + " >>";
    objects[2] = "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>";
    for (std::size_t p = 0; p < pages.size(); ++p) {
        std::ostringstream content, xobjects;
        // Fixed notation, because PDF numbers have no exponent form such as 1e-05.
        content.setf(std::ios::fixed);
        content.precision(2);
        content << "BT /F1 14 Tf " << kMargin << " " << (kPageH - kMargin - 14) << " Td "
                << PdfText(heading + (pages.size() > 1
                                          ? "  (page " + std::to_string(p + 1) + " of " +
                                                std::to_string(pages.size()) + ")"
                                          : ""))
                << " Tj ET\n";
        for (const Placed& placed : pages[p]) {
            const std::string name = "Im" + std::to_string(placed.picture);
            xobjects << "/" << name << " " << imageIds[placed.picture] << " 0 R ";
            // An image is a unit square; cm stretches it to w by h and moves it to x, y. q and Q
            // confine that matrix, so the caption is placed in plain page points.
            content << "q " << placed.w << " 0 0 " << placed.h << " " << placed.x << " " << placed.y
                    << " cm /" << name << " Do Q\n"
                    << "BT /F1 8 Tf " << placed.x << " " << (placed.y - 10) << " Td "
                    << PdfText(pictures[placed.picture].caption) << " Tj ET\n";
        }
        const std::string stream = content.str();
        objects.push_back(
            "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 595.28 841.89] /Resources << "
            "/Font << /F1 3 0 R >> /XObject << " +
            xobjects.str() + ">> >> /Contents " + std::to_string(5 + 2 * p) + " 0 R >>");
        objects.push_back("<< /Length " + std::to_string(stream.size()) + " >>\nstream\n" + stream +
                          "endstream");
    }
    for (std::string& o : imageObjects) objects.push_back(std::move(o));

    std::string pdf = "%PDF-1.4\n%\xE2\xE3\xCF\xD3\n";
    std::vector<std::size_t> offsets;
    for (std::size_t i = 0; i < objects.size(); ++i) {
        // Taken before the object is appended: the offset is that of its "N 0 obj" line.
        offsets.push_back(pdf.size());
        pdf += std::to_string(i + 1) + " 0 obj\n" + objects[i] + "\nendobj\n";
    }
    const std::size_t xref = pdf.size();
    pdf += "xref\n0 " + std::to_string(objects.size() + 1) + "\n0000000000 65535 f \n";
    for (const std::size_t off : offsets) {
        char line[24];
        // Each entry must be exactly 20 bytes, so the space before the newline matters; 24 leaves
        // room for the terminating null.
        std::snprintf(line, sizeof line, "%010zu 00000 n \n", off);
        pdf += line;
    }
    pdf += "trailer\n<< /Size " + std::to_string(objects.size() + 1) +
           " /Root 1 0 R >>\nstartxref\n" + std::to_string(xref) + "\n%%EOF\n";
    // Binary mode, since a translated newline would shift every offset and stream length.
    std::ofstream out(file, std::ios::binary);
    out << pdf;
    // Closed before the test, so that a failure while flushing the last bytes is reported too.
    out.close();
    if (!out) {
        error = file.string() + " cannot be written";
        return false;
    }
    return true;
}

}  // namespace korvel::cli
