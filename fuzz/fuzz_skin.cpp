// Skin loading with icons. The input is a skin file, optionally followed by the separator
// "@@ICON@@" and the bytes of an icon, which are written beside the skin as i.png, i.gif, i.bmp
// and i.jpg (the seed skins name them). Properties: reading any file gives a complete document
// (six styles, every palette) unless its bytes are neither UTF-16LE nor UTF-8, and saving is stable: the file written
// from a loaded document, loaded and saved again, comes out byte for byte the same.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "core/ptr_array.h"
#include "fuzz_support.h"
#include "platform/com/com.h"
#include "skin/item_style.h"
#include "skin/skin_file.h"
#include "skin/vantel_skin.h"

namespace {

std::vector<std::uint8_t> ReadHostFile(const std::string& path)
{
    std::vector<std::uint8_t> bytes;
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (!file)
        fuzzsupport::Fail("a saved skin cannot be read back");
    std::uint8_t buffer[4096];
    for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, file)) > 0;)
        bytes.insert(bytes.end(), buffer, buffer + n);
    std::fclose(file);
    return bytes;
}

// The document of an existing file; null only for bytes that are neither UTF-16LE nor UTF-8,
// which the decoder of the same bytes refuses too.
CVantelSkin* Load(const std::u16string& path, const std::vector<std::uint8_t>& bytes)
{
    SkinFile read = ReadSkinFile(reinterpret_cast<const WCHAR*>(path.c_str()));
    if (read.failure == SkinFile::Failure::BadBytes) {
        const SkinBytes decoded =
            DecodeSkinBytes(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
        if (decoded.valid || decoded.badOffset >= bytes.size())
            fuzzsupport::Fail("bad bytes refused at an offset the decoder does not find");
        return nullptr;
    }
    if (read.failure != SkinFile::Failure::None || !read.skin)
        fuzzsupport::Fail("an existing skin file could not be read");
    return read.skin;
}

void CheckComplete(CVantelSkin* skin)
{
    ItemStyle* const indicators[] = {skin->GetBatteryStyle(), skin->GetMemoryStyle(), skin->GetStoreStyle(),
                                     skin->GetStorageStyle(), skin->GetCardStyle()};
    for (ItemStyle* style : indicators) {
        if (!style || !style->GetZones() || style->GetZones()->count < 4)
            fuzzsupport::Fail("an indicator style or its four palettes are missing");
        for (int i = 0; i < 4; ++i)
            if (!style->GetZones()->items[i])
                fuzzsupport::Fail("a zone palette is null");
    }
    ItemStyle* brightness = skin->GetBrightnessStyle();
    if (!brightness || !brightness->GetZones() || brightness->GetZones()->count < 1 ||
        !brightness->GetZones()->items[0])
        fuzzsupport::Fail("the brightness style or its palette is missing");
}

void Save(const std::u16string& path, CVantelSkin* skin)
{
    if (SaveSkin(reinterpret_cast<const WCHAR*>(path.c_str()), skin) != 1)
        fuzzsupport::Fail("a loaded skin could not be saved");
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    // The image readers' complaints about damaged files would bury the fuzzer's own output.
    setenv("QT_LOGGING_RULES", "*.warning=false", 0);
    CoInitializeEx(nullptr, COINIT_MULTITHREADED);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::u16string path = fuzzsupport::WriteSkinWithIcon(data, size);
    CVantelSkin* skin = Load(path, ReadHostFile(fuzzsupport::ScratchFolder() + "in.skin.ini"));
    if (!skin)
        return 0;
    CheckComplete(skin);
    const std::u16string first = fuzzsupport::ScratchDevicePath("first.skin.ini");
    Save(first, skin);
    delete skin;

    CVantelSkin* again = Load(first, ReadHostFile(fuzzsupport::ScratchFolder() + "first.skin.ini"));
    if (!again)
        fuzzsupport::Fail("a saved skin was refused");
    CheckComplete(again);
    const std::u16string second = fuzzsupport::ScratchDevicePath("second.skin.ini");
    Save(second, again);
    delete again;

    if (ReadHostFile(fuzzsupport::ScratchFolder() + "first.skin.ini") !=
        ReadHostFile(fuzzsupport::ScratchFolder() + "second.skin.ini"))
        fuzzsupport::Fail("saving a saved skin again changed the file");
    return 0;
}
