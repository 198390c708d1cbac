// The device-profile reader: any bytes read as a profile give a device without a crash, a
// throw or a hang (many card or backlight lines read in linear time), at most a screenful of
// error lines, and the device written back as a profile reads as the same device, cleanly.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz_support.h"
#include "platform/kernel/device.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    kernel::SimulatedDevice device;
    std::vector<std::string> errors;
    const bool clean = device.ApplyProfile(text, &errors);
    if (clean != errors.empty())
        fuzzsupport::Fail("the answer and the error lines disagree");
    // Twenty lines and one that counts the rest.
    if (errors.size() > 21)
        fuzzsupport::Fail("more error lines than a screenful");

    const std::string written = device.ProfileText();
    kernel::SimulatedDevice again;
    std::vector<std::string> againErrors;
    if (!again.RestoreProfileText(written, &againErrors))
        fuzzsupport::Fail("a written profile does not read back cleanly");
    if (again.ProfileText() != written)
        fuzzsupport::Fail("writing a device and reading it back changed it");
    if (device.Simulated() != !written.empty())
        fuzzsupport::Fail("a simulated device wrote no figure, or a host device wrote one");
    return 0;
}
