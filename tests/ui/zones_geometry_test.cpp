// The zones dialog and the geometry dialog, driven through their fields, arrows and buttons.
#include <QPushButton>

#include "platform/user/common_controls.h"
#include "platform/user/controls.h"
#include "platform/user/dialog.h"
#include "skin/item_style.h"
#include "ui/dialog_fixture.h"
#include "ui/geometry_dialog.h"
#include "ui/tune_zones_dialog.h"

namespace {

using uitest::TextOf;
using uitest::TypeInto;

// Two fixtures open the zones dialog and the geometry dialog modally and drive them from inside
// their own message loops. A test body is queued with guitest::Later before the blocking call, so
// it runs once the dialog is up, and it has to end the dialog with OK or Cancel or the call never
// returns. The zones dialog exchanges values through an ItemStyle pointer, the geometry dialog
// through the global GeometryExchange. Tests fill that state first, type or click, then look at it
// again after the loop has ended.
class ZonesDialog : public uitest::DialogTest {
protected:
    // Runs the dialog on the style; body runs inside its modal loop and ends it.
    bool Run(ItemStyle* style, std::function<void(HWND)> body)
    {
        // The dialog lives on this stack frame, and the queued lambda may hold references to it
        // and to body because DoModal does not return before the dialog ends.
        CTuneZonesDialog dialog(factory, resources::kZonesDialog, resources::kOkCancelBar);
        // Set before DoModal, since the fields are filled from the style as the dialog opens; null
        // is allowed and leaves them empty.
        dialog.style = style;
        guitest::Later([&] { body(dialog.GetWindow()); });
        // True when the dialog ended by OK, false when by Cancel, which the tests use to tell the
        // two apart.
        return dialog.DoModal(nullptr);
    }
};

// Field 1031 shows the red limit, 1037 the yellow limit and check box 1086 the all-zones flag. The
// typed pair 40 and 20 puts red above yellow, and OK still stores both.
TEST_F(ZonesDialog, ShowsTheStyleAndStoresWhatIsTypedUnchecked)
{
    ItemStyle style;
    style.SetRedLimit(10);
    style.SetYellowLimit(25);
    style.SetAllZones(true);
    const bool ok = Run(&style, [](HWND dialog) {
        EXPECT_EQ(TextOf(dialog, 1031), u"10");
        EXPECT_EQ(TextOf(dialog, 1037), u"25");
        EXPECT_EQ(IsDlgButtonChecked(dialog, 1086), BST_CHECKED);
        TypeInto(dialog, 1031, QStringLiteral("40"));
        TypeInto(dialog, 1037, QStringLiteral("20"));
        QWidget* box = uitest::WidgetOf(dialog, 1086);
        // The click goes 4 pixels in from the left at half height, onto the box's mark rather than
        // the middle of a possibly wider control.
        QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(4, box->height() / 2));
        uitest::Command(dialog, IDOK);
    });
    EXPECT_TRUE(ok);
    // Red above yellow is kept as typed.
    EXPECT_EQ(style.GetRedLimit(), 40);
    EXPECT_EQ(style.GetYellowLimit(), 20);
    EXPECT_FALSE(style.GetAllZones());
}

// Clearing red turns 10 into 0 on OK, while the untouched yellow field writes its 25 back. The
// second run starts from that style, and its typed 77 is lost with Cancel.
TEST_F(ZonesDialog, AnEmptyFieldStoresZeroAndCancelStoresNothing)
{
    ItemStyle style;
    style.SetRedLimit(10);
    style.SetYellowLimit(25);
    EXPECT_TRUE(Run(&style, [](HWND dialog) {
        TypeInto(dialog, 1031, QString());
        EXPECT_EQ(TextOf(dialog, 1031), u"");
        uitest::Command(dialog, IDOK);
    }));
    EXPECT_EQ(style.GetRedLimit(), 0);
    EXPECT_EQ(style.GetYellowLimit(), 25);

    EXPECT_FALSE(Run(&style, [](HWND dialog) {
        TypeInto(dialog, 1037, QStringLiteral("77"));
        uitest::Command(dialog, IDCANCEL);
    }));
    EXPECT_EQ(style.GetYellowLimit(), 25);
}

// Both ends wrap: red goes from 100 up to 0 and back down to 100, and yellow from 0 down to 100.
// The last check compares window rectangles, so control 1038 must start exactly where field 1037
// ends.
TEST_F(ZonesDialog, TheArrowsRunFromZeroToAHundredAndWrap)
{
    ItemStyle style;
    style.SetRedLimit(100);
    style.SetYellowLimit(0);
    Run(&style, [](HWND dialog) {
        QWidget* red = uitest::WidgetOf(dialog, 1031);
        QWidget* yellow = uitest::WidgetOf(dialog, 1037);
        QTest::keyClick(red, Qt::Key_Up);
        EXPECT_EQ(TextOf(dialog, 1031), u"0");
        QTest::keyClick(red, Qt::Key_Down);
        EXPECT_EQ(TextOf(dialog, 1031), u"100");
        QTest::keyClick(yellow, Qt::Key_Down);
        EXPECT_EQ(TextOf(dialog, 1037), u"100");
        // The arrows sit on the fields' right edges.
        RECT field{};
        RECT arrows{};
        GetWindowRect(GetDlgItem(dialog, 1037), &field);
        GetWindowRect(GetDlgItem(dialog, 1038), &arrows);
        EXPECT_EQ(arrows.left, field.right);
        EXPECT_EQ(arrows.top, field.top);
        uitest::Command(dialog, IDCANCEL);
    });
}

// OK without a style still ends the dialog with true; there is just nowhere to store the values.
TEST_F(ZonesDialog, WithoutAStyleTheFieldsStayEmpty)
{
    EXPECT_TRUE(Run(nullptr, [](HWND dialog) {
        EXPECT_EQ(TextOf(dialog, 1031), u"");
        EXPECT_EQ(IsDlgButtonChecked(dialog, 1086), BST_UNCHECKED);
        uitest::Command(dialog, IDOK);
    }));
}

// Runs the geometry dialog procedure directly from its template. Its input and output are one
// global record, so tests that need other values must change it before calling Run.
class GeometryDialog : public uitest::DialogTest {
protected:
    void SetUp() override
    {
        uitest::DialogTest::SetUp();
        // Reset for each test, because the record is global and an earlier test's OK would show
        // through. The order is left, top, right, bottom, sizeEditable, so the part is 20 - (-10)
        // = 30 wide and 17 - 5 = 12 high.
        GeometryExchange = GeometryExchangeRecord{-10, 5, 20, 17, true};
    }
    // Gives back the id the dialog ended with, IDOK or IDCANCEL.
    INT_PTR Run(std::function<void(HWND)> body)
    {
        HRSRC found = FindResourceW(factory->hInstance, MAKEINTRESOURCEW(resources::kGeometryDialog), RT_DIALOG);
        const auto* dialogTemplate = static_cast<LPCDLGTEMPLATEW>(LoadResource(factory->hInstance, found));
        EXPECT_NE(dialogTemplate, nullptr);
        HWND* seen = &dialog;
        // The blocking call below hands out no window handle while it runs, so the callback takes
        // the foreground window, which is the dialog by then, and keeps it in the fixture.
        guitest::Later([seen, body] {
            *seen = GetForegroundWindow();
            body(*seen);
        });
        return DialogBoxIndirectParamW(factory->hInstance, dialogTemplate, nullptr, GeometryDialogProc, 0);
    }
    // The ASSERT leaves only this helper, so a wrong id records a failure but the calling body
    // goes on.
    void Click(HWND window, int id)
    {
        auto* button = qobject_cast<QPushButton*>(uitest::WidgetOf(window, id));
        ASSERT_NE(button, nullptr);
        QTest::mouseClick(button, Qt::LeftButton);
    }
    HWND dialog = nullptr;
};

// The dialog shows a position and a size, not edges: 1014 is x, 1016 y, 1039 the width 30 and 1045
// the height 12. OK turns them back into the same four edges.
TEST_F(GeometryDialog, ShowsThePartAndConfirmsItUnchanged)
{
    EXPECT_EQ(Run([this](HWND d) {
                  EXPECT_EQ(TextOf(d, 1014), u"-10");
                  EXPECT_EQ(TextOf(d, 1016), u"5");
                  EXPECT_EQ(TextOf(d, 1039), u"30");
                  EXPECT_EQ(TextOf(d, 1045), u"12");
                  EXPECT_TRUE(IsWindowEnabled(GetDlgItem(d, 1039)));
                  Click(d, IDOK);
              }),
              IDOK);
    EXPECT_EQ(GeometryExchange.left, -10);
    EXPECT_EQ(GeometryExchange.top, 5);
    EXPECT_EQ(GeometryExchange.right, 20);
    EXPECT_EQ(GeometryExchange.bottom, 17);
}

// Rejected characters are dropped one by one and the rest kept: "-3a2" becomes -32. On OK the
// right edge is x plus width, -32 + 8 = -24, and the bottom is 4 + 0 = 4.
TEST_F(GeometryDialog, XAndYTakeATypedMinusAndNothingElse)
{
    EXPECT_EQ(Run([this](HWND d) {
                  TypeInto(d, 1014, QStringLiteral("-3a2"));
                  EXPECT_EQ(TextOf(d, 1014), u"-32");
                  TypeInto(d, 1016, QStringLiteral("4-"));
                  EXPECT_EQ(TextOf(d, 1016), u"4");
                  // Width and height are digits only.
                  TypeInto(d, 1039, QStringLiteral("-8"));
                  EXPECT_EQ(TextOf(d, 1039), u"8");
                  TypeInto(d, 1045, QString());
                  Click(d, IDOK);
              }),
              IDOK);
    EXPECT_EQ(GeometryExchange.left, -32);
    EXPECT_EQ(GeometryExchange.top, 4);
    EXPECT_EQ(GeometryExchange.right, -24);
    EXPECT_EQ(GeometryExchange.bottom, 4); // an empty height reads as 0
}

// Each field holds 15 characters (its buffer of 16 with the end); a minus typed after
// characters that were dropped is still the first character kept, so it is the sign.
TEST_F(GeometryDialog, FieldsStopAtTheirLengthAndAMinusAfterDroppedCharactersIsTheSign)
{
    // One row is what is typed into a field and what the field then shows. A minus counts as one
    // of the 15 characters, so 14 digits are left after it.
    struct Case {
        int field;
        const char* typed;
        const char16_t* shown;
    };
    // clang-format off
    const Case cases[] = {
        {1014, "1234567890123456789", u"123456789012345"},
        {1014, "-12345678901234567",  u"-12345678901234"},
        {1016, "ab-7",                u"-7"},
        {1016, "x-1-2",               u"-12"},
        {1039, "9876543210987654321", u"987654321098765"},
        {1045, "1234567890123456789", u"123456789012345"},
    };
    // clang-format on
    Run([&](HWND d) {
        for (const Case& c : cases) {
            TypeInto(d, c.field, QString::fromLatin1(c.typed));
            EXPECT_EQ(TextOf(d, c.field), c.shown) << c.field << " " << c.typed;
        }
        // Pasted whole, the minus after dropped characters is still the sign.
        SetDlgItemTextW(d, 1014, u"ab-7");
        EXPECT_EQ(TextOf(d, 1014), u"-7");
        Click(d, IDOK);
    });
    // The last row for field 1016 typed "x-1-2", so y is -12.
    EXPECT_EQ(GeometryExchange.top, -12);
}

// The disabled size fields still take part on OK: moving x from -10 to 7 keeps the width of 30 and
// gives a right edge of 37, and the bottom stays 5 + 12 = 17.
TEST_F(GeometryDialog, AFixedSizeIsGreyedAndStillWrittenBack)
{
    GeometryExchange.sizeEditable = false;
    EXPECT_EQ(Run([this](HWND d) {
                  EXPECT_FALSE(IsWindowEnabled(GetDlgItem(d, 1039)));
                  EXPECT_FALSE(IsWindowEnabled(GetDlgItem(d, 1045)));
                  EXPECT_TRUE(IsWindowEnabled(GetDlgItem(d, 1043)));
                  TypeInto(d, 1014, QStringLiteral("7"));
                  Click(d, IDOK);
              }),
              IDOK);
    EXPECT_EQ(GeometryExchange.left, 7);
    EXPECT_EQ(GeometryExchange.right, 37);
    EXPECT_EQ(GeometryExchange.bottom, 17);
}

// Starts at x 640 and y 0 with a size of 1 by 1, so each position arrow is pressed at the end of
// its range and must stay there, while the width steps from 1 to 2.
TEST_F(GeometryDialog, TheArrowsStepWithinZeroTo640)
{
    GeometryExchange = GeometryExchangeRecord{640, 0, 641, 1, true};
    Run([this](HWND d) {
        QTest::keyClick(uitest::WidgetOf(d, 1014), Qt::Key_Up);
        EXPECT_EQ(TextOf(d, 1014), u"640"); // no wrapping here
        QTest::keyClick(uitest::WidgetOf(d, 1016), Qt::Key_Down);
        EXPECT_EQ(TextOf(d, 1016), u"0");
        QTest::keyClick(uitest::WidgetOf(d, 1039), Qt::Key_Up);
        EXPECT_EQ(TextOf(d, 1039), u"2");
        // A negative position steps into the range.
        TypeInto(d, 1014, QStringLiteral("-10"));
        QTest::keyClick(uitest::WidgetOf(d, 1014), Qt::Key_Down);
        // Typing may go below the range but an arrow may not: even a step down from -10 lands on
        // 0.
        EXPECT_EQ(TextOf(d, 1014), u"0");
        Click(d, IDCANCEL);
    });
}

// Had these entries been confirmed, left would be 99 and right 100; Cancel has to leave all five
// members of the record alone.
TEST_F(GeometryDialog, CancelLeavesTheExchangeAsItWas)
{
    EXPECT_EQ(Run([this](HWND d) {
                  TypeInto(d, 1014, QStringLiteral("99"));
                  TypeInto(d, 1039, QStringLiteral("1"));
                  Click(d, IDCANCEL);
              }),
              IDCANCEL);
    EXPECT_EQ(GeometryExchange.left, -10);
    EXPECT_EQ(GeometryExchange.top, 5);
    EXPECT_EQ(GeometryExchange.right, 20);
    EXPECT_EQ(GeometryExchange.bottom, 17);
    EXPECT_TRUE(GeometryExchange.sizeEditable);
}

} // namespace
