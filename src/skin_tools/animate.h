// An animated picture of a skin's items through the device's states: the battery discharging
// from 100 % to 0, charging again (with the device's charging animation), the brightness slider
// across its range and the storage card filling up.
#pragma once

#include <string>
#include <vector>

#include "skin_tools/gif_writer.h"
#include "skin_tools/render.h"

class CVantelSkin;

namespace tools {

struct AnimationRequest {
    RenderRequest render;    // screen, background, and the figures the phases do not vary
    int framesPerPhase = 20; // 2 or more
    int delayMs = 100;       // per frame
};

// One phase of the animation: its name and the figures of each of its frames.
struct AnimationPhase {
    std::string name;
    std::vector<DeviceFigures> figures;
    bool keepItems; // the same items throughout, so the battery's charging animation moves on
};
std::vector<AnimationPhase> AnimationPhases(const AnimationRequest& request);

struct Animation {
    int width = 0;
    int height = 0;
    std::vector<GifFrame> frames; // before merging repeated frames
    std::string error;
};
Animation RenderAnimation(CVantelSkin* skin, const AnimationRequest& request);

} // namespace tools
