// Enter and Escape in message boxes and in dialogs run over another window: Enter takes the
// default button, which has the focus when the box opens; Escape takes the cancelling button,
// and a box without one (Yes/No) stays open. And what a command sent to a dialog answers.
#include <gtest/gtest.h>

#include <QGraphicsView>
#include <QTest>
#include <QWidget>
#include <iterator>
#include <vector>

#include "platform/gdi/font.h"
#include "platform/gdi/gdi.h"
#include "platform/user/controls.h"
#include "platform/user/dialog.h"
#include "platform/shell/shell_ui.h"
#include "platform/user/message_box.h"
#include "platform/user/screen_impl.h"
#include "support/gui_support.h"

namespace {

struct BoxKeyCase {
    const char* name;
    UINT type;
    Qt::Key key;
    int focused; // the button that has the focus when the box opens
    int answer;  // 0: the key leaves the box open
};

void PrintTo(const BoxKeyCase& c, std::ostream* out) { *out << c.name; }

class BoxKeys : public ::testing::TestWithParam<BoxKeyCase> {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(guitest::Application());
        gdi::SetScreenScale(2);
        guitest::ShowScreen();
    }
};

TEST_P(BoxKeys, AnswerWhatTheKeyChooses)
{
    const BoxKeyCase& c = GetParam();
    bool keyLeftItOpen = false;
    HWND focusedAtStart = nullptr;
    HWND expectedFocus = nullptr;
    guitest::Later([&] {
        HWND box = GetForegroundWindow();
        focusedAtStart = GetFocus();
        expectedFocus = GetDlgItem(box, c.focused);
        QWidget* target = guitest::WidgetOf(focusedAtStart ? focusedAtStart : box);
        ASSERT_NE(target, nullptr);
        QTest::keyClick(target, c.key);
        if (c.answer != 0)
            return;
        // The box is still there once the key has been handled: "No" ends it.
        guitest::Later([&, box] {
            keyLeftItOpen = IsWindow(box) && GetForegroundWindow() == box;
            if (QWidget* no = keyLeftItOpen ? guitest::WidgetOf(GetDlgItem(box, IDNO)) : nullptr)
                QTest::mouseClick(no, Qt::LeftButton);
        });
    });
    const int answer = MessageBoxW(nullptr, u"Save skin?", u"Garbwise", c.type);
    EXPECT_NE(expectedFocus, nullptr);
    EXPECT_EQ(focusedAtStart, expectedFocus) << "the default button does not start with the focus";
    if (c.answer != 0) {
        EXPECT_EQ(answer, c.answer);
    } else {
        EXPECT_TRUE(keyLeftItOpen) << "the key ended the box";
        EXPECT_EQ(answer, IDNO);
    }
}

// clang-format off
const BoxKeyCase kBoxKeys[] = {
    {"OkEnter",                  MB_OK,                          Qt::Key_Return, IDOK,     IDOK},
    {"OkEscape",                 MB_OK,                          Qt::Key_Escape, IDOK,     IDOK},
    {"OkCancelEnter",            MB_OKCANCEL,                    Qt::Key_Return, IDOK,     IDOK},
    {"OkCancelEscape",           MB_OKCANCEL,                    Qt::Key_Escape, IDOK,     IDCANCEL},
    {"OkCancelSecondDefault",    MB_OKCANCEL | MB_DEFBUTTON2,    Qt::Key_Enter,  IDCANCEL, IDCANCEL},
    {"YesNoEnter",               MB_YESNO,                       Qt::Key_Return, IDYES,    IDYES},
    {"YesNoEscapeDoesNothing",   MB_YESNO,                       Qt::Key_Escape, IDYES,    0},
    {"YesNoSecondDefault",       MB_YESNO | MB_DEFBUTTON2,       Qt::Key_Return, IDNO,     IDNO},
    {"YesNoThirdDefaultIsLast",  MB_YESNO | MB_DEFBUTTON3,       Qt::Key_Return, IDNO,     IDNO},
    {"YesNoCancelEnter",         MB_YESNOCANCEL,                 Qt::Key_Return, IDYES,    IDYES},
    {"YesNoCancelEscape",        MB_YESNOCANCEL,                 Qt::Key_Escape, IDYES,    IDCANCEL},
    {"YesNoCancelSecondDefault", MB_YESNOCANCEL | MB_DEFBUTTON2, Qt::Key_Return, IDNO,     IDNO},
    {"YesNoCancelThirdDefault",  MB_YESNOCANCEL | MB_DEFBUTTON3, Qt::Key_Return, IDCANCEL, IDCANCEL},
};
// clang-format on

INSTANTIATE_TEST_SUITE_P(Table, BoxKeys, ::testing::ValuesIn(kBoxKeys),
                         [](const ::testing::TestParamInfo<BoxKeyCase>& info) { return info.param.name; });

// A dialog with OK and Cancel run over another window: Escape is cancel, Enter is OK, each
// reaching the dialog's procedure as its command.
INT_PTR OkCancelProc(HWND dialog, UINT message, WPARAM wParam, LPARAM)
{
    if (message == WM_COMMAND && (LOWORD(wParam) == IDOK || LOWORD(wParam) == IDCANCEL)) {
        EndDialog(dialog, LOWORD(wParam));
        return TRUE;
    }
    return message == WM_INITDIALOG;
}

TEST(DialogKeys, EscapeCancelsAndEnterConfirmsADialogOverAnother)
{
    ASSERT_TRUE(guitest::Application());
    gdi::SetScreenScale(2);
    const ControlTemplate controls[] = {
        {u"BUTTON", u"OK", IDOK, BS_DEFPUSHBUTTON | WS_TABSTOP, 0, 10, 30, 40, 14},
        {u"BUTTON", u"Cancel", IDCANCEL, BS_PUSHBUTTON | WS_TABSTOP, 0, 60, 30, 40, 14},
    };
    const DialogTemplate dialog = {WS_POPUP | WS_CAPTION, u"Name", u"MS Shell Dlg", 8, 120, 50, controls,
                                   std::size(controls)};
    const DialogTemplate main = {WS_POPUP, u"Main", u"MS Shell Dlg", 8, 120, 50, nullptr, 0};
    std::vector<INT_PTR> answers;
    // The second dialog runs from the first one's modal loop, each key from the second's.
    guitest::Later([&] {
        HWND owner = GetForegroundWindow();
        for (const Qt::Key key : {Qt::Key_Escape, Qt::Key_Return}) {
            guitest::Later([key] {
                QWidget* target = guitest::WidgetOf(GetFocus() ? GetFocus() : GetForegroundWindow());
                ASSERT_NE(target, nullptr);
                QTest::keyClick(target, key);
            });
            answers.push_back(DialogBoxIndirectParamW(nullptr, &dialog, owner, OkCancelProc, 0));
        }
        EndDialog(owner, IDOK);
    });
    EXPECT_EQ(DialogBoxIndirectParamW(nullptr, &main, nullptr, OkCancelProc, 0), IDOK);
    EXPECT_EQ(answers, (std::vector<INT_PTR>{IDCANCEL, IDOK}));
}

// A handled command answers DWL_MSGRESULT, not the procedure's TRUE; other handled messages
// answer what the procedure returned.
INT_PTR ResultProc(HWND dialog, UINT message, WPARAM wParam, LPARAM)
{
    if (message == WM_COMMAND && LOWORD(wParam) == 100)
        return TRUE;
    if (message == WM_COMMAND && LOWORD(wParam) == 101) {
        SetWindowLongW(dialog, DWL_MSGRESULT, 42);
        return TRUE;
    }
    if (message == WM_APP)
        return 7;
    return message == WM_INITDIALOG;
}

TEST(DialogResults, ACommandAnswersDwlMsgResult)
{
    ASSERT_TRUE(guitest::Application());
    const DialogTemplate main = {WS_POPUP, u"Main", u"MS Shell Dlg", 8, 120, 50, nullptr, 0};
    std::vector<LRESULT> answers;
    guitest::Later([&] {
        HWND dialog = GetForegroundWindow();
        answers.push_back(SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(100, 0), 0));
        answers.push_back(SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(101, 0), 0));
        answers.push_back(SendMessageW(dialog, WM_APP, 0, 0));
        EndDialog(dialog, IDOK);
    });
    EXPECT_EQ(DialogBoxIndirectParamW(nullptr, &main, nullptr, ResultProc, 0), IDOK);
    EXPECT_EQ(answers, (std::vector<LRESULT>{0, 42, 7}));
}

// The title bar's Done button takes a tap anywhere on its box, which at screen scale 2 is twice
// the box of scale 1: 27 x (caption - 6) pixels, 3 from the right and top edges, in device
// pixels of scale 1.
bool doneTaken = false;

INT_PTR FullScreenProc(HWND dialog, UINT message, WPARAM wParam, LPARAM)
{
    if (message == WM_INITDIALOG) {
        doneTaken = false;
        SHINITDLGINFO init{SHIDIM_FLAGS, dialog, SHIDIF_DONEBUTTON | SHIDIF_SIZEDLGFULLSCREEN};
        SHInitDialog(&init);
        return TRUE;
    }
    if (message == WM_COMMAND && LOWORD(wParam) == IDOK) {
        doneTaken = true;
        EndDialog(dialog, IDOK);
        return TRUE;
    }
    // Posted after the tap: what the tap posted has been handled by now.
    if (message == WM_APP && !doneTaken) {
        EndDialog(dialog, IDCANCEL);
        return TRUE;
    }
    return FALSE;
}

TEST(DoneButton, TakesTapsOnItsWholeBoxAtScreenScaleTwo)
{
    ASSERT_TRUE(guitest::Application());
    gdi::SetScreenScale(2);
    guitest::ShowScreen();
    const DialogTemplate main = {WS_POPUP, u"Main", u"MS Shell Dlg", 8, 120, 50, nullptr, 0};
    QGraphicsView view(user::Screen::Get().Scene());
    view.setFrameStyle(0);
    view.resize(800, 800);
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    struct Tap {
        int dx, dy; // from the box's top left corner, or its bottom right with a negative value
        bool hits;
    };
    const Tap taps[] = {{0, 0, true}, {-1, -1, true}, {-1, 0, false}, {0, -1, false}, {54, 0, false}, {0, 42, false}};
    for (const Tap& t : taps) {
        QRect box;
        guitest::Later([&] {
            box = user::Screen::Get().DoneRect();
            const int width = GetSystemMetrics(SM_CXSCREEN);
            const int caption = GetSystemMetrics(SM_CYCAPTION);
            EXPECT_EQ(box, QRect(width - 60, 6, 54, caption - 12));
            const QPoint at(t.dx == -1 && t.hits ? box.right() : box.left() + t.dx,
                            t.dy == -1 && t.hits ? box.bottom() : box.top() + t.dy);
            const QPoint onView = view.mapFromScene(QPointF(at));
            QTest::mouseClick(view.viewport(), Qt::LeftButton, Qt::NoModifier, onView);
            PostMessageW(GetForegroundWindow(), WM_APP, 0, 0);
        });
        const bool ended = DialogBoxIndirectParamW(nullptr, &main, nullptr, FullScreenProc, 0) == IDOK;
        EXPECT_EQ(ended, t.hits) << t.dx << "," << t.dy << " of " << box.x() << "," << box.y() << " " << box.width()
                                 << "x" << box.height();
    }
}

} // namespace
