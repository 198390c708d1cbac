// The main window's commands through their menus and dialogs: "Save as..." with a name, an
// empty one and refused ones; OK asking and closing after both answers; "Geometry" on the icon
// and after cancel; "Edit label"; "Tune zones"; "Customize color"; "Change icon".
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <fstream>

#include "items/vantel_item.h"
#include "platform/user/common_controls.h"
#include "platform/user/controls.h"
#include "skin/item_style.h"
#include "skin/vantel_skin.h"
#include "ui/geometry_dialog.h"
#include "ui/main_window_fixture.h"

namespace {

class Commands : public MainWindow {
protected:
    static void Command(HWND window, int id)
    {
        SendMessageW(window, WM_COMMAND, MAKEWPARAM(static_cast<WORD>(id), 0), 0);
    }
    // Types a text into the edit dialog on top and confirms it.
    static void TypeAndConfirm(const std::u16string& text)
    {
        HWND dialog = GetForegroundWindow();
        SetDlgItemTextW(dialog, 1002, text.c_str());
        Command(dialog, IDOK);
    }
    // Selects the row of the explorer on top whose text holds part, as a tap on it does, and
    // answers its text; empty when no row holds it.
    static std::u16string SelectExplorerRow(const std::u16string& part)
    {
        HWND list = GetDlgItem(GetForegroundWindow(), 1000);
        const int rows = static_cast<int>(SendMessageW(list, LVM_GETITEMCOUNT, 0, 0));
        for (int row = 0; row < rows; ++row) {
            WCHAR text[MAX_PATH] = {0};
            LVITEMW item{};
            item.iItem = row;
            item.pszText = text;
            item.cchTextMax = MAX_PATH;
            SendMessageW(list, LVM_GETITEMTEXTW, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(&item));
            if (std::u16string(text).find(part) == std::u16string::npos)
                continue;
            LVITEMW select{};
            select.state = select.stateMask = LVIS_SELECTED | LVIS_FOCUSED;
            SendMessageW(list, LVM_SETITEMSTATE, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(&select));
            SendMessageW(list, LVM_SETSELECTIONMARK, 0, row);
            return text;
        }
        return {};
    }
};

TEST_F(Commands, SaveAsWritesBesideTheOpenSkinAndEditingGoesOnOnTheOpenedFile)
{
    Run([&](CGarbwiseDialog& dialog, HWND window) {
        ASSERT_TRUE(Open(dialog, "skins\\aqua.skin.ini"));
        const std::u16string opened = dialog.GetSkinPath();
        std::u16string proposed;
        std::u16string shown;
        guitest::Later([&] {
            WCHAR text[64];
            GetDlgItemTextW(GetForegroundWindow(), 1002, text, 64);
            proposed = text;
            TypeAndConfirm(u"mine");
            guitest::Later([&] { shown = AnswerBox(IDOK); });
        });
        Command(window, 101);
        EXPECT_EQ(proposed, u"newskin");
        const std::u16string expected = dir.DevicePath("skins") + u"\\mine.skin.ini";
        EXPECT_EQ(shown, expected);
        EXPECT_TRUE(fs::exists(dir / "skins" / "mine.skin.ini"));
        EXPECT_EQ(std::u16string(dialog.GetSkinPath()), opened);
        EXPECT_EQ(Label(window), u"skins\\aqua.skin.ini");

        // An empty name writes ".skin.ini" in the same folder.
        guitest::Later([&] {
            TypeAndConfirm(u"");
            guitest::Later([&] { AnswerBox(IDOK); });
        });
        Command(window, 101);
        EXPECT_TRUE(fs::exists(dir / "skins" / ".skin.ini"));
    });
}

TEST_F(Commands, SaveAsRefusesNamesTheDeviceCannotHoldAndAsksAgain)
{
    // clang-format off
    const std::u16string refused[] = {u"a/b", u"a\\b", u"a:b", u"a*b", u"a?b", u"a\"b", u"a<b", u"a>b", u"a|b", u"a\tb"};
    // clang-format on
    Run([&](CGarbwiseDialog& dialog, HWND window) {
        ASSERT_TRUE(Open(dialog, "skins\\aqua.skin.ini"));
        for (const std::u16string& name : refused) {
            std::u16string warning;
            std::u16string again;
            guitest::Later([&] {
                TypeAndConfirm(name);
                guitest::Later([&] {
                    warning = AnswerBox(IDOK);
                    // The dialog comes back with what was typed; cancel ends it.
                    guitest::Later([&] {
                        WCHAR text[64];
                        GetDlgItemTextW(GetForegroundWindow(), 1002, text, 64);
                        again = text;
                        Command(GetForegroundWindow(), IDCANCEL);
                    });
                });
            });
            Command(window, 101);
            EXPECT_NE(warning.find(u"cannot hold"), std::u16string::npos) << U8(name);
            EXPECT_EQ(again, name);
        }
        // A path beyond 259 characters.
        std::u16string warning;
        guitest::Later([&] {
            TypeAndConfirm(std::u16string(190, u'n'));
            guitest::Later([&] {
                warning = AnswerBox(IDOK);
                guitest::Later([&] { Command(GetForegroundWindow(), IDCANCEL); });
            });
        });
        Command(window, 101);
        EXPECT_NE(warning.find(u"longer than 259"), std::u16string::npos) << U8(warning);
        int skins = 0;
        for (const auto& entry : fs::directory_iterator(dir / "skins"))
            skins += entry.path().extension() == ".ini";
        EXPECT_EQ(skins, 2) << "only aqua and classic";
    });
}

TEST_F(Commands, OkAsksAndClosesAfterYesAndAfterNoCancelClosesWithoutAsking)
{
    for (int answer : {IDYES, IDNO}) {
        CGarbwiseDialog dialog(factory, resources::kMainDialog, resources::kOkCancelBar);
        std::u16string caption;
        guitest::Later([&] {
            ASSERT_TRUE(Open(dialog, "skins\\classic.skin.ini"));
            dialog.GetSkin()->GetBatteryStyle()->indicatorRect = RECT{1, 1, 40 + answer, 11};
            guitest::Later([&] {
                caption = user::WindowOf(GetForegroundWindow())->Text();
                AnswerBox(answer);
            });
            Command(dialog.GetWindow(), IDOK);
        });
        EXPECT_TRUE(dialog.DoModal(nullptr));
        EXPECT_EQ(caption, u"Save skin?");
        CVantelSkin* saved = LoadSkin((dir.DevicePath("skins") + u"\\classic.skin.ini").c_str());
        EXPECT_EQ(saved->GetBatteryStyle()->indicatorRect.right == 40 + answer, answer == IDYES);
        delete saved;
    }
    CGarbwiseDialog dialog(factory, resources::kMainDialog, resources::kOkCancelBar);
    bool asked = false;
    guitest::Later([&] {
        ASSERT_TRUE(Open(dialog, "skins\\classic.skin.ini"));
        // A box shown by cancel would run its loop inside the command and meet this.
        const HWND main = dialog.GetWindow();
        guitest::Later([&asked, main] {
            HWND top = GetForegroundWindow();
            asked = top && top != main && IsWindow(main);
            if (asked)
                AnswerBox(IDNO);
        });
        Command(main, IDCANCEL);
    });
    EXPECT_FALSE(dialog.DoModal(nullptr));
    guitest::WaitFor([] { return false; }, 30);
    EXPECT_FALSE(asked);
}

TEST_F(Commands, ASaveIntoAReadOnlyFileReportsAndLosesNothing)
{
    Run([&](CGarbwiseDialog& dialog, HWND window) {
        ASSERT_TRUE(Open(dialog, "skins\\aqua.skin.ini"));
        const fs::path file = dir / "skins" / "aqua.skin.ini";
        const auto before = testsupport::ReadBytes(file);
        chmod(file.c_str(), 0444);
        dialog.GetSkin()->GetBatteryStyle()->indicatorRect = RECT{7, 7, 47, 17};
        std::u16string error;
        guitest::Later([&] {
            AnswerBox(IDYES);
            guitest::Later([&] { error = AnswerBox(IDOK); });
        });
        Command(window, 100);
        EXPECT_EQ(error, u"Could not save skin: " + std::u16string(dialog.GetSkinPath()) + u": the file is read-only");
        EXPECT_EQ(testsupport::ReadBytes(file), before);
        EXPECT_EQ(dialog.GetSkin()->GetBatteryStyle()->indicatorRect.right, 47);
        chmod(file.c_str(), 0644);
    });
}

TEST_F(Commands, GeometryShowsTheIconsPositionWithItsSizeFixedAndReappliesAfterCancel)
{
    Run([&](CGarbwiseDialog& dialog, HWND window) {
        ASSERT_TRUE(Open(dialog, "skins\\aqua.skin.ini"));
        ItemStyle* style = dialog.GetCurrentItem()->GetStyle();
        style->SetIconPos(4, 6);
        dialog.SelectPart(0);
        bool widthEnabled = true;
        std::u16string x;
        guitest::Later([&] {
            HWND geometry = GetForegroundWindow();
            widthEnabled = IsWindowEnabled(GetDlgItem(geometry, 1039));
            WCHAR text[16];
            GetDlgItemTextW(geometry, 1014, text, 16);
            x = text;
            SetDlgItemTextW(geometry, 1014, u"-12");
            SetDlgItemTextW(geometry, 1016, u"9");
            Command(geometry, IDOK);
        });
        Command(window, 110);
        EXPECT_FALSE(widthEnabled);
        EXPECT_EQ(x, u"4");
        int ix = 0;
        int iy = 0;
        style->GetIconPos(&ix, &iy);
        EXPECT_EQ(ix, -12);
        EXPECT_EQ(iy, 9);

        // Cancel on the bar: the rectangle stays.
        dialog.SelectPart(1);
        const RECT before = style->indicatorRect;
        guitest::Later([&] {
            HWND geometry = GetForegroundWindow();
            SetDlgItemTextW(geometry, 1014, u"77");
            Command(geometry, IDCANCEL);
        });
        Command(window, 110);
        EXPECT_EQ(style->indicatorRect.left, before.left);
        EXPECT_EQ(style->indicatorRect.right, before.right);
    });
}

TEST_F(Commands, EditLabelStartsFromTheLabelAnEmptyOneRemovesItAndRefusedCharactersAskAgain)
{
    Run([&](CGarbwiseDialog& dialog, HWND window) {
        ASSERT_TRUE(Open(dialog, "skins\\aqua.skin.ini"));
        ItemStyle* style = dialog.GetCurrentItem()->GetStyle();
        style->SetLabel(nullptr);
        dialog.SelectPart(3);
        std::u16string start = u"?";
        guitest::Later([&] {
            WCHAR text[64];
            GetDlgItemTextW(GetForegroundWindow(), 1002, text, 64);
            start = text;
            TypeAndConfirm(u"Power");
        });
        Command(window, 111);
        EXPECT_EQ(start, u"");
        EXPECT_EQ(std::u16string(style->GetLabel()), u"Power");

        for (const char16_t* refused : {u"a=b", u"[x"}) {
            std::u16string warning;
            guitest::Later([&] {
                TypeAndConfirm(refused);
                guitest::Later([&] {
                    warning = AnswerBox(IDOK);
                    guitest::Later([&] { Command(GetForegroundWindow(), IDCANCEL); });
                });
            });
            Command(window, 111);
            EXPECT_NE(warning.find(refused[0] == u'[' ? u"\"[\"" : u"\"=\""), std::u16string::npos) << U8(warning);
            EXPECT_EQ(std::u16string(style->GetLabel()), u"Power");
        }

        guitest::Later([&] { TypeAndConfirm(u""); });
        Command(window, 111);
        EXPECT_EQ(style->GetLabel(), nullptr);
    });
}

TEST_F(Commands, TuneZonesAndCustomizeColorWriteTheStyleAfterOk)
{
    Run([&](CGarbwiseDialog& dialog, HWND window) {
        ASSERT_TRUE(Open(dialog, "skins\\aqua.skin.ini"));
        ItemStyle* style = dialog.GetCurrentItem()->GetStyle();
        dialog.SelectPart(1);
        guitest::Later([&] {
            HWND zones = GetForegroundWindow();
            SetDlgItemTextW(zones, 1031, u"15");
            SetDlgItemTextW(zones, 1037, u"35");
            Command(zones, IDOK);
        });
        Command(window, 103);
        EXPECT_EQ(style->GetRedLimit(), 15);
        EXPECT_EQ(style->GetYellowLimit(), 35);

        dialog.SelectPart(3);
        style->labelColorSet = false;
        guitest::Later([&] {
            HWND selector = GetForegroundWindow();
            HWND green = GetDlgItem(selector, 1074);
            SendMessageW(green, TBM_SETPOS, TRUE, 200);
            SendMessageW(selector, WM_HSCROLL, MAKEWPARAM(TB_THUMBPOSITION, 200), reinterpret_cast<LPARAM>(green));
            Command(selector, IDOK);
        });
        const COLORREF before = style->labelColor;
        Command(window, 106);
        EXPECT_TRUE(style->labelColorSet);
        EXPECT_EQ(GetGValue(style->labelColor), 200);
        EXPECT_EQ(GetRValue(style->labelColor), GetRValue(before));
    });
}

TEST_F(Commands, ChangeIconRefusesANameTheSkinFileCannotStore)
{
    fs::copy_file(dir / "skins" / "aqua-battery.png", dir / "skins" / "a[b.png");
    Run([&](CGarbwiseDialog& dialog, HWND window) {
        ASSERT_TRUE(Open(dialog, "skins\\aqua.skin.ini"));
        ItemStyle* style = dialog.GetCurrentItem()->GetStyle();
        const std::u16string before = style->GetIconFile();
        dialog.SelectPart(0);
        std::u16string warning;
        guitest::Later([&] {
            EXPECT_FALSE(SelectExplorerRow(u"a[b").empty());
            Command(GetForegroundWindow(), IDOK);
            guitest::Later([&] { warning = AnswerBox(IDOK); });
        });
        Command(window, 102);
        EXPECT_NE(warning.find(u"\"[\""), std::u16string::npos) << U8(warning);
        EXPECT_EQ(std::u16string(style->GetIconFile()), before);
    });
}

TEST_F(Commands, ChangeIconTakesAFileOfTheSkinsFolder)
{
    fs::copy_file(dir / "skins" / "aqua-battery.png", dir / "skins" / "other.png");
    Run([&](CGarbwiseDialog& dialog, HWND window) {
        ASSERT_TRUE(Open(dialog, "skins\\aqua.skin.ini"));
        ItemStyle* style = dialog.GetCurrentItem()->GetStyle();
        dialog.SelectPart(0);
        std::u16string listed;
        guitest::Later([&] {
            listed = SelectExplorerRow(u"other");
            Command(GetForegroundWindow(), IDOK);
        });
        Command(window, 102);
        EXPECT_FALSE(listed.empty());
        EXPECT_EQ(std::u16string(style->GetIconFile()), u"other.png");
        EXPECT_NE(style->GetIcon(), nullptr);
    });
}

} // namespace
