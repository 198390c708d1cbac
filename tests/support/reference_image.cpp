#include "support/reference_image.h"

#include <QColor>
#include <QImage>

#include <fstream>
#include <sstream>

#include "support/test_support.h"

namespace testsupport {

gdi::Surface LoadPng(const std::filesystem::path& path)
{
    QImage image;
    if (!image.load(QString::fromStdString(path.string())))
        return {};
    image = image.convertToFormat(QImage::Format_RGB32);
    gdi::Surface surface(image.width(), image.height());
    for (int y = 0; y < image.height(); ++y) {
        const auto* row = reinterpret_cast<const std::uint32_t*>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x)
            surface.At(x, y) = gdi::kOpaque | (row[x] & 0xFFFFFFu);
    }
    return surface;
}

namespace {

QImage ToImage(const gdi::Surface& surface)
{
    QImage image(surface.width, surface.height, QImage::Format_RGB32);
    for (int y = 0; y < surface.height; ++y)
        for (int x = 0; x < surface.width; ++x)
            image.setPixel(x, y, surface.At(x, y));
    return image;
}

std::string Hex(std::uint32_t pixel)
{
    char text[16];
    std::snprintf(text, sizeof text, "%06X", pixel & 0xFFFFFFu);
    return text;
}

} // namespace

std::string CompareWithReference(const gdi::Surface& actual, const gdi::Surface& expected, const std::string& name)
{
    std::ostringstream report;
    if (actual.width != expected.width || actual.height != expected.height) {
        report << name << ": size " << actual.width << "x" << actual.height << ", expected " << expected.width << "x"
               << expected.height;
    } else {
        int differing = 0;
        for (int y = 0; y < actual.height; ++y)
            for (int x = 0; x < actual.width; ++x)
                if ((actual.At(x, y) & 0xFFFFFFu) != (expected.At(x, y) & 0xFFFFFFu)) {
                    if (differing < 8)
                        report << (differing ? ", " : name + ": ") << "(" << x << "," << y << ") "
                               << Hex(actual.At(x, y)) << " expected " << Hex(expected.At(x, y));
                    ++differing;
                }
        if (differing == 0)
            return {};
        report << " ... " << differing << " pixels differ";
    }
    ToImage(actual).save(QString::fromStdString(OutputPath(name + ".actual.png").string()));
    if (actual.width == expected.width && actual.height == expected.height) {
        QImage diff = ToImage(expected);
        for (int y = 0; y < diff.height(); ++y)
            for (int x = 0; x < diff.width(); ++x) {
                if ((actual.At(x, y) & 0xFFFFFFu) != (expected.At(x, y) & 0xFFFFFFu)) {
                    diff.setPixel(x, y, qRgb(255, 0, 255));
                } else {
                    QColor c(diff.pixel(x, y));
                    diff.setPixel(x, y, qRgb(c.red() / 3, c.green() / 3, c.blue() / 3));
                }
            }
        diff.save(QString::fromStdString(OutputPath(name + ".diff.png").string()));
    }
    report << " (pictures in " << OutputPath(name).parent_path().string() << ")";
    return report.str();
}

std::vector<ReferenceCase> ReferenceCases(const std::string& command)
{
    std::vector<ReferenceCase> cases;
    std::ifstream in(InputPath("gdi-reference/manifest.tsv"));
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream fields(line);
        ReferenceCase c;
        std::string rest;
        if (!std::getline(fields, c.name, '\t') || !std::getline(fields, rest))
            continue;
        std::istringstream words(rest);
        words >> c.command;
        if (c.command != command)
            continue;
        for (std::string word; words >> word;)
            c.args.push_back(word);
        cases.push_back(c);
    }
    return cases;
}

std::filesystem::path ReferencePicture(const std::string& caseName)
{
    return InputPath("gdi-reference/" + caseName + ".png");
}

gdi::Surface ReferenceCanvas(int width, int height) { return gdi::Surface(width, height, false, kReferenceBackground); }

int IntArg(const ReferenceCase& c, std::size_t i) { return i < c.args.size() ? std::stoi(c.args[i]) : 0; }

COLORREF ColorArg(const ReferenceCase& c, std::size_t i)
{
    const unsigned long rgb = i < c.args.size() ? std::stoul(c.args[i], nullptr, 16) : 0;
    return RGB(static_cast<int>((rgb >> 16) & 0xFF), static_cast<int>((rgb >> 8) & 0xFF), static_cast<int>(rgb & 0xFF));
}

std::string CompareWithCase(const gdi::Surface& actual, const ReferenceCase& c)
{
    const gdi::Surface expected = LoadPng(ReferencePicture(c.name));
    if (expected.width == 0)
        return c.name + ": reference picture missing";
    return CompareWithReference(actual, expected, c.name);
}

} // namespace testsupport
