// The checker over a document in memory, as the editor's Problems list runs it: each edit brings
// its findings and undoing it clears them, the findings name the item and part to select, and the
// file checker finds the same in the saved file.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <memory>
#include <set>
#include <string>

#include "core/ptr_array.h"
#include "draw/glass.h"
#include "platform/com/com.h"
#include "platform/gdi/font.h"
#include "platform/kernel/files.h"
#include "skin/item_style.h"
#include "skin/vantel_skin.h"
#include "skin_tools/check.h"
#include "support/test_support.h"

namespace fs = std::filesystem;
using testsupport::ScratchDir;

namespace {

// Holds a loaded copy of one skin that each test may change freely, and runs the checker on it in
// memory.
class CheckDocumentTest : public testing::Test {
protected:
    static void SetUpTestSuite() { CoInitializeEx(nullptr, COINIT_MULTITHREADED); }

    void SetUp() override
    {
        // The scale is global to the program, so it is set for each test and does not depend on
        // what ran before.
        gdi::SetScreenScale(2);
        // The skin is copied together with the other files whose names begin the same way, so
        // tests edit and save in the scratch folder and leave the data folder alone.
        for (const auto& entry : fs::directory_iterator(fs::path(GARBWISE_DATA_DIR) / "skins"))
            if (entry.path().filename().string().starts_with("aqua"))
                fs::copy_file(entry.path(), scratch_ / entry.path().filename());
        path_ = (scratch_ / "aqua.skin.ini").string();
        // The converted path is a temporary that lives until the end of this statement, long
        // enough for the load.
        skin_.reset(LoadSkin(reinterpret_cast<const WCHAR*>(kernel::DevicePath(path_).c_str())));
        ASSERT_NE(skin_, nullptr);
    }

    // A check that could not run reports an error and may carry no findings; the expectation keeps
    // that from passing as a clean skin.
    std::vector<tools::Finding> Findings()
    {
        const tools::CheckReport report = tools::CheckDocument(skin_.get(), path_, tools::CheckOptions{});
        EXPECT_EQ(report.error, "");
        return report.findings;
    }

    static std::set<std::string> Codes(const std::vector<tools::Finding>& findings)
    {
        std::set<std::string> codes;
        for (const tools::Finding& f : findings)
            codes.insert(f.code);
        return codes;
    }

    ScratchDir scratch_;
    std::string path_;
    // Declared after the scratch folder and so destroyed before it: the skin is gone by the time
    // its files are removed.
    std::unique_ptr<CVantelSkin> skin_;
};

TEST_F(CheckDocumentTest, EachEditBringsItsFindingsAndUndoingItClearsThem)
{
    // The unedited skin must be clean, or the findings below could not be put down to the edits.
    // The text after << is evaluated only on failure, when the list is not empty and front() is
    // valid.
    ASSERT_EQ(Findings().size(), 0u) << Findings().front().message;
    using Edit = std::function<void(ItemStyle&)>;
    const struct {
        const char* name;
        Edit edit;
        std::set<std::string> codes; // each must be among the findings
        // In this table 0 is the icon, 1 the bar, 2 the value text and 3 the label.
        int part;                    // the part the first finding of the battery names
    } cases[] = {
        {"a bar 9999 pixels wide",
         [](ItemStyle& s) { s.indicatorRect.right = s.indicatorRect.left + 9999; },
         {"part-outside-item", tools::kRenderRefusesCode},
         1},
        {"red above yellow",
         [](ItemStyle& s) {
             // Red at 50 above yellow at 35 leaves the yellow zone no room.
             s.SetRedLimit(50);
             s.SetYellowLimit(35);
         },
         {"bad-value"},
         1},
        {"a label too narrow for its text",
         [](ItemStyle& s) { s.labelRect.right = s.labelRect.left + 8; },
         {"text-too-narrow"},
         3},
        {"a label whose descenders its rectangle cuts",
         [](ItemStyle& s) { s.SetLabel(u"Juicy"); },
         {"text-too-short"},
         3},
        {"a white label on the white Today screen",
         [](ItemStyle& s) {
             s.labelColor = RGB(250, 250, 250);
             s.labelColorSet = true;
         },
         {"low-contrast"},
         3},
        {"a value text on the bar in the bar's own colour",
         [](ItemStyle& s) {
             // The text is moved onto the bar so that the bar's colour becomes its background. The
             // cast relies on the third zone being a glass rectangle.
             s.textRect = s.indicatorRect;
             s.textColor = static_cast<CGlassRect*>(s.GetZones()->items[2])->Color3;
             s.textColorSet = true;
         },
         {"low-contrast"},
         2},
        {"a missing icon file",
         [](ItemStyle& s) {
             s.SetIconFile(u"gone.png");
             s.LoadIcon(nullptr);
         },
         {"icon-not-found"},
         0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Taken before the edit, so that the case can be undone from it and the next one starts
        // from a clean skin, whatever the order of the table.
        const std::u16string before = SkinText(skin_.get());
        c.edit(*skin_->GetBatteryStyle());
        const std::vector<tools::Finding> found = Findings();
        // The listed codes must be present, but others may come with them: one edit can break
        // several rules.
        for (const std::string& code : c.codes)
            EXPECT_TRUE(Codes(found).count(code)) << code;
        // The first finding that belongs to the battery and names a part; findings about the item
        // as a whole have a negative part and are passed over.
        const auto onBattery = std::find_if(found.begin(), found.end(), [](const tools::Finding& f) {
            return tools::FindingItemKind(f) == 0 && tools::FindingPart(f) >= 0;
        });
        // Must stop here on failure, since the iterator is dereferenced next.
        ASSERT_NE(onBattery, found.end());
        EXPECT_EQ(tools::FindingPart(*onBattery), c.part) << onBattery->key;

        // Back to the skin as it was: no finding is left.
        const std::u16string folder = kernel::DevicePath(scratch_.path().string()) + u"\\";
        skin_.reset(SkinFromText(before, reinterpret_cast<const WCHAR*>(folder.c_str())));
        EXPECT_EQ(Findings().size(), 0u);
    }
}

// The list and garbwise-check hold the same findings for the same document.
TEST_F(CheckDocumentTest, TheFileCheckerFindsTheSameInTheSavedFile)
{
    // Three separate faults in two items: a bar too wide, a pale label, and a red threshold above
    // the yellow one.
    ItemStyle& battery = *skin_->GetBatteryStyle();
    battery.indicatorRect.right += 500;
    battery.labelColor = RGB(255, 255, 240);
    battery.labelColorSet = true;
    skin_->GetMemoryStyle()->SetRedLimit(60);
    const std::vector<tools::Finding> inMemory = Findings();
    // Guards the comparison below, which two empty lists would pass.
    ASSERT_GE(inMemory.size(), 3u);
    // Saved beside the copied files, so names relative to the skin lead to the same files as
    // before.
    const fs::path saved = scratch_ / "saved.skin.ini";
    ASSERT_EQ(SaveSkin(reinterpret_cast<const WCHAR*>(kernel::DevicePath(saved.string()).c_str()), skin_.get()), 1);
    const tools::CheckReport onDisk = tools::CheckSkin(saved.string(), tools::CheckOptions{});
    ASSERT_EQ(onDisk.error, "");
    // Both lists as text, shown when their lengths differ, to tell which finding is missing on
    // which side.
    std::string both;
    for (const auto& f : inMemory)
        both += "memory: " + f.code + " " + f.message + "\n";
    for (const auto& f : onDisk.findings)
        both += "disk: " + f.code + " " + f.message + "\n";
    ASSERT_EQ(onDisk.findings.size(), inMemory.size()) << both;
    // Compared position by position, so the order of the findings must agree as well.
    for (std::size_t i = 0; i < inMemory.size(); ++i) {
        EXPECT_EQ(onDisk.findings[i].code, inMemory[i].code);
        EXPECT_EQ(onDisk.findings[i].section, inMemory[i].section);
        EXPECT_EQ(onDisk.findings[i].key, inMemory[i].key);
        EXPECT_EQ(onDisk.findings[i].message, inMemory[i].message);
    }
}

} // namespace
