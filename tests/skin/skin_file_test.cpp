// The skin reader: the encodings a skin file comes in, read in place, and the bytes it refuses.
#include "skin/skin_file.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "skin/item_style.h"
#include "skin/vantel_skin.h"
#include "support/test_support.h"

namespace {

namespace fs = std::filesystem;
using testsupport::ScratchDir;
using testsupport::ToDevicePath;

std::string Bytes(const std::u16string& text, bool mark)
{
    const std::vector<std::uint8_t> bytes = testsupport::Utf16Bytes(text, mark);
    return std::string(bytes.begin(), bytes.end());
}

struct Fixture {
    const char* name;
    std::string bytes;
    SkinEncoding encoding;
    bool valid;
    std::size_t badOffset;    // when not valid
    bool holdsSections;       // when valid
    const char16_t* skinName; // the general section's name, when it has one
    const char16_t* vendor;   // its last line, which no line break may end
};

std::vector<Fixture> Fixtures()
{
    const std::string crlf = "[general]\r\nName=Caf\xC3\xA9 \xF0\x9F\x94\x8B\r\nVendor=Me\r\n";
    const std::u16string units = u"[general]\r\nName=Café 🔋\r\nVendor=Me\r\n";
    return {
        {"UTF-16LE with its mark", Bytes(units, true), SkinEncoding::Utf16, true, 0, true, u"Café 🔋", u"Me"},
        {"UTF-16LE without a mark", Bytes(units, false), SkinEncoding::Utf16Unmarked, true, 0, true, u"Café 🔋", u"Me"},
        {"UTF-8 without a mark", crlf, SkinEncoding::Utf8, true, 0, true, u"Café 🔋", u"Me"},
        {"UTF-8 with its mark", "\xEF\xBB\xBF" + crlf, SkinEncoding::Utf8Marked, true, 0, true, u"Café 🔋", u"Me"},
        {"UTF-8, bare LF, no final break", "[general]\nName=Plain\nVendor=Me", SkinEncoding::Utf8, true, 0, true,
         u"Plain", u"Me"},
        {"Latin-1: a lone byte", "[general]\nName=Caf\xE9\n", SkinEncoding::Utf8, false, 18, false, nullptr, nullptr},
        {"an overlong form", "[general]\nName=\xC0\xAF\n", SkinEncoding::Utf8, false, 15, false, nullptr, nullptr},
        {"a sequence cut at the end", "[general]\nName=\xE2\x82", SkinEncoding::Utf8, false, 15, false, nullptr,
         nullptr},
        {"a surrogate in UTF-8", "[general]\nName=\xED\xA0\x80\n", SkinEncoding::Utf8, false, 15, false, nullptr,
         nullptr},
        {"only the UTF-16 mark", "\xFF\xFE", SkinEncoding::Utf16, true, 0, false, nullptr, nullptr},
        {"only the UTF-8 mark", "\xEF\xBB\xBF", SkinEncoding::Utf8Marked, true, 0, false, nullptr, nullptr},
        {"an empty file", "", SkinEncoding::Utf8, true, 0, false, nullptr, nullptr},
        {"text of another kind", "root:x:0:0:root:/root:/bin/bash\n", SkinEncoding::Utf8, true, 0, false, nullptr,
         nullptr},
    };
}

// Each fixture read from a file as the editor and the tools read it.
TEST(SkinFile, ReadsEachEncodingAndRefusesBadBytesWithTheirOffset)
{
    ScratchDir scratch;
    for (const Fixture& f : Fixtures()) {
        SCOPED_TRACE(f.name);
        const fs::path file = scratch / "case.skin.ini";
        testsupport::WriteBytes(file, std::vector<std::uint8_t>(f.bytes.begin(), f.bytes.end()));
        SkinFile read = ReadSkinFile(ToDevicePath(file).c_str());
        std::unique_ptr<CVantelSkin> skin(read.skin);
        EXPECT_EQ(read.encoding, f.encoding);
        if (!f.valid) {
            EXPECT_EQ(read.failure, SkinFile::Failure::BadBytes);
            EXPECT_EQ(skin, nullptr);
            EXPECT_NE(read.message.find(u"starts at byte " + testsupport::U16(std::to_string(f.badOffset)) + u")"),
                      std::u16string::npos)
                << testsupport::U8(read.message);
            EXPECT_EQ(read.message.find(ToDevicePath(file)), 0u) << "the message does not name the file";
            EXPECT_EQ(DecodeSkinBytes(f.bytes).badOffset, f.badOffset);
            // LoadSkin refuses it too, with the same message, rather than open defaults.
            try {
                delete LoadSkin(ToDevicePath(file).c_str());
                ADD_FAILURE() << "LoadSkin opened bad bytes";
            } catch (const WCHAR* message) {
                EXPECT_EQ(std::u16string(message), read.message);
            }
            continue;
        }
        ASSERT_EQ(read.failure, SkinFile::Failure::None) << testsupport::U8(read.message);
        ASSERT_NE(skin, nullptr);
        EXPECT_EQ(read.holdsSections, f.holdsSections);
        EXPECT_EQ(HoldsSkinSections(ToDevicePath(file).c_str()), f.holdsSections);
        if (f.skinName) {
            ASSERT_NE(skin->GetSkinName(), nullptr);
            EXPECT_EQ(std::u16string(skin->GetSkinName()), f.skinName);
            ASSERT_NE(skin->GetVendor(), nullptr) << "the last line was dropped";
            EXPECT_EQ(std::u16string(skin->GetVendor()), f.vendor);
        }
    }
}

// A UTF-8 skin finds its icons beside itself, and saves as the device's form of the same text.
TEST(SkinFile, Utf8SkinFindsItsIconsInPlaceAndSavesAsTheDevicesForm)
{
    ScratchDir scratch;
    fs::copy_file(testsupport::InputPath("tools/battery.png"), scratch / "battery.png");
    const std::string text = "[general]\nName=Plain\n[battery]\nIconFile=battery.png\nIconPos=2,3\n";
    testsupport::WriteBytes(scratch / "utf8.skin.ini", std::vector<std::uint8_t>(text.begin(), text.end()));
    testsupport::WriteUtf16(scratch / "utf16.skin.ini", testsupport::U16(text));

    std::unique_ptr<CVantelSkin> utf8(LoadSkin(ToDevicePath(scratch / "utf8.skin.ini").c_str()));
    std::unique_ptr<CVantelSkin> utf16(LoadSkin(ToDevicePath(scratch / "utf16.skin.ini").c_str()));
    ASSERT_NE(utf8, nullptr);
    ASSERT_NE(utf8->GetBatteryStyle()->GetIcon(), nullptr) << "the icon beside the UTF-8 skin was not found";
    const RECT icon = utf8->GetBatteryStyle()->GetIconRect();
    EXPECT_GT(icon.right - icon.left, 0);

    ASSERT_EQ(SaveSkin(ToDevicePath(scratch / "from8.skin.ini").c_str(), utf8.get()), 1);
    ASSERT_EQ(SaveSkin(ToDevicePath(scratch / "from16.skin.ini").c_str(), utf16.get()), 1);
    const std::vector<std::uint8_t> saved = testsupport::ReadBytes(scratch / "from8.skin.ini");
    EXPECT_EQ(saved, testsupport::ReadBytes(scratch / "from16.skin.ini"));
    ASSERT_GE(saved.size(), 2u);
    EXPECT_EQ(saved[0], 0xFF);
    EXPECT_EQ(saved[1], 0xFE);
}

} // namespace
