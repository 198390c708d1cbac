// A stand-in for the vendor's backlight library. The getters fill the level they are handed;
// the setters change what the getters report. IPAQ_WITHOUT_SET_ON_POWER leaves one entry point
// out; IPAQ_SILENT has getters that leave the level untouched.
#include <cstdint>

namespace {
std::uint32_t onPower = 13;
std::uint32_t onBattery = 7;
} // namespace

extern "C" {

#ifndef IPAQ_WITHOUT_SET_ON_POWER
__attribute__((visibility("default"))) int iPAQSetOnPowerBrightnessLevel(std::uint32_t level)
{
    onPower = level;
    return 1;
}
#endif

__attribute__((visibility("default"))) int iPAQSetOnBatteryBrightnessLevel(std::uint32_t level)
{
    onBattery = level;
    return 1;
}

__attribute__((visibility("default"))) int iPAQGetOnPowerBrightnessLevel(std::uint32_t* level)
{
#ifndef IPAQ_SILENT
    *level = onPower;
#else
    (void)level;
#endif
    return 1;
}

__attribute__((visibility("default"))) int iPAQGetOnBatteryBrightnessLevel(std::uint32_t* level)
{
#ifndef IPAQ_SILENT
    *level = onBattery;
#else
    (void)level;
#endif
    return 1;
}

} // extern "C"
