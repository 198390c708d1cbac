#include "skin_tools/animate.h"

#include <algorithm>
#include <cstdint>

namespace tools {

namespace {

// Step i of n from a to b, the ends included.
std::int64_t Between(std::int64_t a, std::int64_t b, int i, int n) { return a + (b - a) * i / std::max(1, n - 1); }

} // namespace

std::vector<AnimationPhase> AnimationPhases(const AnimationRequest& request)
{
    const int n = std::max(2, request.framesPerPhase);
    const DeviceFigures base = request.render.figures;
    std::vector<AnimationPhase> phases = {
        {"discharge", {}, false}, {"charge", {}, true}, {"brightness", {}, false}, {"card", {}, false}};
    for (int i = 0; i < n; ++i) {
        DeviceFigures f = base;
        f.charging = false;
        f.externalPower = false;
        f.batteryPercent = static_cast<int>(Between(100, 0, i, n));
        phases[0].figures.push_back(f);

        f = base;
        f.charging = true;
        f.externalPower = true;
        f.batteryPercent = static_cast<int>(Between(0, 100, i, n));
        phases[1].figures.push_back(f);

        f = base;
        f.backlight = static_cast<std::uint32_t>(Between(0, base.backlightMax, i, n));
        phases[2].figures.push_back(f);

        f = base;
        f.cardFree = static_cast<std::uint64_t>(Between(static_cast<std::int64_t>(base.cardTotal), 0, i, n));
        phases[3].figures.push_back(f);
    }
    return phases;
}

Animation RenderAnimation(CVantelSkin* skin, const AnimationRequest& request)
{
    Animation animation;
    const int delay = std::max(1, (request.delayMs + 5) / 10);
    std::vector<Picture> pictures;
    for (const AnimationPhase& phase : AnimationPhases(request)) {
        if (phase.keepItems) {
            std::vector<Picture> drawn = RenderStackSequence(skin, request.render, phase.figures);
            for (Picture& p : drawn)
                pictures.push_back(std::move(p));
            continue;
        }
        for (const DeviceFigures& f : phase.figures) {
            RenderRequest one = request.render;
            one.figures = f;
            pictures.push_back(RenderStack(skin, one));
        }
    }
    for (const Picture& p : pictures) {
        if (!p.error.empty()) {
            animation.error = p.error;
            return animation;
        }
        animation.width = std::max(animation.width, p.surface.width);
        animation.height = std::max(animation.height, p.surface.height);
    }
    // Every frame on the largest picture's size (a slider's knob may reach further at one end).
    const std::uint32_t background = gdi::PixelFromColor(request.render.background);
    for (const Picture& p : pictures) {
        GifFrame frame;
        frame.delayCentiseconds = delay;
        frame.pixels.assign(static_cast<std::size_t>(animation.width) * animation.height, background);
        for (int y = 0; y < p.surface.height; ++y)
            std::copy_n(&p.surface.pixels[static_cast<std::size_t>(y) * p.surface.width], p.surface.width,
                        &frame.pixels[static_cast<std::size_t>(y) * animation.width]);
        animation.frames.push_back(std::move(frame));
    }
    return animation;
}

} // namespace tools
