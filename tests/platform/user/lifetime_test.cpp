// Lifetimes of windows: a control destroyed by its parent while it notifies, a dialog destroyed
// while its modal loop runs, and handles of destroyed windows. Each case used freed memory or
// named the wrong window before; the sanitizer build turns a relapse into a failure.
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QLineEdit>
#include <QTest>
#include <QTimer>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <iterator>
#include <vector>

#include "platform/user/common_controls.h"
#include "platform/user/controls.h"
#include "platform/user/dialog.h"
#include "platform/user/window_impl.h"
#include "support/gui_support.h"

namespace {

constexpr int kEdit = 101;
constexpr int kList = 102;
constexpr int kSpin = 103;
constexpr int kField = 104;

// clang-format off
const ControlTemplate kControls[] = {
    {u"EDIT", u"", kEdit, WS_BORDER | WS_TABSTOP, 0, 3, 3, 80, 14},
    {WC_LISTVIEWW, u"", kList, LVS_REPORT | LVS_SINGLESEL | WS_TABSTOP, 0, 3, 20, 80, 40},
    {u"EDIT", u"5", kField, ES_NUMBER | WS_BORDER, 0, 3, 64, 40, 14},
    {UPDOWN_CLASSW, u"", kSpin, UDS_AUTOBUDDY | UDS_SETBUDDYINT | UDS_ALIGNRIGHT | UDS_ARROWKEYS, 0, 0, 0, 11, 14},
};
// clang-format on
const DialogTemplate kDialog = {WS_POPUP | WS_CAPTION, u"Lifetimes", u"MS Shell Dlg", 8, 100, 90, kControls,
                                std::size(kControls)};

// The test's procedure: what it saw, and what it does with each message.
std::function<INT_PTR(HWND, UINT, WPARAM, LPARAM)> handler;

INT_PTR Procedure(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    return handler ? handler(dialog, message, wParam, lParam) : message == WM_INITDIALOG;
}

// A modal loop that never ends would hang the suite: after a generous limit the program
// ends with a message instead.
class Watchdog {
public:
    explicit Watchdog(const char* what)
    {
        timer_.setSingleShot(true);
        QObject::connect(&timer_, &QTimer::timeout, [what] {
            std::fprintf(stderr, "%s\n", what);
            std::fflush(stderr);
            std::_Exit(1);
        });
        timer_.start(30000);
    }

private:
    QTimer timer_;
};

class Lifetimes : public guitest::WindowTest {
protected:
    void TearDown() override
    {
        handler = nullptr;
        guitest::WindowTest::TearDown();
    }
    INT_PTR Run() { return DialogBoxIndirectParamW(nullptr, &kDialog, nullptr, Procedure, 0); }
};

TEST_F(Lifetimes, AControlDestroyedByItsParentWhileNotifyingSendsNothingMore)
{
    // Each control's notification that ends in its parent destroying it.
    struct Case {
        const char* name;
        int id;
        UINT destroyOn;                 // WM_COMMAND code or WM_NOTIFY code
        std::function<void(HWND)> poke; // what sets the notification off
        std::vector<UINT> expected;     // what the parent hears from the control
    };
    const Case cases[] = {
        {"edit",
         kEdit,
         EN_UPDATE,
         [](HWND dialog) { QTest::keyClicks(guitest::WidgetOf(GetDlgItem(dialog, kEdit)), QStringLiteral("x")); },
         {EN_UPDATE}},
        {"list view",
         kList,
         LVN_ITEMCHANGING,
         [](HWND dialog) {
             LVITEMW row{};
             row.mask = LVIF_STATE;
             row.state = row.stateMask = LVIS_SELECTED | LVIS_FOCUSED;
             SendDlgItemMessageW(dialog, kList, LVM_SETITEMSTATE, 0, reinterpret_cast<LPARAM>(&row));
         },
         {LVN_ITEMCHANGING}},
        {"up-down",
         kSpin,
         UDN_DELTAPOS,
         [](HWND dialog) { QTest::keyClick(guitest::WidgetOf(GetDlgItem(dialog, kField)), Qt::Key_Up); },
         {UDN_DELTAPOS}},
    };
    for (const Case& c : cases) {
        std::vector<UINT> heard;
        HWND control = nullptr;
        bool destroyed = false;
        handler = [&](HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) -> INT_PTR {
            UINT code = 0;
            HWND from = nullptr;
            if (message == WM_INITDIALOG) {
                LVCOLUMNW column{};
                column.mask = LVCF_WIDTH;
                column.cx = 60;
                SendDlgItemMessageW(dialog, kList, LVM_INSERTCOLUMNW, 0, reinterpret_cast<LPARAM>(&column));
                LVITEMW row{};
                row.mask = LVIF_TEXT;
                row.pszText = const_cast<LPWSTR>(u"row");
                SendDlgItemMessageW(dialog, kList, LVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&row));
                SendDlgItemMessageW(dialog, kSpin, UDM_SETRANGE, 0, MAKELPARAM(9, 0));
                control = GetDlgItem(dialog, c.id);
                guitest::Later([&, dialog] {
                    c.poke(dialog);
                    EndDialog(dialog, IDOK);
                });
                return TRUE;
            }
            if (message == WM_COMMAND) {
                code = HIWORD(wParam);
                from = reinterpret_cast<HWND>(lParam);
            } else if (message == WM_NOTIFY) {
                const auto* header = reinterpret_cast<const NMHDR*>(lParam);
                code = header->code;
                from = header->hwndFrom;
            } else if (message == WM_VSCROLL) {
                code = WM_VSCROLL;
                from = reinterpret_cast<HWND>(lParam);
            }
            if (!from || from != control)
                return FALSE;
            heard.push_back(code);
            if (code == c.destroyOn && !destroyed) {
                destroyed = true;
                EXPECT_TRUE(DestroyWindow(control));
                EXPECT_FALSE(IsWindow(control));
            }
            return FALSE;
        };
        EXPECT_EQ(Run(), IDOK) << c.name;
        EXPECT_TRUE(destroyed) << c.name;
        EXPECT_EQ(heard, c.expected) << c.name;
    }
}

TEST_F(Lifetimes, DestroyingADialogEndsItsModalLoop)
{
    // From the loop (a timer), from its own procedure, and after EndDialog, whose result stays.
    struct Case {
        const char* name;
        bool fromProcedure;
        INT_PTR endFirst; // 0: no EndDialog
        INT_PTR expected;
    };
    const Case cases[] = {
        {"from the loop", false, 0, 0},
        {"from its procedure", true, 0, 0},
        {"after EndDialog", false, 42, 42},
    };
    Watchdog watchdog("a destroyed dialog's modal loop did not end");
    for (const Case& c : cases) {
        HWND seen = nullptr;
        handler = [&](HWND dialog, UINT message, WPARAM wParam, LPARAM) -> INT_PTR {
            if (message == WM_INITDIALOG) {
                seen = dialog;
                guitest::Later([&, dialog] {
                    if (c.fromProcedure) {
                        SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(999, 0), 0);
                        return;
                    }
                    if (c.endFirst)
                        EndDialog(dialog, c.endFirst);
                    DestroyWindow(dialog);
                });
                return TRUE;
            }
            if (message == WM_COMMAND && LOWORD(wParam) == 999) {
                DestroyWindow(dialog);
                return TRUE;
            }
            return FALSE;
        };
        EXPECT_EQ(Run(), c.expected) << c.name;
        EXPECT_NE(seen, nullptr);
        EXPECT_FALSE(IsWindow(seen)) << c.name;
        EXPECT_EQ(user::LiveWindowCount(), 0u) << c.name;
    }
}

TEST_F(Lifetimes, AStaleHandleIsRefusedAndNamesNoLaterWindow)
{
    handler = [](HWND dialog, UINT message, WPARAM, LPARAM) -> INT_PTR {
        if (message != WM_INITDIALOG)
            return FALSE;
        std::vector<HWND> stale;
        HWND later = nullptr;
        // Windows made and destroyed in turn take the same places in the table and in memory.
        for (int i = 0; i < 8; ++i) {
            HWND edit = CreateWindowExW(0, u"EDIT", u"old", WS_CHILD | WS_VISIBLE, 0, 0, 40, 20, dialog,
                                        reinterpret_cast<HMENU>(200), nullptr, nullptr);
            EXPECT_NE(edit, nullptr);
            // A message posted to a window that goes away reaches no later window.
            PostMessageW(edit, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(u"posted"));
            DestroyWindow(edit);
            stale.push_back(edit);
        }
        later = CreateWindowExW(0, u"EDIT", u"new", WS_CHILD | WS_VISIBLE, 0, 0, 40, 20, dialog,
                                reinterpret_cast<HMENU>(201), nullptr, nullptr);
        EXPECT_TRUE(IsWindow(later));
        for (HWND old : stale) {
            EXPECT_NE(old, later);
            EXPECT_FALSE(IsWindow(old));
            WCHAR text[16] = {0};
            EXPECT_EQ(GetWindowTextW(old, text, 16), 0);
            EXPECT_FALSE(SetWindowTextW(old, u"stale"));
            EXPECT_EQ(SendMessageW(old, WM_GETTEXTLENGTH, 0, 0), 0);
            EXPECT_EQ(GetDlgCtrlID(old), 0);
            EXPECT_EQ(GetParent(old), nullptr);
            EXPECT_FALSE(DestroyWindow(old));
            RECT r{};
            EXPECT_FALSE(GetWindowRect(old, &r));
        }
        // The posted messages are dropped: the later window keeps its own text.
        QCoreApplication::processEvents();
        WCHAR text[16] = {0};
        GetWindowTextW(later, text, 16);
        EXPECT_EQ(std::u16string(text), u"new");
        EndDialog(dialog, IDOK);
        return TRUE;
    };
    EXPECT_EQ(Run(), IDOK);
}

TEST_F(Lifetimes, AWindowLeftOverIsCountedAndTheResetDestroysIt)
{
    HWND dialog = nullptr;
    handler = [&](HWND window, UINT message, WPARAM, LPARAM) -> INT_PTR {
        if (message == WM_INITDIALOG) {
            dialog = window;
            EndDialog(window, IDOK);
        }
        return TRUE;
    };
    // A window made outside a dialog stays until someone destroys it.
    user::Window* stray = user::MakeDialog(kDialog, nullptr, Procedure);
    ASSERT_NE(stray, nullptr);
    const HWND strayHandle = stray->Handle();
    EXPECT_EQ(user::LiveWindowCount(), 1u + std::size(kControls));
    user::ResetWindowing();
    EXPECT_FALSE(IsWindow(strayHandle));
    EXPECT_EQ(user::LiveWindowCount(), 0u);
    EXPECT_EQ(Run(), IDOK);
    EXPECT_FALSE(IsWindow(dialog));
}

// The fixture itself, run by hand: a window left by its test fails the tear-down, which
// then resets the layer.
struct FixtureProbe : guitest::WindowTest {
    void TestBody() override {}
    using guitest::WindowTest::SetUp;
    using guitest::WindowTest::TearDown;
};
FixtureProbe* probe = nullptr;

TEST(WindowFixture, FailsWhenAWindowOutlivesTheTest)
{
    FixtureProbe fixture;
    probe = &fixture;
    probe->SetUp();
    ASSERT_NE(user::MakeDialog(kDialog, nullptr, Procedure), nullptr);
    EXPECT_NONFATAL_FAILURE(probe->TearDown(), "a window outlives the test");
    EXPECT_EQ(user::LiveWindowCount(), 0u);
    // Without a window left, the tear-down passes.
    probe->SetUp();
    probe->TearDown();
    probe = nullptr;
}

} // namespace
