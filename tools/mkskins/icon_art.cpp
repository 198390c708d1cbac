#include "icon_art.h"

#include <algorithm>
#include <cmath>
#include <functional>

namespace mkskins {
namespace {

// Distance fields in icon units (the icons are designed on a 32-unit square).
using Field = std::function<double(double x, double y)>;

Field RoundBox(double x0, double y0, double x1, double y1, double radius)
{
    return [=](double x, double y) {
        double cx = (x0 + x1) / 2, cy = (y0 + y1) / 2;
        double hx = (x1 - x0) / 2 - radius, hy = (y1 - y0) / 2 - radius;
        double qx = std::fabs(x - cx) - hx, qy = std::fabs(y - cy) - hy;
        double ox = std::max(qx, 0.0), oy = std::max(qy, 0.0);
        return std::hypot(ox, oy) + std::min(std::max(qx, qy), 0.0) - radius;
    };
}

Field Disc(double cx, double cy, double radius)
{
    return [=](double x, double y) { return std::hypot(x - cx, y - cy) - radius; };
}

Field Ellipse(double cx, double cy, double rx, double ry)
{
    // Not an exact distance, close enough for edges a pixel wide.
    return [=](double x, double y) {
        double dx = (x - cx) / rx, dy = (y - cy) / ry;
        double k = std::hypot(dx, dy);
        return (k - 1.0) * std::min(rx, ry);
    };
}

Field Capsule(double ax, double ay, double bx, double by, double radius)
{
    return [=](double x, double y) {
        double px = x - ax, py = y - ay, vx = bx - ax, vy = by - ay;
        double t = std::clamp((px * vx + py * vy) / (vx * vx + vy * vy), 0.0, 1.0);
        return std::hypot(px - vx * t, py - vy * t) - radius;
    };
}

// The side of the line through a and b that lies to the right of a->b is inside.
Field HalfPlane(double ax, double ay, double bx, double by)
{
    return [=](double x, double y) {
        double nx = by - ay, ny = ax - bx;
        double len = std::hypot(nx, ny);
        return -((x - ax) * nx + (y - ay) * ny) / len;
    };
}

Field Union(Field a, Field b)
{
    return [=](double x, double y) { return std::min(a(x, y), b(x, y)); };
}
Field Intersect(Field a, Field b)
{
    return [=](double x, double y) { return std::max(a(x, y), b(x, y)); };
}
Field Subtract(Field a, Field b)
{
    return [=](double x, double y) { return std::max(a(x, y), -b(x, y)); };
}
Field Grow(Field a, double by)
{
    return [=](double x, double y) { return a(x, y) - by; };
}

using Paint = std::function<Rgba(double x, double y)>;

Paint Solid(Rgba c)
{
    return [=](double, double) { return c; };
}

Paint Vertical(Rgba top, Rgba bottom, double y0, double y1)
{
    return [=](double, double y) {
        double t = std::clamp((y - y0) / (y1 - y0), 0.0, 1.0);
        return Rgba{top.r + (bottom.r - top.r) * t, top.g + (bottom.g - top.g) * t, top.b + (bottom.b - top.b) * t,
                    top.a + (bottom.a - top.a) * t};
    };
}

class Painter {
public:
    Painter(const IconTheme& theme, int size) : theme_(theme), size_(size)
    {
        picture_.width = size;
        picture_.height = size;
        picture_.pixels.assign(static_cast<std::size_t>(size) * size, Rgba{});
    }

    void Fill(const Field& field, const Paint& paint)
    {
        const double scale = 32.0 / size_;
        for (int py = 0; py < size_; ++py) {
            for (int px = 0; px < size_; ++px) {
                double x = (px + 0.5) * scale, y = (py + 0.5) * scale;
                double d = field(x, y) / scale; // in pixels
                double cover = theme_.antialias ? std::clamp(0.5 - d, 0.0, 1.0) : (d < 0 ? 1.0 : 0.0);
                if (cover <= 0)
                    continue;
                Rgba c = paint(x, y);
                Over(picture_.pixels[static_cast<std::size_t>(py) * size_ + px], c, c.a * cover);
            }
        }
    }

    // A body with its outline: the outline colour under the whole shape, the body inset by one
    // unit, the gloss over the upper half of the body.
    void Body(const Field& field, double top, double bottom, bool gloss = true)
    {
        Fill(field, Solid(theme_.outline));
        Field inner = Grow(field, -1.25);
        if (theme_.antialias)
            Fill(inner, Vertical(theme_.bodyTop, theme_.bodyBottom, top, bottom));
        else
            Fill(inner, Solid(theme_.bodyTop));
        if (gloss && theme_.highlight.a > 0) {
            double mid = (top + bottom) / 2;
            Rgba clear = theme_.highlight;
            clear.a = 0;
            Fill(Intersect(inner, HalfPlane(0, mid, 32, mid)), Vertical(theme_.highlight, clear, top, mid));
        }
    }

    Picture Take() { return std::move(picture_); }
    const IconTheme& theme() const { return theme_; }

private:
    static void Over(Rgba& dst, const Rgba& src, double alpha)
    {
        double outA = alpha + dst.a * (1 - alpha);
        if (outA <= 0) {
            dst = Rgba{};
            return;
        }
        auto mix = [&](double s, double d) { return (s * alpha + d * dst.a * (1 - alpha)) / outA; };
        dst = Rgba{mix(src.r, dst.r), mix(src.g, dst.g), mix(src.b, dst.b), outA};
    }

    IconTheme theme_;
    int size_;
    Picture picture_;
};

void Battery(Painter& p)
{
    const IconTheme& t = p.theme();
    Field nub = RoundBox(26, 12.5, 30.5, 19.5, 1.5);
    p.Fill(nub, Solid(t.outline));
    p.Fill(Grow(nub, -1.25), Solid(t.face));
    p.Body(RoundBox(1.5, 8, 27.5, 24, 3), 8, 24);
    // Three charge segments, the battery's level at a glance.
    for (int i = 0; i < 3; ++i) {
        double x = 4.5 + i * 7;
        p.Fill(RoundBox(x, 11, x + 5.5, 21, 1), Solid(t.accent));
    }
}

void Memory(Painter& p)
{
    const IconTheme& t = p.theme();
    for (int i = 0; i < 5; ++i) {
        double x = 6.5 + i * 4.5;
        p.Fill(RoundBox(x, 3, x + 2.5, 29, 0.8), Solid(t.outline));
    }
    p.Body(RoundBox(4, 7, 28, 25, 2), 7, 25);
    p.Fill(Disc(8.5, 11.5, 1.8), Solid(t.accent));
    p.Fill(RoundBox(11, 14, 25, 19, 1), Solid(t.face));
}

void Store(Painter& p)
{
    const IconTheme& t = p.theme();
    // Three stacked disks, the lowest first, each with a lit top face.
    for (int i = 2; i >= 0; --i) {
        double y = 7 + i * 7.5;
        Field disk = Union(Ellipse(16, y + 5, 12, 4), Union(RoundBox(4, y, 28, y + 5, 0), Ellipse(16, y, 12, 4)));
        p.Body(disk, y - 4, y + 9, false);
        p.Fill(Grow(Ellipse(16, y, 12, 4), -1.25), Solid(i == 0 ? t.accent : t.face));
    }
}

void Brightness(Painter& p)
{
    const IconTheme& t = p.theme();
    const double pi = 3.14159265358979323846;
    for (int k = 0; k < 8; ++k) {
        double a = k * pi / 4;
        double c = std::cos(a), s = std::sin(a);
        Field ray = Capsule(16 + c * 10.5, 16 + s * 10.5, 16 + c * 13.5, 16 + s * 13.5, 1.6);
        p.Fill(ray, Solid(t.outline));
        p.Fill(Grow(ray, -1.0), Solid(t.sun));
    }
    Field sun = Disc(16, 16, 8);
    p.Fill(sun, Solid(t.outline));
    p.Fill(Grow(sun, -1.25), Solid(t.sun));
    if (t.highlight.a > 0) {
        Rgba clear = t.highlight;
        clear.a = 0;
        p.Fill(Disc(14, 13.5, 4), Vertical(t.highlight, clear, 9.5, 17.5));
    }
}

void Card(Painter& p)
{
    const IconTheme& t = p.theme();
    Field card = Subtract(RoundBox(6, 2, 26, 30, 2), HalfPlane(19.5, 2, 26, 8.5));
    p.Body(card, 2, 30);
    for (int i = 0; i < 4; ++i) {
        double x = 9 + i * 3.5;
        p.Fill(RoundBox(x, 4.5, x + 2, 10, 0.5), Solid(t.accent));
    }
    p.Fill(RoundBox(9, 17, 23, 26, 1.5), Solid(t.face));
}

void Storage(Painter& p)
{
    const IconTheme& t = p.theme();
    p.Body(RoundBox(2, 9, 30, 24, 3), 9, 24);
    p.Fill(RoundBox(5, 17.5, 21, 20.5, 1), Solid(t.face));
    Field led = Disc(25.5, 19, 2);
    p.Fill(led, Solid(t.outline));
    p.Fill(Grow(led, -0.9), Solid(t.accent));
}

} // namespace

Picture DrawIcon(IconKind kind, const IconTheme& theme, int size)
{
    Painter p(theme, size);
    switch (kind) {
    case IconKind::Battery:
        Battery(p);
        break;
    case IconKind::Memory:
        Memory(p);
        break;
    case IconKind::Store:
        Store(p);
        break;
    case IconKind::Brightness:
        Brightness(p);
        break;
    case IconKind::Card:
        Card(p);
        break;
    case IconKind::Storage:
        Storage(p);
        break;
    }
    return p.Take();
}

std::vector<std::uint32_t> KeyedPixels(const Picture& picture, std::uint32_t keyRgb)
{
    std::vector<std::uint32_t> out;
    out.reserve(picture.pixels.size());
    for (const Rgba& c : picture.pixels) {
        if (c.a <= 0.5) {
            out.push_back(keyRgb);
            continue;
        }
        auto q = [](double v) { return static_cast<std::uint32_t>(std::lround(std::clamp(v, 0.0, 255.0))); };
        out.push_back((q(c.r) << 16) | (q(c.g) << 8) | q(c.b));
    }
    return out;
}

} // namespace mkskins
