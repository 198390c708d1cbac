// The device states a skin author looks at before shipping a skin. The renderer's state sheet
// and the frame's states strip show the same ones, so a skin looks the same in both. No Qt in
// here: the tools use it too.
#pragma once

#include <cstdint>
#include <string>

#include "platform/kernel/device.h"

namespace device {

// Battery charge, in percent; then the battery charging.
inline constexpr int kStateBatteryPercents[] = {5, 15, 30, 60, 100};
// Program memory, store memory, the storage card and storage: the part of the total in use.
inline constexpr int kStateUsePercents[] = {10, 50, 90};
inline constexpr const char* kStateUseNames[] = {"low", "middle", "high"};
// The brightness slider: off, half and the maximum of the backlight's range.
inline constexpr std::uint32_t BrightnessOfState(int index, std::uint32_t maximum)
{
    return index == 0 ? 0 : index == 1 ? maximum / 2 : maximum;
}

// What stays free of a total at a use in percent.
inline constexpr std::uint64_t FreeAtUse(std::uint64_t total, int usePercent)
{
    return total - total / 100 * static_cast<std::uint64_t>(usePercent) -
           total % 100 * static_cast<std::uint64_t>(usePercent) / 100;
}

// The simulated device's figures as they were when made, put back when it goes, with one
// notification: drawing a state passes through the device without leaving a trace.
class DeviceSnapshot {
public:
    DeviceSnapshot() : profile_(kernel::Device().ProfileText()) {}
    ~DeviceSnapshot() { kernel::Device().RestoreProfileText(profile_); }
    DeviceSnapshot(const DeviceSnapshot&) = delete;
    DeviceSnapshot& operator=(const DeviceSnapshot&) = delete;

private:
    std::string profile_;
};

} // namespace device
