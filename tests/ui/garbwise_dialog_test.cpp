// The main window on the offscreen platform, driven through the message layer as the device
// drives it: opening skins from the catalogue, items and parts, the canvas's picking, moving
// and resizing, what it paints, and the commands of its menus.
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <QTest>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include "app/module_folder.h"
#include "app/res_factory.h"
#include "skin_tools/render.h"
#include "core/ptr_array.h"
#include "items/vantel_item.h"
#include "platform/crt/wide.h"
#include "platform/gdi/font.h"
#include "platform/gdi/gdi.h"
#include "platform/kernel/device.h"
#include "platform/kernel/files.h"
#include "platform/user/common_controls.h"
#include "platform/user/menu.h"
#include "platform/user/screen_impl.h"
#include "resources/resources.h"
#include "skin/catalogue.h"
#include "skin/item_style.h"
#include "skin/vantel_skin.h"
#include "support/gui_support.h"
#include "support/test_support.h"
#include "ui/garbwise_dialog.h"
#include "ui/main_window_fixture.h"

namespace fs = std::filesystem;
using testsupport::ScratchDir;
using testsupport::U8;

namespace {

// Each test hands Run a callback that gets a live dialog and its window. The callback opens a skin
// by path, then acts on it by sending messages to the window or its controls, or by calling the
// dialog directly. The item combo box (1003) chooses which style is edited and the part list
// (1006) which part of it; results are read back from the style, the controls or the painted
// canvas. Message boxes are modal, so their answer is queued with guitest::Later before the
// message that raises them.
TEST_F(MainWindow, StartsEmptyWithTheItemListAndTheFourParts)
{
    Run([&](CGarbwiseDialog& dialog, HWND window) {
        EXPECT_EQ(dialog.GetSkin(), nullptr);
        EXPECT_EQ(Label(window), u"<- Open skin");
        HWND items = GetDlgItem(window, 1003);
        ASSERT_EQ(SendMessageW(items, CB_GETCOUNT, 0, 0), 6);
        // The position in this array is the item index that other tests send with CB_SETCURSEL: 0
        // is the battery, 3 the brightness.
        const char16_t* expected[] = {u"Battery",    u"Program memory", u"Storage memory",
                                      u"Brightness", u"Storage card",   u"Storage"};
        for (int i = 0; i < 6; ++i) {
            // CB_GETLBTEXT takes no buffer length, so the buffer must be longer than the longest
            // label, here the 14 characters of "Program memory".
            WCHAR text[64];
            SendMessageW(items, CB_GETLBTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(text));
            EXPECT_EQ(std::u16string(text), expected[i]);
        }
        // Without a skin there is no item to edit, so no row may be preselected; CB_ERR is the
        // answer for "no selection".
        EXPECT_EQ(SendMessageW(items, CB_GETCURSEL, 0, 0), CB_ERR);
        HWND parts = GetDlgItem(window, 1006);
        EXPECT_EQ(SendMessageW(parts, LVM_GETITEMCOUNT, 0, 0), 4);
        EXPECT_EQ(SendMessageW(parts, LVM_GETEXTENDEDLISTVIEWSTYLE, 0, 0), 0x64);
        // The preview lies below the part list, in client coordinates, down to the bottom.
        RECT list{};
        GetWindowRect(parts, &list);
        // GetWindowRect answers in screen coordinates, so the list's lower left corner is
        // converted before it is compared with the preview area.
        POINT corner{list.left, list.bottom};
        ScreenToClient(window, &corner);
        RECT client{};
        GetClientRect(window, &client);
        const RECT p = dialog.GetPreviewArea();
        EXPECT_EQ(p.left, corner.x - 1);
        EXPECT_EQ(p.top, corner.y);
        EXPECT_EQ(p.bottom, client.bottom - 2);
        // The main menu holds only "Open" without a skin.
        HMENU menu = dialog.BuildMainMenu();
        const auto* entries = user::MenuItemsOf(menu);
        // This has to stop the test on failure, because the next lines read entry 0.
        ASSERT_EQ(entries->size(), 1u);
        EXPECT_EQ((*entries)[0].text, u"Open");
        EXPECT_EQ(user::MenuItemsOf((*entries)[0].submenu)->size(), 3u); // aqua, classic, dark/
        // The caller destroys the menu it had built. DestroyMenu takes the submenus with it, so
        // the entries are read before this call.
        DestroyMenu(menu);
        // A context request without a skin shows nothing.
        EXPECT_EQ(SendMessageW(window, WM_CONTEXTMENU, reinterpret_cast<WPARAM>(parts), 0), 0);
    });
}

// Nothing is chosen after the open: the battery and its first part must come up selected by
// themselves, with check marks that agree with the visibility flags in the style.
TEST_F(MainWindow, OpeningASkinSelectsItemAndPartAndItsChecks)
{
    Run([&](CGarbwiseDialog& dialog, HWND window) {
        // A failed open must end the callback here, since the lines below dereference the skin and
        // the current item.
        ASSERT_TRUE(Open(dialog, "skins\\aqua.skin.ini"));
        ASSERT_NE(dialog.GetSkin(), nullptr);
        EXPECT_EQ(dialog.GetCurrentIndex(), 0);
        EXPECT_EQ(dialog.CurrentPart(), 0);
        EXPECT_EQ(Label(window), u"skins\\aqua.skin.ini");
        ItemStyle* battery = dialog.GetSkin()->GetBatteryStyle();
        EXPECT_EQ(dialog.GetCurrentItem()->GetStyle(), battery);
        // Parts are numbered by their row in the list: 0 icon, 1 indicator, 2 text, 3 label. The
        // same numbers serve SelectPart, CurrentPart and HitTestPart.
        EXPECT_EQ(dialog.IsPartChecked(0), battery->iconVisible);
        EXPECT_EQ(dialog.IsPartChecked(1), battery->GetIndicatorVisible());
        EXPECT_EQ(dialog.IsPartChecked(2), battery->GetTextVisible());
        EXPECT_EQ(dialog.IsPartChecked(3), battery->GetLabelVisible());
        const POINT origin = dialog.GetCurrentItem()->GetOrigin();
        EXPECT_EQ(origin.x, dialog.GetPreviewArea().left + 4);
        EXPECT_EQ(origin.y, dialog.GetPreviewArea().top + 4);

        // With a skin, the main menu holds every skin command, separated as the device has them.
        HMENU menu = dialog.BuildMainMenu();
        // Separators become "-", so that one comparison covers the entries, their order and their
        // grouping.
        std::vector<std::u16string> texts;
        for (const user::MenuItem& item : *user::MenuItemsOf(menu))
            texts.push_back(item.flags & MF_SEPARATOR ? u"-" : item.text);
        EXPECT_EQ(texts, (std::vector<std::u16string>{u"Open", u"-", u"Save", u"Save as...", u"-", u"Edit colors", u"-",
                                                      u"Apply to indicators", u"Apply to brightness"}));
        DestroyMenu(menu);
    });
}

// Switching items reloads the check marks from the style of the new item. This catches a switch
// that loses the change on the way back or carries it over to the other item.
TEST_F(MainWindow, AnUncheckedPartStaysOffAcrossItemSwitches)
{
    Run([&](CGarbwiseDialog& dialog, HWND window) {
        ASSERT_TRUE(Open(dialog, "skins\\aqua.skin.ini"));
        HWND parts = GetDlgItem(window, 1006);
        // The row travels in the message's wParam, so only the state and its mask are filled in.
        // State image 1 is the empty check box and 2 the ticked one.
        LVITEMW off{};
        off.stateMask = LVIS_STATEIMAGEMASK;
        off.state = INDEXTOSTATEIMAGEMASK(1);
        SendMessageW(parts, LVM_SETITEMSTATE, 1, reinterpret_cast<LPARAM>(&off));
        // The user picks the brightness item, then the battery again, from the item list.
        HWND items = GetDlgItem(window, 1003);
        // CB_SETCURSEL does not notify the parent, so the CBN_SELCHANGE that a user's choice would
        // cause is sent by hand after it.
        for (int index : {3, 0}) {
            SendMessageW(items, CB_SETCURSEL, static_cast<WPARAM>(index), 0);
            SendMessageW(window, WM_COMMAND, MAKEWPARAM(1003, CBN_SELCHANGE), reinterpret_cast<LPARAM>(items));
        }
        EXPECT_EQ(dialog.GetCurrentIndex(), 0);
        // The style holds the stored value and the list the shown one; both must still be off
        // after the round trip.
        EXPECT_FALSE(dialog.GetSkin()->GetBatteryStyle()->GetIndicatorVisible());
        EXPECT_FALSE(dialog.IsPartChecked(1));
        // The brightness item was current in between, so its own indicator shows whether the
        // unchecked state leaked into it.
        EXPECT_TRUE(dialog.GetSkin()->GetBrightnessStyle()->GetIndicatorVisible());
    });
}

TEST_F(MainWindow, ASecondSkinReplacesTheFirstAndAFailedOpenKeepsIt)
{
    Run([&](CGarbwiseDialog& dialog, HWND window) {
        ASSERT_TRUE(Open(dialog, "skins\\aqua.skin.ini"));
        ASSERT_TRUE(Open(dialog, "skins\\dark\\carbon.skin.ini"));
        EXPECT_EQ(Label(window), u"skins\\dark\\carbon.skin.ini");
        // The pointer is kept to compare identity later: a failed open must leave this very object
        // in place, not an equal one loaded again.
        CVantelSkin* carbon = dialog.GetSkin();

        // The catalogue was built; then the file goes away before it is chosen.
        DestroyMenu(dialog.BuildMainMenu());
        // The position of a skin in the catalogue is not assumed but found by its path; -1 marks
        // "not found" and is caught before it is used as an index.
        int classic = -1;
        PtrArray* catalogue = dialog.GetCatalogue();
        for (int i = 0; i < catalogue->count; ++i)
            if (std::u16string(static_cast<SkinEntry*>(catalogue->items[i])->path).find(u"classic") !=
                std::u16string::npos)
                classic = i;
        ASSERT_GE(classic, 0);
        // The path is copied into a string of its own, so the expected message does not depend on
        // what the command does to the catalogue.
        const std::u16string path = static_cast<SkinEntry*>(catalogue->items[classic])->path;
        fs::remove(dir / "skins" / "classic.skin.ini");
        std::u16string shown;
        // The answer is queued first because SendMessageW does not return until the box is closed;
        // queued afterwards, it would come too late.
        guitest::Later([&] { shown = AnswerBox(IDOK); });
        // A skin's command is 2000 plus its catalogue index, so index 1 is command 2001. The high
        // word is 0, as for a choice from a menu.
        SendMessageW(window, WM_COMMAND, MAKEWPARAM(static_cast<WORD>(2000 + classic), 0), 0);
        EXPECT_EQ(shown, u"Invalid file: " + path);
        EXPECT_EQ(dialog.GetSkin(), carbon);
        EXPECT_EQ(Label(window), u"skins\\dark\\carbon.skin.ini");
        EXPECT_EQ(dialog.GetCurrentIndex(), 0);
    });
}

// Missing skin sections are not an error: the open succeeds and yields a skin, and the user is
// only told. The second run is the counterpart, where no box may appear.
TEST_F(MainWindow, AFileWithoutSkinSectionsOpensWithAWarning)
{
    // A file of another kind chosen from the catalogue: the device opens it as defaults.
    std::ofstream(dir / "skins" / "utf8.skin.ini") << "Name=Plain\r\n";
    Run([&](CGarbwiseDialog& dialog, HWND) {
        std::u16string shown;
        guitest::Later([&] { shown = AnswerBox(IDOK); });
        ASSERT_TRUE(Open(dialog, "skins\\utf8.skin.ini"));
        EXPECT_NE(shown.find(u"holds no section of a skin"), std::u16string::npos) << U8(shown);
        EXPECT_NE(dialog.GetSkin(), nullptr);
    });
    // A bundled skin opens without a word.
    Run([&](CGarbwiseDialog& dialog, HWND window) {
        ASSERT_TRUE(Open(dialog, "skins\\aqua.skin.ini"));
        // A message box would be the foreground window, so finding the main window there shows
        // that none came up.
        EXPECT_EQ(GetForegroundWindow(), window);
    });
}

// All four parts are stacked over one point and the topmost is hidden step by step, so each pick
// must fall through to the next part down: 3, 2, 1, 0.
TEST_F(MainWindow, PickingPrefersLabelsOverTextsOverTheBarOverTheIconAndSkipsHiddenParts)
{
    Run([&](CGarbwiseDialog& dialog, HWND window) {
        ASSERT_TRUE(Open(dialog, "skins\\aqua.skin.ini"));
        ItemStyle* style = dialog.GetCurrentItem()->GetStyle();
        // Every part covers item point (5, 5).
        style->SetIconPos(0, 0);
        style->indicatorRect = RECT{0, 0, 40, 12};
        style->textRect = RECT{2, 2, 40, 12};
        style->labelRect = RECT{4, 4, 40, 12};
        style->SetLabelVisible(true);
        // Style rectangles are relative to the item, while picking takes client coordinates, so
        // the origin is added to every point.
        const POINT o = dialog.GetCurrentItem()->GetOrigin();
        EXPECT_EQ(dialog.HitTestPart(o.x + 5, o.y + 5), 3);
        style->SetLabelVisible(false);
        EXPECT_EQ(dialog.HitTestPart(o.x + 5, o.y + 5), 2);
        style->SetTextVisible(false);
        EXPECT_EQ(dialog.HitTestPart(o.x + 5, o.y + 5), 1);
        style->SetIndicatorVisible(false);
        EXPECT_EQ(dialog.HitTestPart(o.x + 5, o.y + 5), 0);
        // One pixel left of the origin lies outside the icon at (0, 0), the only part still
        // visible, so the answer is -1 for no part.
        EXPECT_EQ(dialog.HitTestPart(o.x - 1, o.y + 5), -1);
        // A tap on a part selects its row.
        style->SetLabelVisible(true);
        Stylus(window, WM_LBUTTONDOWN, o.x + 5, o.y + 5);
        Stylus(window, WM_LBUTTONUP, o.x + 5, o.y + 5);
        EXPECT_EQ(dialog.CurrentPart(), 3);
    });
}

TEST_F(MainWindow, DraggingMovesAPartInItemCoordinatesAndTheHandleResizesIt)
{
    Run([&](CGarbwiseDialog& dialog, HWND window) {
        ASSERT_TRUE(Open(dialog, "skins\\aqua.skin.ini"));
        ItemStyle* style = dialog.GetCurrentItem()->GetStyle();
        style->indicatorRect = RECT{20, 10, 70, 20};
        // Label and text are picked before the bar, so they are hidden to make sure the press
        // reaches the bar.
        style->SetLabelVisible(false);
        style->SetTextVisible(false);
        const POINT o = dialog.GetCurrentItem()->GetOrigin();
        // Grab the bar 3 pixels into it and drag it far up and left: the grip stays.
        Stylus(window, WM_LBUTTONDOWN, o.x + 23, o.y + 13);
        EXPECT_EQ(dialog.CurrentPart(), 1);
        // The drag holds the mouse capture from press to release, so that moves outside the window
        // still arrive.
        EXPECT_EQ(GetCapture(), window);
        // The grip is (3, 3) inside the bar. The pointer at (-27, -47) puts the corner at (-30,
        // -50), and the size of 50 by 10 gives right 20 and bottom -40. Negative positions are
        // kept, not clamped to the item.
        Stylus(window, WM_MOUSEMOVE, o.x - 27, o.y - 47);
        Stylus(window, WM_LBUTTONUP, o.x - 27, o.y - 47);
        EXPECT_EQ(GetCapture(), nullptr);
        EXPECT_EQ(style->indicatorRect.left, -30);
        EXPECT_EQ(style->indicatorRect.top, -50);
        EXPECT_EQ(style->indicatorRect.right, 20);
        EXPECT_EQ(style->indicatorRect.bottom, -40);

        // The handle of the selected bar: 9 pixels wide is refused, 10 accepted.
        style->indicatorRect = RECT{20, 10, 70, 20};
        const int right = o.x + 70;
        const int bottom = o.y + 20;
        // The press lies 2 pixels beyond the corner, and that offset stays part of the drag: the
        // new width is the pointer's x minus 2 minus the left edge. That is why each move below
        // adds 2.
        Stylus(window, WM_LBUTTONDOWN, right + 2, bottom + 2);
        Stylus(window, WM_MOUSEMOVE, o.x + 20 + 9 + 2, bottom + 2);
        // A width that is too small is not rounded up to the minimum: the edge stays at 70 instead
        // of jumping to 30.
        EXPECT_EQ(style->indicatorRect.right, 70);
        Stylus(window, WM_MOUSEMOVE, o.x + 20 + 10 + 2, bottom + 2);
        EXPECT_EQ(style->indicatorRect.right, 30);
        Stylus(window, WM_MOUSEMOVE, o.x + 20 + 10 + 2, o.y + 10 + 2 + 2);
        EXPECT_EQ(style->indicatorRect.bottom, 20) << "2 pixels high is refused";
        // The smallest height is 3, unlike the smallest width of 10: the top at 10 plus 3 gives
        // the bottom 13.
        Stylus(window, WM_MOUSEMOVE, o.x + 20 + 10 + 2, o.y + 10 + 3 + 2);
        EXPECT_EQ(style->indicatorRect.bottom, 13);
        Stylus(window, WM_LBUTTONUP, o.x + 20 + 10 + 2, o.y + 10 + 3 + 2);
        // Resizing moves only the right and bottom edges; the upper left corner stays where it
        // was.
        EXPECT_EQ(style->indicatorRect.left, 20);
        EXPECT_EQ(style->indicatorRect.top, 10);

        // The icon has no handle: a tap where one would be starts nothing.
        SendMessageW(GetDlgItem(window, 1006), LVM_SETSELECTIONMARK, 0, 0);
        const RECT icon = dialog.GetCurrentItem()->GetIconRect();
        EXPECT_FALSE(dialog.HitTestSizeHandle(icon.right + 2, icon.bottom + 2));
    });
}

// Each item is drawn twice, once by the dialog on its canvas and once apart from it, and the two
// are compared pixel by pixel. What the canvas adds on top, the outline, the frame and the handle,
// is left out of that comparison and checked afterwards where it can be told apart.
TEST_F(MainWindow, TheCanvasShowsTheItemAsTheRendererDrawsItWithItsFrameLineAndHandle)
{
    for (const char* skin : {"skins\\aqua.skin.ini", "skins\\classic.skin.ini", "skins\\dark\\carbon.skin.ini"}) {
        Run([&](CGarbwiseDialog& dialog, HWND window) {
            ASSERT_TRUE(Open(dialog, skin));
            HWND items = GetDlgItem(window, 1003);
            for (int index = 0; index < 6; ++index) {
                SendMessageW(items, CB_SETCURSEL, static_cast<WPARAM>(index), 0);
                SendMessageW(window, WM_COMMAND, MAKEWPARAM(1003, CBN_SELCHANGE), reinterpret_cast<LPARAM>(items));
                // The value text is selected, so its frame and handle sit where they are drawn.
                dialog.SelectPart(2);
                // The canvas is read as pixels further down, so it has to be painted after the
                // item and the part were switched.
                Paint(window);
                CVantelItem* item = dialog.GetCurrentItem();
                const RECT bounds = item->GetBounds();
                const POINT o = item->GetOrigin();
                const RECT text = item->GetTextRect();

                // The editor's items measure no card: the storage items are drawn by the same
                // code with the editor's empty card path.
                gdi::Surface expected;
                if (item->GetKind() < ITEM_CARD) {
                    tools::RenderRequest request;
                    // This must be the grey the canvas has behind the item, or every uncovered
                    // pixel would differ. The branch below fills its surface with the same grey,
                    // written as an opaque pixel value.
                    request.background = RGB(0xC0, 0xC0, 0xC0);
                    tools::Picture picture = tools::RenderItem(dialog.GetSkin(), item->GetKind(), request);
                    ASSERT_TRUE(picture.error.empty()) << picture.error;
                    expected = picture.surface;
                } else {
                    // The surface starts at the item's origin and reaches to the right and bottom
                    // edges of its bounds, so surface pixel (0, 0) is item point (0, 0).
                    expected = gdi::Surface(bounds.right - o.x, bounds.bottom - o.y, false, 0xFFC0C0C0u);
                    HBITMAP bitmap = gdi::MakeBitmap(expected);
                    HDC dc = CreateCompatibleDC(nullptr);
                    HGDIOBJ old = SelectObject(dc, bitmap);
                    SelectObject(dc, GetStockObject(WHITE_PEN));
                    SelectObject(dc, GetStockObject(LTGRAY_BRUSH));
                    // The item draws at its origin, so that is moved to (0, 0) for this small
                    // surface. It is the dialog's own item, so the origin is put back right after.
                    const POINT keep = item->GetOrigin();
                    item->SetOrigin(0, 0);
                    item->Draw(dc);
                    item->SetOrigin(keep.x, keep.y);
                    // The drawing went into the bitmap, so the result is read back before the
                    // bitmap is deleted.
                    expected = *gdi::SurfaceOf(bitmap);
                    // A bitmap cannot be deleted while it is selected into a device context, so
                    // the old one goes back first. The pen and brush are stock objects and need no
                    // deletion.
                    SelectObject(dc, old);
                    DeleteDC(dc);
                    DeleteObject(bitmap);
                }
                const gdi::Surface& canvas = Canvas(window);
                int compared = 0;
                int differing = 0;
                // The outermost pixel on each side is skipped, since the white outline of the
                // bounds lies there.
                for (int y = bounds.top + 1; y < bounds.bottom - 1; ++y) {
                    for (int x = bounds.left + 1; x < bounds.right - 1; ++x) {
                        // The canvas's own pixels: the selected part's frame and handle.
                        const bool onFrame =
                            (x == text.left || x == text.right - 1 || y == text.top || y == text.bottom - 1) &&
                            x >= text.left && x < text.right && y >= text.top && y < text.bottom;
                        // The handle is a square of 10 by 10 pixels that begins at the lower right
                        // corner of the text, just outside it.
                        const bool onHandle =
                            x >= text.right && x < text.right + 10 && y >= text.bottom && y < text.bottom + 10;
                        if (onFrame || onHandle)
                            continue;
                        ++compared;
                        // The canvas counts in client coordinates and the expected picture from
                        // the item's origin: canvas column o.x + 7 is compared with column 7.
                        differing += canvas.At(x, y) != expected.At(x - o.x, y - o.y);
                    }
                }
                // Without this, bounds too small to leave any pixel would pass with no difference
                // found.
                EXPECT_GT(compared, 0);
                EXPECT_EQ(differing, 0) << skin << " item " << index;
                // The white outline of the bounds, where the part's frame does not cover it.
                int white = 0;
                // Columns under the text count as good whatever their colour. With bounds 100 wide
                // and a text 30 wide, the other 70 pixels must be white for the sum to reach 100.
                for (int x = bounds.left; x < bounds.right; ++x)
                    white += canvas.At(x, bounds.top) == 0xFFFFFFFFu || (x >= text.left && x < text.right);
                EXPECT_EQ(white, bounds.right - bounds.left) << skin << " item " << index;
                // The handle of the shown value text is solid black.
                if (item->GetStyle()->GetTextVisible()) {
                    EXPECT_EQ(canvas.At(text.right + 5, text.bottom + 5), 0xFF000000u) << skin << " item " << index;
                }
            }
        });
    }
}

TEST_F(MainWindow, TheLineUnderTheBoxGivesThePartsPositionAndSize)
{
    Run([&](CGarbwiseDialog& dialog, HWND window) {
        ASSERT_TRUE(Open(dialog, "skins\\aqua.skin.ini"));
        ItemStyle* style = dialog.GetCurrentItem()->GetStyle();
        // Right and bottom are exclusive, so this gives x 2, y 3, width 52 - 2 = 50 and height 13
        // - 3 = 10, the numbers in the expected line.
        style->indicatorRect = RECT{2, 3, 52, 13};
        dialog.SelectPart(1);
        Paint(window);
        // The same text drawn by the raster where the canvas draws it must give the same pixels.
        const RECT bounds = dialog.GetCurrentItem()->GetBounds();
        const RECT p = dialog.GetPreviewArea();
        // The line starts 8 pixels below the item's height, measured from the top of the preview:
        // a top of 100 and a height of 30 give 138.
        const int top = p.top + (bounds.bottom - bounds.top) + 8;
        const gdi::Surface& canvas = Canvas(window);
        // The copy is as large as the canvas, so both can be read at the same coordinates.
        gdi::Surface copy(canvas.width, canvas.height, false, 0xFFFFFFFFu);
        HBITMAP bitmap = gdi::MakeBitmap(copy);
        HDC dc = CreateCompatibleDC(nullptr);
        HGDIOBJ old = SelectObject(dc, bitmap);
        SelectObject(dc, GetStockObject(SYSTEM_FONT));
        SetBkMode(dc, TRANSPARENT);
        const char16_t line[] = u"(x:2 y:3), (w:50, h:10)";
        SIZE extent{};
        GetTextExtentPoint32W(dc, line, static_cast<int>(std::size(line) - 1), &extent);
        // The row is 4 pixels higher than the text, and vertical centring, which DrawTextW does
        // only for a single line, shares them out above and below.
        RECT where{p.left, top, p.right, top + extent.cy + 4};
        DrawTextW(dc, line, -1, &where, DT_SINGLELINE | DT_VCENTER);
        const gdi::Surface& drawn = *gdi::SurfaceOf(bitmap);
        int black = 0;
        int differing = 0;
        for (int y = where.top; y < where.bottom; ++y)
            for (int x = where.left; x < where.right; ++x) {
                black += drawn.At(x, y) == 0xFF000000u;
                differing += drawn.At(x, y) != canvas.At(x, y);
            }
        SelectObject(dc, old);
        DeleteDC(dc);
        DeleteObject(bitmap);
        // Two blank rows would also be equal, so enough black pixels must show that text was drawn
        // at all.
        EXPECT_GT(black, 50);
        EXPECT_EQ(differing, 0);
    });
}

TEST_F(MainWindow, BoldTogglesTheCheckMarkAndGeometryCopiesReachTheRightItems)
{
    Run([&](CGarbwiseDialog& dialog, HWND window) {
        ASSERT_TRUE(Open(dialog, "skins\\aqua.skin.ini"));
        ItemStyle* battery = dialog.GetSkin()->GetBatteryStyle();
        dialog.SelectPart(2);
        const bool before = battery->textBold;
        // Two toggles lead to the opposite state and back, so the test works whichever way the
        // skin sets bold. The menu is built anew each time to read its current check mark.
        for (bool expected : {!before, before}) {
            SendMessageW(window, WM_COMMAND, 107, 0);
            EXPECT_EQ(battery->textBold, expected);
            HMENU menu = dialog.BuildPartMenu(2);
            EXPECT_EQ(((*user::MenuItemsOf(menu))[0].flags & MF_CHECKED) != 0, expected);
            DestroyMenu(menu);
        }
        // "Apply to brightness" from the battery changes only the brightness item.
        battery->indicatorRect = RECT{1, 2, 63, 14};
        // The rectangle is copied by value, because the style itself is what an unwanted change
        // would alter.
        const RECT memoryBefore = dialog.GetSkin()->GetMemoryStyle()->indicatorRect;
        SendMessageW(window, WM_COMMAND, 109, 0);
        EXPECT_EQ(dialog.GetSkin()->GetBrightnessStyle()->indicatorRect.right, 63);
        EXPECT_EQ(dialog.GetSkin()->GetMemoryStyle()->indicatorRect.right, memoryBefore.right);
        // "Apply to indicators" from the brightness item reaches the five others.
        HWND items = GetDlgItem(window, 1003);
        // The command copies from the current item, so the brightness item must be selected before
        // its geometry can be the source.
        SendMessageW(items, CB_SETCURSEL, 3, 0);
        SendMessageW(window, WM_COMMAND, MAKEWPARAM(1003, CBN_SELCHANGE), reinterpret_cast<LPARAM>(items));
        // The right edge of 77 serves as a marker: finding it in another style shows that the copy
        // arrived there.
        dialog.GetSkin()->GetBrightnessStyle()->labelRect = RECT{5, 6, 77, 20};
        SendMessageW(window, WM_COMMAND, 108, 0);
        for (ItemStyle* style :
             {dialog.GetSkin()->GetBatteryStyle(), dialog.GetSkin()->GetMemoryStyle(),
              dialog.GetSkin()->GetStoreStyle(), dialog.GetSkin()->GetCardStyle(), dialog.GetSkin()->GetStorageStyle()})
            EXPECT_EQ(style->labelRect.right, 77);
    });
}

TEST_F(MainWindow, TheSavePromptWritesOnYesAndAFailedSaveKeepsTheWindowOpen)
{
    Run([&](CGarbwiseDialog& dialog, HWND window) {
        ASSERT_TRUE(Open(dialog, "skins\\aqua.skin.ini"));
        dialog.GetSkin()->GetBatteryStyle()->indicatorRect = RECT{3, 4, 55, 16};
        std::u16string caption;
        guitest::Later([&] { AnswerBox(IDYES, &caption); });
        SendMessageW(window, WM_COMMAND, 100, 0);
        EXPECT_EQ(caption, u"Save skin?");
        // The file is loaded into a second skin, so the check sees what was written and not what
        // the dialog holds in memory. That skin belongs to the test, which deletes it.
        CVantelSkin* saved = LoadSkin(dialog.GetSkinPath());
        EXPECT_EQ(saved->GetBatteryStyle()->indicatorRect.right, 55);
        delete saved;

        // A save that cannot be written says so, and OK keeps the window open with the skin.
        const fs::path file = dir / "skins" / "aqua.skin.ini";
        fs::remove(file);
        // A folder under the file's name makes the write fail. The file has to be removed first,
        // because a folder cannot be created where a file exists.
        fs::create_directory(file);
        std::vector<std::u16string> shown;
        guitest::Later([&] {
            // The question, answered Yes, and then the error, answered OK.
            guitest::Later([&] { shown.push_back(AnswerBox(IDOK)); });
            shown.push_back(AnswerBox(IDYES));
        });
        SendMessageW(window, WM_COMMAND, IDOK, 0);
        ASSERT_EQ(shown.size(), 2u);
        EXPECT_EQ(shown[1], u"Could not save skin: " + std::u16string(dialog.GetSkinPath()) + u": it is a folder");
        EXPECT_TRUE(IsWindow(window));
        EXPECT_NE(dialog.GetSkin(), nullptr);
    });
}

TEST_F(MainWindow, AnsweringABoxWhenNoneIsUpFailsTheTest)
{
    // Over the main window alone there is no box: the helper says so instead of answering it.
    Run([&](CGarbwiseDialog&, HWND window) {
        // The macro passes only if the statement reports exactly one non-fatal failure containing
        // this text, so the helper's failure counts as the expected result.
        EXPECT_NONFATAL_FAILURE(AnswerBox(IDOK), "no message box is up");
        // IDOK is also a command of the main window, one that can close it, so the window must
        // still exist after the refused answer.
        EXPECT_TRUE(IsWindow(window));
    });
}

} // namespace
