// The tools on any skin: the checker and the renderer read skin files that nobody vetted. The
// input is split as for fuzz_skin (skin, then "@@ICON@@" and an icon written as i.png, i.gif,
// i.bmp and i.jpg). Properties: the checker always checks an existing file, every finding names
// its problem, and the renderer draws a picture within its size limit or refuses with a reason.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "skin_tools/check.h"
#include "skin_tools/cli.h"
#include "skin_tools/render.h"
#include "fuzz_support.h"
#include "skin/vantel_skin.h"

namespace {

void CheckPicture(const tools::Picture& picture)
{
    if (picture.error.empty()) {
        const gdi::Surface& s = picture.surface;
        if (s.width < 1 || s.height < 1 || s.width > tools::kMaxPictureSide || s.height > tools::kMaxPictureSide ||
            s.pixels.size() != static_cast<std::size_t>(s.width) * s.height)
            fuzzsupport::Fail("a picture's size is out of range");
    } else if (picture.error.find("beyond the limit") == std::string::npos) {
        fuzzsupport::Fail("the renderer refused a skin for another reason than its size");
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    tools::StartPlatform();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    fuzzsupport::WriteSkinWithIcon(data, size);
    const std::string path = fuzzsupport::ScratchFolder() + "in.skin.ini";

    // Bytes that are neither UTF-16LE nor UTF-8 are refused by both tools, with that reason.
    const tools::CheckReport report = tools::CheckSkin(path, tools::CheckOptions{});
    const bool badBytes = report.error.find("neither UTF-16 nor UTF-8 text") != std::string::npos;
    if (!report.error.empty() && !badBytes)
        fuzzsupport::Fail("the checker could not check an existing file");
    for (const tools::Finding& finding : report.findings)
        if (finding.message.empty())
            fuzzsupport::Fail("a finding without a message");

    std::string error;
    CVantelSkin* skin = tools::OpenSkin(path, &error);
    if (!skin && badBytes && error.find("neither UTF-16 nor UTF-8 text") != std::string::npos)
        return 0;
    if (!skin || badBytes)
        fuzzsupport::Fail("an existing skin could not be opened, or the tools disagree on its bytes");
    tools::RenderRequest request;
    CheckPicture(tools::RenderStack(skin, request));
    CheckPicture(tools::RenderItem(skin, size % 6, request));
    delete skin;
    return 0;
}
