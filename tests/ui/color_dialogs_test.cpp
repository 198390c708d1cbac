// The colour dialogs driven through the tree and the trackbars: what they bind, what a move
// writes into the skin or the selector, and the sample and swatch that follow.
#include <QSlider>
#include <QTreeWidget>
#include <memory>

#include "core/ptr_array.h"
#include "draw/glass.h"
#include "items/brightness_today.h"
#include "items/system_indicators.h"
#include "platform/gdi/gdi.h"
#include "platform/user/common_controls.h"
#include "platform/user/controls.h"
#include "skin/item_style.h"
#include "skin/vantel_skin.h"
#include "support/test_support.h"
#include "ui/color_dialog_ex.h"
#include "ui/color_selector.h"
#include "ui/color_sliders.h"
#include "ui/dialog_fixture.h"
#include "ui/sample_painter.h"

namespace {

using uitest::TextOf;
using uitest::WidgetOf;

QWidget* WidgetOf(HWND window) { return guitest::WidgetOf(window); }

constexpr int kRed = 1073;
constexpr int kGreen = 1074;
constexpr int kBlue = 1075;

LRESULT PositionOf(HWND dialog, int id) { return SendDlgItemMessageW(dialog, id, TBM_GETPOS, 0, 0); }

// The three trackbars: enabled, positions and the numbers beside them.
void ExpectSliders(HWND dialog, bool enabled, int r, int g, int b)
{
    const int ids[] = {kRed, kGreen, kBlue};
    const int values[] = {r, g, b};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(IsWindowEnabled(GetDlgItem(dialog, ids[i])) != FALSE, enabled) << ids[i];
        EXPECT_EQ(PositionOf(dialog, ids[i]), values[i]) << ids[i];
        EXPECT_EQ(TextOf(dialog, 1031 + i), testsupport::U16(std::to_string(values[i]))) << ids[i];
    }
}

// A tap on the tree row with that text (the first one, searching every level).
void TapRow(HWND dialog, const QString& text, int nth = 0)
{
    auto* tree = static_cast<QTreeWidget*>(WidgetOf(dialog, 1018));
    const QList<QTreeWidgetItem*> found = tree->findItems(text, Qt::MatchExactly | Qt::MatchRecursive);
    ASSERT_GT(found.size(), nth) << text.toStdString();
    tree->scrollToItem(found[nth]);
    const QPoint at = tree->visualItemRect(found[nth]).center();
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, at);
}

// The trackbar's position set quietly, then one step to the right by the keyboard, as a user
// makes it: the dialog hears TB_LINEDOWN and then the end of tracking.
void StepTo(HWND dialog, int id, int position)
{
    SendDlgItemMessageW(dialog, id, TBM_SETPOS, TRUE, position - 1);
    QWidget* bar = WidgetOf(dialog, id);
    bar->setFocus();
    QTest::keyClick(bar, Qt::Key_Right);
}

// Pixels of the dialog's surface in the rectangle that have the colour.
int CountColour(HWND dialog, const RECT& r, COLORREF colour)
{
    WidgetOf(dialog)->grab(); // paints what is invalid
    HDC dc = GetDC(dialog);
    int n = 0;
    for (int y = r.top; y < r.bottom; ++y)
        for (int x = r.left; x < r.right; ++x)
            n += GetPixel(dc, x, y) == colour;
    ReleaseDC(dialog, dc);
    return n;
}

class ColorDialog : public uitest::DialogTest {
protected:
    void SetUp() override
    {
        uitest::DialogTest::SetUp();
        skin.reset(LoadSkin(testsupport::ToDevicePath(testsupport::InputPath("skin/handwritten.skin.ini")).c_str()));
        ASSERT_NE(skin, nullptr);
        skin->sharedLabelColor = RGB(10, 20, 30);
        skin->sharedStatusColor = RGB(40, 50, 60);
        for (int i = 0; i < 4; ++i) {
            CGlassRect* zone = PaletteAt(skin->GetBatteryStyle()->GetZones(), i);
            ASSERT_NE(zone, nullptr);
            zone->Color3 = RGB(100 + i, 110 + i, 120 + i);
        }
        slider = PaletteAt(skin->GetBrightnessStyle()->GetZones(), 0);
        ASSERT_NE(slider, nullptr);
        slider->Border = RGB(7, 9, 11);
    }
    bool Run(std::function<void(HWND)> body, ISamplePainter* painter = nullptr, bool withSkin = true)
    {
        CColorDialogEx dialog(factory, resources::kColorDialog, resources::kOkBar);
        if (withSkin)
            dialog.skin = skin.get();
        dialog.SetSamplePainter(painter);
        guitest::Later([&] { body(dialog.GetWindow()); });
        return dialog.DoModal(nullptr);
    }
    std::unique_ptr<CVantelSkin> skin;
    CGlassRect* slider = nullptr;
};

TEST_F(ColorDialog, OpensOnTheLabelColour)
{
    EXPECT_TRUE(Run([](HWND dialog) {
        auto* tree = static_cast<QTreeWidget*>(WidgetOf(dialog, 1018));
        ASSERT_NE(tree->currentItem(), nullptr);
        EXPECT_EQ(tree->currentItem()->text(0), QStringLiteral("Label"));
        ExpectSliders(dialog, true, 10, 20, 30);
        // Every branch is open: the roots, then the palettes with their five colours.
        ASSERT_EQ(tree->topLevelItemCount(), 3);
        QTreeWidgetItem* indicator = tree->topLevelItem(1);
        EXPECT_EQ(indicator->text(0), QStringLiteral("Indicator"));
        ASSERT_EQ(indicator->childCount(), 4);
        EXPECT_EQ(indicator->child(3)->text(0), QStringLiteral("Gray zone"));
        ASSERT_EQ(indicator->child(3)->childCount(), 5);
        EXPECT_EQ(indicator->child(3)->child(4)->text(0), QStringLiteral("Border"));
        EXPECT_TRUE(indicator->isExpanded() && indicator->child(3)->isExpanded());
        EXPECT_EQ(tree->topLevelItem(2)->child(0)->text(0), QStringLiteral("Slider"));
        EXPECT_TRUE(tree->topLevelItem(2)->child(0)->isExpanded());
        uitest::Command(dialog, IDOK);
    }));
}

TEST_F(ColorDialog, GroupsUnbindTheTrackbarsAndColoursBindThem)
{
    const COLORREF label = skin->sharedLabelColor;
    Run([&](HWND dialog) {
        TapRow(dialog, QStringLiteral("Indicator"));
        ExpectSliders(dialog, false, 0, 0, 0);
        TapRow(dialog, QStringLiteral("Red zone"));
        ExpectSliders(dialog, false, 0, 0, 0);
        // The second "Color 3" of the tree is the yellow zone's.
        TapRow(dialog, QStringLiteral("Color 3"), 1);
        ExpectSliders(dialog, true, 101, 111, 121);
        TapRow(dialog, QStringLiteral("Value"));
        ExpectSliders(dialog, true, 40, 50, 60);
        uitest::Command(dialog, IDOK);
    });
    EXPECT_EQ(skin->sharedLabelColor, label);
    EXPECT_EQ(PaletteAt(skin->GetBatteryStyle()->GetZones(), 0)->Color3, RGB(100, 110, 120));
}

TEST_F(ColorDialog, AGreenMoveOnTheSliderBorderChangesThatByteAndRepaintsTheSample)
{
    CBattery battery(0, 0, 80, 12);
    CBrighnessToday brightness(0, 0, 90, 10, nullptr);
    CVantelSample sample(&battery, &brightness);
    const COLORREF moved = RGB(7, 128, 11);
    const COLORREF grayBorder = PaletteAt(skin->GetBatteryStyle()->GetZones(), 3)->Border;
    Run(
        [&](HWND dialog) {
            const RECT area = sample.GetArea();
            ASSERT_GT(area.bottom, area.top);
            EXPECT_EQ(area.left, 10);
            EXPECT_TRUE(guitest::WaitFor([&] { return CountColour(dialog, area, slider->Border) > 0; }));
            EXPECT_EQ(CountColour(dialog, area, moved), 0);

            TapRow(dialog, QStringLiteral("Border"), 4); // Slider's, after the four zones'
            ExpectSliders(dialog, true, 7, 9, 11);
            StepTo(dialog, kGreen, 128);
            EXPECT_EQ(slider->Border, moved);
            EXPECT_EQ(TextOf(dialog, 1032), u"128");
            EXPECT_TRUE(guitest::WaitFor([&] { return CountColour(dialog, area, moved) > 0; }));

            // The end of tracking alone changes nothing.
            SendDlgItemMessageW(dialog, kGreen, TBM_SETPOS, TRUE, 200);
            SendMessageW(dialog, WM_HSCROLL, MAKEWPARAM(TB_ENDTRACK, 0),
                         reinterpret_cast<LPARAM>(GetDlgItem(dialog, kGreen)));
            EXPECT_EQ(slider->Border, moved);
            uitest::Command(dialog, IDOK);
        },
        &sample);
    // The other palettes kept their colours.
    EXPECT_EQ(PaletteAt(skin->GetBatteryStyle()->GetZones(), 3)->Border, grayBorder);
    EXPECT_EQ(skin->sharedLabelColor, RGB(10, 20, 30));
}

TEST_F(ColorDialog, WithoutASkinTheTreeIsEmptyAndMovesChangeNothing)
{
    EXPECT_TRUE(Run(
        [&](HWND dialog) {
            auto* tree = static_cast<QTreeWidget*>(WidgetOf(dialog, 1018));
            EXPECT_EQ(tree->topLevelItemCount(), 0);
            EXPECT_EQ(SendDlgItemMessageW(dialog, 1018, TVM_GETCOUNT, 0, 0), 0);
            SendMessageW(dialog, WM_HSCROLL, MAKEWPARAM(TB_THUMBTRACK, 0),
                         reinterpret_cast<LPARAM>(GetDlgItem(dialog, kRed)));
            uitest::Command(dialog, IDOK);
        },
        nullptr, false));
    EXPECT_EQ(skin->sharedLabelColor, RGB(10, 20, 30));
}

TEST(VantelSample, ArrangePlacesTheBarAboveTheSliderAndPaintFramesThem)
{
    ASSERT_TRUE(guitest::Application());
    CBattery battery(300, 40, 380, 52);
    CBrighnessToday brightness(5, 70, 95, 80, nullptr);
    CVantelSample sample(&battery, &brightness);
    constexpr int y = 30;
    sample.Arrange(10, y);
    const RECT a = battery.GetConfig()->GetRect();
    const RECT b = brightness.GetConfig()->GetRect();
    const RECT area = sample.GetArea();
    EXPECT_EQ(a.left, 10);
    EXPECT_EQ(a.top, y);
    EXPECT_EQ(a.right, 90);
    EXPECT_EQ(a.bottom, y + 12);
    EXPECT_EQ(b.left, 10);
    EXPECT_EQ(b.top, y + 17);
    EXPECT_EQ(b.right, 100);
    EXPECT_EQ(b.bottom, y + 27);
    EXPECT_EQ(area.left, 10);
    EXPECT_EQ(area.top, y);
    EXPECT_EQ(area.right, 100);
    EXPECT_EQ(area.bottom, y + 27);

    std::unique_ptr<CVantelSkin> skin(
        LoadSkin(testsupport::ToDevicePath(testsupport::InputPath("skin/handwritten.skin.ini")).c_str()));
    ASSERT_NE(skin, nullptr);
    HDC dc = CreateCompatibleDC(nullptr);
    HBITMAP surface = CreateBitmap(120, 80, 1, 32, nullptr);
    HGDIOBJ old = SelectObject(dc, surface);
    RECT all{0, 0, 120, 80};
    FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    sample.Paint(dc, skin.get());
    const COLORREF black = RGB(0, 0, 0);
    const COLORREF white = RGB(255, 255, 255);
    const COLORREF grey = RGB(192, 192, 192);
    // The frame spans (8, y - 2) to (102, y + 29), exclusive.
    EXPECT_EQ(GetPixel(dc, 8, y - 2), black);
    EXPECT_EQ(GetPixel(dc, 101, y + 28), black);
    EXPECT_EQ(GetPixel(dc, 7, y - 2), white);
    EXPECT_EQ(GetPixel(dc, 102, y + 28), white);
    EXPECT_EQ(GetPixel(dc, 8, y + 29), white);
    EXPECT_EQ(GetPixel(dc, 9, y + 14), grey); // between the bar and the slider
    // The bar is filled to 80 % of its width whatever the device's battery says.
    EXPECT_EQ(battery.GetPosition(), 64);
    SelectObject(dc, old);
    DeleteObject(surface);
    DeleteDC(dc);
}

class ColorSelector : public uitest::DialogTest {
protected:
    bool Run(COLORREF* colour, std::function<void(HWND)> body)
    {
        CColorSelector dialog(factory, resources::kColorSelectorDialog, resources::kOkCancelBar);
        dialog.colour = *colour;
        guitest::Later([&] { body(dialog.GetWindow()); });
        const bool ok = dialog.DoModal(nullptr);
        *colour = dialog.colour;
        return ok;
    }
};

TEST_F(ColorSelector, EditsItsColourAndPaintsTheSwatch)
{
    COLORREF colour = RGB(1, 2, 3);
    EXPECT_TRUE(Run(&colour, [](HWND dialog) {
        ExpectSliders(dialog, true, 1, 2, 3);
        RECT blue{};
        RECT client{};
        GetWindowRect(GetDlgItem(dialog, kBlue), &blue);
        GetClientRect(dialog, &client);
        // The swatch's top is the trackbar's bottom on the screen.
        const RECT swatch{61, blue.bottom + 1, client.right - 61, blue.bottom + 29};
        const int inside = (swatch.right - swatch.left) * (swatch.bottom - swatch.top);
        EXPECT_TRUE(guitest::WaitFor([&] { return CountColour(dialog, swatch, RGB(1, 2, 3)) == inside; }));
        QWidget* red = WidgetOf(dialog, kRed);
        red->setFocus();
        QTest::keyClick(red, Qt::Key_End);
        EXPECT_EQ(TextOf(dialog, 1031), u"255");
        EXPECT_TRUE(guitest::WaitFor([&] { return CountColour(dialog, swatch, RGB(255, 2, 3)) == inside; }));
        uitest::Command(dialog, IDOK);
    }));
    EXPECT_EQ(colour, RGB(255, 2, 3));
}

TEST_F(ColorSelector, CancelEndsWithFalse)
{
    COLORREF colour = RGB(9, 9, 9);
    EXPECT_FALSE(Run(&colour, [](HWND dialog) {
        StepTo(dialog, kBlue, 50);
        uitest::Command(dialog, IDCANCEL);
    }));
    // The caller ignores the field after a cancel; the dialog still wrote it.
    EXPECT_EQ(colour, RGB(9, 9, 50));
}

} // namespace
