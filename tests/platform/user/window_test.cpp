// The window layer on Qt's offscreen platform: dialogs from templates at the profile's pixel
// positions, the modal loop and its nesting, synchronous messages, popup menus, message boxes,
// the stylus with capture and context requests, and the fatal path of a throwing handler.
#include <gtest/gtest.h>

#include <QApplication>
#include <QGraphicsView>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <functional>
#include <iterator>
#include <stdexcept>
#include <vector>

#include "platform/gdi/font.h"
#include "platform/gdi/gdi.h"
#include "platform/shell/shell_ui.h"
#include "platform/user/controls.h"
#include "platform/user/dialog.h"
#include "platform/user/menu.h"
#include "platform/user/message_box.h"
#include "platform/user/screen_impl.h"
#include "support/gui_support.h"

namespace {

// One message as the procedure received it. The parameters are kept raw, so a pointer in lParam
// may be stale by the time a test reads the record; the tests unpack only ids, codes, window
// handles and coordinates.
struct Message {
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
};

// What the test dialog procedure saw, and what it does.
struct Recorder {
    std::vector<Message> messages;
    // When this is empty, RecordingProc falls back to its own behaviour: OK and Cancel end the
    // dialog with their id.
    std::function<INT_PTR(HWND, UINT, WPARAM, LPARAM)> handler;
    // Filled in at WM_INITDIALOG, so code queued before the dialog exists can reach it through the
    // recorder once the loop runs.
    HWND dialog = nullptr;

    // Returns copies in order of arrival, so the result stays valid if more messages are recorded
    // afterwards.
    std::vector<Message> Of(UINT message) const
    {
        std::vector<Message> found;
        for (const Message& m : messages)
            if (m.message == message)
                found.push_back(m);
        return found;
    }
};
// A dialog procedure is a plain function and has no place for a test's own data, so it finds its
// recorder here. A nested dialog uses the same procedure, which is why that test switches the
// pointer for the time of the inner loop.
Recorder* recorder = nullptr;

// Records each message before it passes it on, so a handler finds the message it is handling at
// the end of the list. A handler takes over completely: its answer is returned and the fallback
// for OK and Cancel is not reached.
INT_PTR RecordingProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    // Messages that come while no test has a recorder set are left unhandled.
    if (!recorder)
        return 0;
    if (message == WM_INITDIALOG)
        recorder->dialog = dialog;
    recorder->messages.push_back({message, wParam, lParam});
    if (recorder->handler)
        return recorder->handler(dialog, message, wParam, lParam);
    if (message == WM_COMMAND && (LOWORD(wParam) == IDOK || LOWORD(wParam) == IDCANCEL)) {
        EndDialog(dialog, LOWORD(wParam));
        return TRUE;
    }
    // TRUE for WM_INITDIALOG asks for the default focus; any other message is reported as not
    // handled.
    return message == WM_INITDIALOG;
}

// clang-format off
const ControlTemplate kControls[] = {
    {u"STATIC", u"Name", 1000, SS_LEFT, 0, 3, 10, 27, 8},
    {u"EDIT", u"", 1002, ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP, 0, 3, 20, 123, 14},
    {u"BUTTON", u"Go", 1003, BS_PUSHBUTTON | WS_TABSTOP, 0, 3, 40, 40, 14},
    {u"BUTTON", u"Check", 1004, BS_AUTOCHECKBOX | WS_TABSTOP, 0, 50, 40, 60, 10},
};
// clang-format on
const DialogTemplate kDialog = {WS_POPUP | WS_CAPTION, u"Test", u"MS Shell Dlg", 8, 130, 58, kControls,
                                std::size(kControls)};

class Windows : public guitest::WindowTest {
protected:
    void SetUp() override
    {
        guitest::WindowTest::SetUp();
        ASSERT_TRUE(guitest::Application());
        gdi::SetScreenScale(2);
        recorder = &record;
    }
    // The pointer is cleared first because the record is a member of this fixture and goes away
    // with it. Messages that arrive during the rest of the teardown then find no recorder.
    void TearDown() override
    {
        recorder = nullptr;
        gdi::SetScreenScale(2);
        guitest::WindowTest::TearDown();
    }
    // Blocks in the dialog's own loop until something calls EndDialog, and returns the value given
    // there. The handler and any queued input must therefore be set up before the call.
    INT_PTR Run(HWND owner = nullptr, LPARAM param = 0)
    {
        return DialogBoxIndirectParamW(nullptr, &kDialog, owner, RecordingProc, param);
    }
    // Gives the control's rectangle relative to the dialog's client area, the frame in which the
    // template's positions are written.
    static RECT ClientRectOf(HWND dialog, int id)
    {
        RECT r{};
        HWND item = GetDlgItem(dialog, id);
        GetWindowRect(item, &r);
        // A null source window means screen coordinates. The rectangle is passed as two points,
        // its top left and bottom right corners.
        MapWindowPoints(nullptr, dialog, reinterpret_cast<POINT*>(&r), 2);
        return r;
    }
    Recorder record;
};

TEST_F(Windows, ControlsSitAtTheProfilesPixelPositions)
{
    // Position and size are rounded separately and then added. The label (3, 10, 27, 8) at scale 1
    // has left 4.5, so 5, and width 40.5, so 41, which puts its right edge at 46. At scale 2 they
    // are 9 and 81, so the edge is at 90 and not at twice 46.
    struct Case {
        int scale;
        RECT label, edit;
    };
    // Dialog units: x * 3/2 and y * 13/8 at QVGA, rounded half away from zero; twice at VGA.
    const Case cases[] = {
        {1, {5, 16, 46, 29}, {5, 33, 190, 56}},
        {2, {9, 33, 90, 59}, {9, 65, 378, 111}},
    };
    for (const Case& c : cases) {
        gdi::SetScreenScale(c.scale);
        // Assigning a fresh recorder drops the handler along with the messages, so the handler has
        // to be set after it.
        record = Recorder{};
        std::vector<RECT> seen;
        record.handler = [&](HWND dialog, UINT message, WPARAM, LPARAM) -> INT_PTR {
            if (message == WM_INITDIALOG) {
                seen.push_back(ClientRectOf(dialog, 1000));
                seen.push_back(ClientRectOf(dialog, 1002));
                // Ending the dialog while it is still being initialised is allowed, and the value
                // still comes back from Run.
                EndDialog(dialog, 7);
            }
            return TRUE;
        };
        EXPECT_EQ(Run(), 7);
        ASSERT_EQ(seen.size(), 2u);
        EXPECT_EQ(seen[0].left, c.label.left);
        EXPECT_EQ(seen[0].top, c.label.top);
        EXPECT_EQ(seen[0].right, c.label.right);
        EXPECT_EQ(seen[0].bottom, c.label.bottom);
        EXPECT_EQ(seen[1].left, c.edit.left);
        EXPECT_EQ(seen[1].top, c.edit.top);
        EXPECT_EQ(seen[1].right, c.edit.right);
        EXPECT_EQ(seen[1].bottom, c.edit.bottom) << "scale " << c.scale;
    }
}

TEST_F(Windows, TextsNumbersAndChecksGoThroughTheControls)
{
    record.handler = [&](HWND dialog, UINT message, WPARAM, LPARAM) -> INT_PTR {
        if (message != WM_INITDIALOG)
            return FALSE;
        // The number travels as an unsigned bit pattern; the TRUE says to write it as signed, so
        // the field shows "-42".
        SetDlgItemInt(dialog, 1002, static_cast<UINT>(-42), TRUE);
        BOOL ok = FALSE;
        EXPECT_EQ(static_cast<int>(GetDlgItemInt(dialog, 1002, &ok, TRUE)), -42);
        EXPECT_TRUE(ok);
        // The same text read as unsigned has no valid value. The result is 0 in that case, so only
        // the flag tells a failure from a real zero.
        EXPECT_EQ(GetDlgItemInt(dialog, 1002, &ok, FALSE), 0u);
        EXPECT_FALSE(ok);
        SetDlgItemTextW(dialog, 1002, u"12x");
        // The whole text has to be a number: the trailing letter makes the read fail and does not
        // yield 12.
        EXPECT_EQ(GetDlgItemInt(dialog, 1002, &ok, TRUE), 0u);
        EXPECT_FALSE(ok);
        WCHAR text[8];
        SetDlgItemTextW(dialog, 1002, u"abcdefghij");
        // A buffer of 8 takes seven characters and the terminator, and the returned count leaves
        // the terminator out.
        EXPECT_EQ(GetDlgItemTextW(dialog, 1002, text, 8), 7u);
        EXPECT_EQ(std::u16string(text), u"abcdefg");
        CheckDlgButton(dialog, 1004, BST_CHECKED);
        EXPECT_EQ(IsDlgButtonChecked(dialog, 1004), BST_CHECKED);
        EndDialog(dialog, IDOK);
        return TRUE;
    };
    EXPECT_EQ(Run(), IDOK);
    // Setting a check is not a click: no notification came.
    for (const Message& m : record.Of(WM_COMMAND))
        EXPECT_NE(LOWORD(m.wParam), 1004);
}

TEST_F(Windows, AClickNotifiesTheDialogAndEndsItsLoop)
{
    // Queued before the dialog exists and run from inside its loop. The record is captured by
    // reference, so the dialog handle is read only then, after WM_INITDIALOG has stored it.
    guitest::Later([&] {
        QWidget* box = guitest::WidgetOf(GetDlgItem(record.dialog, 1004));
        // The click lands four pixels from the left edge, on the check mark's side of the control,
        // not on its far end.
        QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(4, box->height() / 2));
        QTest::mouseClick(guitest::WidgetOf(GetDlgItem(record.dialog, 1003)), Qt::LeftButton);
    });
    record.handler = [&](HWND dialog, UINT message, WPARAM wParam, LPARAM) -> INT_PTR {
        // The button's handler reads the check box, so one result covers both clicks: 11 means
        // both worked, 12 that the box was not checked.
        if (message == WM_COMMAND && LOWORD(wParam) == 1003 && HIWORD(wParam) == BN_CLICKED)
            EndDialog(dialog, IsDlgButtonChecked(dialog, 1004) == BST_CHECKED ? 11 : 12);
        return message == WM_INITDIALOG;
    };
    EXPECT_EQ(Run(), 11);
}

TEST_F(Windows, TypingIntoAnEditReachesItsText)
{
    std::u16string typed;
    guitest::Later([&] {
        QWidget* edit = guitest::WidgetOf(GetDlgItem(record.dialog, 1002));
        edit->setFocus();
        QTest::keyClicks(edit, QStringLiteral("hello"));
        WCHAR text[32];
        GetDlgItemTextW(record.dialog, 1002, text, 32);
        // The text is copied out here because the edit is gone once the dialog has ended.
        typed = text;
        // Enter is OK in a dialog run over another window; here the owner is the test's own.
        EndDialog(record.dialog, IDOK);
    });
    EXPECT_EQ(Run(), IDOK);
    EXPECT_EQ(typed, u"hello");
    // Every change told the dialog: EN_CHANGE per character.
    int changes = 0;
    // The comparison adds 1 or 0, so this counts the matching notifications: five letters, five
    // changes.
    for (const Message& m : record.Of(WM_COMMAND))
        changes += LOWORD(m.wParam) == 1002 && HIWORD(m.wParam) == EN_CHANGE;
    EXPECT_EQ(changes, 5);
}

TEST_F(Windows, SendMessageIsSynchronousAndDialogsNest)
{
    // Inside the outer dialog's handler: a message sent to itself comes back at once, and a
    // second dialog runs its own loop with the first one disabled under it.
    Recorder inner;
    bool outerDisabledMeanwhile = false;
    record.handler = [&](HWND dialog, UINT message, WPARAM wParam, LPARAM) -> INT_PTR {
        if (message == WM_INITDIALOG) {
            // Posting from a queued call starts the main part from the running loop, when the
            // dialog is fully up, and not from inside its initialisation.
            guitest::Later([dialog] { PostMessageW(dialog, WM_APP + 1, 0, 0); });
            return TRUE;
        }
        if (message == WM_APP + 1) {
            // No branch below handles WM_APP + 2, so the answer is 0. The next check finds that
            // message at the end of the record, which shows that the procedure ran before
            // SendMessageW returned.
            EXPECT_EQ(SendMessageW(dialog, WM_APP + 2, 5, 0), 0);
            EXPECT_EQ(record.messages.back().message, static_cast<UINT>(WM_APP + 2));
            // Both dialogs share one procedure. Without this switch the nested WM_INITDIALOG would
            // go to the outer handler, which would treat the nested dialog as another outer one
            // and start over.
            recorder = &inner;
            inner.handler = [&](HWND nested, UINT m, WPARAM, LPARAM) -> INT_PTR {
                if (m == WM_INITDIALOG) {
                    // Both conditions are sampled while the inner loop is starting, because the
                    // owner is enabled again by the time the call returns.
                    outerDisabledMeanwhile = !IsWindowEnabled(dialog) && GetParent(nested) == dialog;
                    guitest::Later([nested] { EndDialog(nested, 3); });
                }
                return TRUE;
            };
            const INT_PTR nestedResult = DialogBoxIndirectParamW(nullptr, &kDialog, dialog, RecordingProc, 0);
            // The outer recorder goes back in before EndDialog, so that the rest of the outer
            // dialog's messages reach its own record and handler.
            recorder = &record;
            EXPECT_EQ(nestedResult, 3);
            EXPECT_TRUE(IsWindowEnabled(dialog));
            EndDialog(dialog, 9);
            return TRUE;
        }
        (void)wParam;
        return FALSE;
    };
    EXPECT_EQ(Run(), 9);
    EXPECT_TRUE(outerDisabledMeanwhile);
}

TEST_F(Windows, APopupMenusChoiceArrivesAsACommandAfterTheCallReturns)
{
    HMENU menu = CreatePopupMenu();
    AppendMenuW(menu, MF_STRING, 100, u"Save");
    AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
    AppendMenuW(menu, MF_STRING | MF_GRAYED, 101, u"Grayed");
    AppendMenuW(menu, MF_STRING, 102, u"Bold");
    // CheckMenuItem returns the state from before the call, so MF_UNCHECKED here means that the
    // item was found and had no check mark.
    EXPECT_EQ(CheckMenuItem(menu, 102, MF_CHECKED), static_cast<DWORD>(MF_UNCHECKED));
    // These two flags tell a posted command from a sent one: inCall is true only while
    // TrackPopupMenuEx runs, and the command handler copies it when the choice arrives.
    bool commandDuringCall = false;
    bool inCall = false;
    record.handler = [&](HWND dialog, UINT message, WPARAM wParam, LPARAM) -> INT_PTR {
        if (message == WM_INITDIALOG) {
            // The outer call opens the menu and blocks until it closes, so the tap has to be
            // queued before that, with a delay that lets the menu appear.
            guitest::Later([&, dialog] {
                // The menu's own loop runs; the user taps "Bold".
                guitest::Later(
                    [&] {
                        QMenu* popup = nullptr;
                        // The dialog may hold other menus that are not open, so the visible one is
                        // taken.
                        for (QMenu* m : guitest::WidgetOf(dialog)->findChildren<QMenu*>())
                            if (m->isVisible())
                                popup = m;
                        ASSERT_NE(popup, nullptr);
                        // Separators and grayed items count as actions too, so "Bold" is number 3
                        // after "Save", the separator and "Grayed". value() gives null for an
                        // index out of range, which the next check catches.
                        QAction* bold = popup->actions().value(3);
                        ASSERT_NE(bold, nullptr);
                        EXPECT_TRUE(bold->isChecked());
                        EXPECT_FALSE(popup->actions().value(2)->isEnabled());
                        QTest::mouseClick(popup, Qt::LeftButton, {}, popup->actionGeometry(bold).center());
                    },
                    50);
                inCall = true;
                POINT at{0, 0};
                ClientToScreen(dialog, &at);
                // The call reports only success. TPM_RETURNCMD is not set, so the choice itself
                // has to come as a WM_COMMAND to the dialog.
                EXPECT_TRUE(TrackPopupMenuEx(menu, TPM_NONOTIFY, at.x, at.y, dialog, nullptr));
                inCall = false;
            });
            return TRUE;
        }
        if (message == WM_COMMAND && LOWORD(wParam) == 102) {
            // Read before the dialog ends. It would be true if the command had been delivered from
            // within the menu's own loop.
            commandDuringCall = inCall;
            EndDialog(dialog, 102);
        }
        return TRUE;
    };
    EXPECT_EQ(Run(), 102);
    EXPECT_FALSE(commandDuringCall);
    // The menu was shown by the dialog but not attached to it, so the test has to destroy it.
    DestroyMenu(menu);
}

TEST_F(Windows, AMessageBoxAnswersWhatWasChosen)
{
    struct Case {
        UINT type;
        Qt::Key key;
        int answer;
    };
    // Escape on a box with a single OK button counts as OK, and Enter takes the first button,
    // which is Yes in the MB_YESNO box.
    const Case cases[] = {
        {MB_YESNO, Qt::Key_Return, IDYES},
        {MB_OK, Qt::Key_Escape, IDOK},
        {MB_OK, Qt::Key_Return, IDOK},
    };
    for (const Case& c : cases) {
        // MessageBoxW blocks, so the key is queued first. The case is captured by reference, which
        // holds because the box is answered before this turn of the loop ends.
        guitest::Later(
            [&] {
                // The key reaches the box's first button, which leaves Enter and Escape to the box.
                HWND box = GetForegroundWindow();
                QWidget* first = guitest::WidgetOf(GetDlgItem(box, c.answer == IDOK ? IDOK : IDYES));
                ASSERT_NE(first, nullptr);
                QTest::keyClick(first, c.key);
            },
            20);
        EXPECT_EQ(MessageBoxW(nullptr, u"Text", u"Caption", c.type), c.answer);
    }
    // A click on "No".
    guitest::Later(
        [] {
            HWND box = GetForegroundWindow();
            QTest::mouseClick(guitest::WidgetOf(GetDlgItem(box, IDNO)), Qt::LeftButton);
        },
        20);
    EXPECT_EQ(MessageBoxW(nullptr, u"Save skin?", u"", MB_YESNO), IDNO);
}

TEST_F(Windows, TheSoftKeysComeFromTheMenuBarAndTheCaptionFollowsIt)
{
    // The spaces around the captions are part of the text, and the check at the end expects them
    // to survive for the button that is not changed.
    const MenuBarButton buttons[] = {{IDOK, u"    OK    "}, {IDCANCEL, u"    Cancel   "}};
    const MenuBarTemplate bar = {buttons, std::size(buttons)};
    const ResourceEntry resources[] = {{RT_MENU, MAKEINTRESOURCEW(101), &bar, sizeof(bar)}};
    HINSTANCE instance = reinterpret_cast<HINSTANCE>(0x77);
    // The menu bar's template is looked up by instance and resource number, so the same instance
    // value and 101 must be given in SHMENUBARINFO below.
    user::RegisterResources(instance, resources, std::size(resources));
    std::vector<std::u16string> captions;
    RECT client{};
    record.handler = [&](HWND dialog, UINT message, WPARAM, LPARAM) -> INT_PTR {
        if (message != WM_INITDIALOG)
            return FALSE;
        SHINITDLGINFO init{SHIDIM_FLAGS, dialog, SHIDIF_DONEBUTTON | SHIDIF_SIZEDLGFULLSCREEN};
        EXPECT_TRUE(SHInitDialog(&init));
        SHMENUBARINFO info{};
        info.cbSize = sizeof(info);
        info.hwndParent = dialog;
        info.dwFlags = SHCMBF_HMENU;
        info.nToolBarId = 101;
        info.hInstRes = instance;
        EXPECT_TRUE(SHCreateMenuBar(&info));
        WCHAR text[32] = u"Abbrechen";
        TBBUTTONINFOW button{};
        button.cbSize = sizeof(button);
        button.dwMask = TBIF_TEXT | TBIF_COMMAND;
        button.idCommand = IDCANCEL;
        button.pszText = text;
        // Without TBIF_BYINDEX the button is named by its command id, IDCANCEL, and not by its
        // position. Only that caption changes; the OK text stays as registered.
        EXPECT_TRUE(SendMessageW(info.hwndMB, TB_SETBUTTONINFO, IDCANCEL, reinterpret_cast<LPARAM>(&button)));
        // The soft keys and the client size are read while the dialog is alive, since its state is
        // tied to its window.
        for (const user::SoftKey& key : user::Screen::Get().StateOf(user::WindowOf(dialog)).softKeys)
            captions.push_back(key.text);
        GetClientRect(dialog, &client);
        EndDialog(dialog, IDOK);
        return TRUE;
    };
    EXPECT_EQ(Run(), IDOK);
    EXPECT_EQ(captions, (std::vector<std::u16string>{u"    OK    ", u"Abbrechen"}));
    // Full screen between the title bar and the soft-key bar: 640 - 52 - 52 at VGA.
    EXPECT_EQ(client.right, 480);
    EXPECT_EQ(client.bottom, 536);
}

// The stylus through the device frame's magnified view, as a user's mouse reaches it.
class Stylus : public Windows {
protected:
    void SetUp() override
    {
        guitest::WindowTest::SetUp();
        Windows::SetUp();
        view = std::make_unique<QGraphicsView>(user::Screen::Get().Scene());
        view->setFrameShape(QFrame::NoFrame);
        view->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        view->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        view->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        // Top left alignment, no frame, no scroll bars and no anchor keep the view from shifting
        // the scene. A screen pixel x then covers exactly the view pixels 2x and 2x + 1.
        view->setTransformationAnchor(QGraphicsView::NoAnchor);
        view->setTransform(QTransform::fromScale(kZoom, kZoom));
        view->setSceneRect(0, 0, 480, 640);
        view->setFixedSize(480 * kZoom, 640 * kZoom);
        view->show();
    }
    // A point of the screen, on the desktop's view.
    static QPoint OnView(POINT screen) { return QPoint(screen.x * kZoom + 1, screen.y * kZoom + 1); }
    static constexpr int kZoom = 2;
    std::unique_ptr<QGraphicsView> view;
};

TEST_F(Stylus, CapturedMovesArriveOutsideTheWindowWithSignedCoordinates)
{
    record.handler = [&](HWND dialog, UINT message, WPARAM, LPARAM) -> INT_PTR {
        if (message == WM_INITDIALOG) {
            guitest::Later(
                [&, dialog] {
                    POINT inside{10, 10};
                    ClientToScreen(dialog, &inside);
                    // In the dialog's client coordinates this is (10 - 30, 10 - 40), so (-20,
                    // -30), above and to the left of the window.
                    POINT outside{inside.x - 30, inside.y - 40};
                    QTest::mousePress(view->viewport(), Qt::LeftButton, {}, OnView(inside));
                    QTest::mouseMove(view->viewport(), OnView(outside));
                    QTest::mouseRelease(view->viewport(), Qt::LeftButton, {}, OnView(outside));
                    EndDialog(dialog, IDOK);
                },
                20);
        }
        // Capture is what keeps the moves and the release coming to the dialog after the stylus
        // has left it.
        if (message == WM_LBUTTONDOWN)
            SetCapture(dialog);
        if (message == WM_LBUTTONUP)
            ReleaseCapture();
        return TRUE;
    };
    EXPECT_EQ(Run(), IDOK);
    const auto downs = record.Of(WM_LBUTTONDOWN);
    const auto moves = record.Of(WM_MOUSEMOVE);
    const auto ups = record.Of(WM_LBUTTONUP);
    ASSERT_EQ(downs.size(), 1u);
    // One drag may produce several moves, so their number is left open and only the last one is
    // compared.
    ASSERT_FALSE(moves.empty());
    ASSERT_EQ(ups.size(), 1u);
    // The zoomed view's pixel (2x + 1) maps back to device pixel x exactly.
    EXPECT_EQ(GET_X_LPARAM(downs[0].lParam), 10);
    EXPECT_EQ(GET_Y_LPARAM(downs[0].lParam), 10);
    // The coordinates are 16-bit values that must be read as signed; taken as unsigned, -20 would
    // come out as 65516.
    EXPECT_EQ(GET_X_LPARAM(moves.back().lParam), -20);
    EXPECT_EQ(GET_Y_LPARAM(moves.back().lParam), -30);
    EXPECT_EQ(GET_X_LPARAM(ups[0].lParam), -20);
    EXPECT_EQ(GetCapture(), nullptr);
}

TEST_F(Stylus, TheRightButtonAndAHeldPressOnAControlAskForTheContextMenu)
{
    POINT clicked{};
    POINT onEdit{};
    HWND edit = nullptr;
    record.handler = [&](HWND dialog, UINT message, WPARAM, LPARAM) -> INT_PTR {
        if (message == WM_INITDIALOG) {
            guitest::Later(
                [&, dialog] {
                    POINT at{40, 120};
                    ClientToScreen(dialog, &at);
                    clicked = at;
                    // The right button makes the first of the three requests at once, with no
                    // holding.
                    QTest::mouseClick(view->viewport(), Qt::RightButton, {}, OnView(at));
                    // Held still on the dialog's own surface: the press ends there as a tap,
                    // and the request comes when the stylus lifts; the moves and the release
                    // after the hold are not the window's.
                    QTest::mousePress(view->viewport(), Qt::LeftButton, {}, OnView(at));
                    // Waits for the hold to be recognised, which shows as a button-up while the
                    // real button is still pressed. The time limit keeps a failure from hanging
                    // the test.
                    guitest::WaitFor([&] { return !record.Of(WM_LBUTTONUP).empty(); }, 2000);
                    QTest::mouseMove(view->viewport(), OnView(POINT{at.x + 20, at.y}));
                    QTest::mouseRelease(view->viewport(), Qt::LeftButton, {}, OnView(POINT{at.x + 20, at.y}));
                    guitest::WaitFor([&] { return record.Of(WM_CONTEXTMENU).size() >= 2; }, 2000);
                    // Held still on a control: the control asks, and its parent gets the request.
                    edit = GetDlgItem(dialog, 1002);
                    RECT r{};
                    GetWindowRect(edit, &r);
                    // Five pixels in from the corner, to be well inside the edit's border.
                    onEdit = POINT{r.left + 5, r.top + 5};
                    QTest::mousePress(view->viewport(), Qt::LeftButton, {}, OnView(onEdit));
                    guitest::WaitFor([&] { return record.Of(WM_CONTEXTMENU).size() >= 3; }, 2000);
                    QTest::mouseRelease(view->viewport(), Qt::LeftButton, {}, OnView(onEdit));
                    // A press that moves is a drag, not a hold.
                    QTest::mousePress(view->viewport(), Qt::LeftButton, {}, OnView(onEdit));
                    QTest::mouseMove(view->viewport(), OnView(POINT{onEdit.x + 20, onEdit.y}));
                    // The wait gives a hold time to be recognised if the move had not cancelled
                    // it. The exact count of three requests below shows that none was.
                    QTest::qWait(700);
                    QTest::mouseRelease(view->viewport(), Qt::LeftButton, {}, OnView(POINT{onEdit.x + 20, onEdit.y}));
                    EndDialog(dialog, IDOK);
                },
                20);
        }
        return TRUE;
    };
    EXPECT_EQ(Run(), IDOK);
    const auto asked = record.Of(WM_CONTEXTMENU);
    ASSERT_EQ(asked.size(), 3u);
    for (int i : {0, 1}) {
        // wParam names the window that asks, and lParam is in screen coordinates, unlike the
        // button messages, which use client coordinates.
        EXPECT_EQ(reinterpret_cast<HWND>(asked[i].wParam), record.dialog);
        EXPECT_EQ(GET_X_LPARAM(asked[i].lParam), clicked.x);
        EXPECT_EQ(GET_Y_LPARAM(asked[i].lParam), clicked.y);
    }
    // The dialog receives the message, but wParam still names the edit, so a handler can tell
    // which control was held.
    EXPECT_EQ(reinterpret_cast<HWND>(asked[2].wParam), edit);
    EXPECT_EQ(GET_X_LPARAM(asked[2].lParam), onEdit.x);
    EXPECT_EQ(GET_Y_LPARAM(asked[2].lParam), onEdit.y);
    // The held press reached the dialog as one tap at its point, ended before the request.
    std::vector<UINT> stylus;
    // The order across message kinds matters here, so the whole record is filtered in one pass.
    // The presses on the edit do not appear, because the control receives them and not the dialog.
    for (const Message& m : record.messages) {
        if (m.message == WM_LBUTTONDOWN || m.message == WM_LBUTTONUP || m.message == WM_MOUSEMOVE ||
            m.message == WM_CONTEXTMENU)
            stylus.push_back(m.message);
    }
    // The first request is the right click. The next three entries are the held press: down, up,
    // then its request. The last one is the request from the edit.
    const std::vector<UINT> expected = {WM_CONTEXTMENU, WM_LBUTTONDOWN, WM_LBUTTONUP, WM_CONTEXTMENU, WM_CONTEXTMENU};
    EXPECT_EQ(stylus, expected);
    const auto up = record.Of(WM_LBUTTONUP);
    ASSERT_EQ(up.size(), 1u);
    // The point of the press, not the point 20 pixels further on where the button was really
    // released.
    EXPECT_EQ(GET_X_LPARAM(up[0].lParam), 40);
    EXPECT_EQ(GET_Y_LPARAM(up[0].lParam), 120);
}

TEST_F(Stylus, PaintingDrawsIntoTheWindowAndTheScreenShowsIt)
{
    record.handler = [&](HWND dialog, UINT message, WPARAM, LPARAM) -> INT_PTR {
        if (message == WM_PAINT) {
            // BeginPaint and EndPaint mark the area as painted; without them the window would keep
            // asking for WM_PAINT.
            PAINTSTRUCT paint;
            HDC dc = BeginPaint(dialog, &paint);
            RECT box{200, 5, 210, 9}; // clear of the controls
            FillRect(dc, &box, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
            EndPaint(dialog, &paint);
            return TRUE;
        }
        if (message == WM_INITDIALOG) {
            guitest::Later(
                [&, dialog] {
                    // The whole client area is marked for repainting with its background erased,
                    // so that the pixels around the box come out white.
                    InvalidateRect(dialog, nullptr, TRUE);
                    const QImage screen = user::Screen::Get().Render();
                    POINT corner{200, 5};
                    ClientToScreen(dialog, &corner);
                    // The box covers 200 to 209 across and 5 to 8 down. The first two checks take
                    // its first and last pixel, the other two the nearest pixels past its right
                    // and bottom edges, which a rectangle leaves out.
                    EXPECT_EQ(screen.pixel(corner.x, corner.y), 0xFF000000u);
                    EXPECT_EQ(screen.pixel(corner.x + 9, corner.y + 3), 0xFF000000u);
                    EXPECT_EQ(screen.pixel(corner.x + 10, corner.y), 0xFFFFFFFFu);
                    EXPECT_EQ(screen.pixel(corner.x, corner.y + 4), 0xFFFFFFFFu);
                    EndDialog(dialog, IDOK);
                },
                20);
        }
        return message == WM_INITDIALOG;
    };
    EXPECT_EQ(Run(), IDOK);
}

TEST(WindowsDeath, AThrowingHandlerEndsTheProgramWithAMessage)
{
    // In this style the child process starts the test program afresh and does not continue from a
    // fork, so the GUI in the child does not depend on state or threads copied from the parent.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The statement runs in the child process, so setting the global recorder to a local there
    // does not affect other tests. If the exception were swallowed and the dialog ended normally,
    // the child would exit with 0 and fail the match on 70.
    EXPECT_EXIT(
        {
            guitest::Application();
            Recorder throwing;
            recorder = &throwing;
            throwing.handler = [](HWND dialog, UINT message, WPARAM wParam, LPARAM) -> INT_PTR {
                // The click is queued so that the exception leaves the handler from inside a real
                // button notification in the running loop, not while the dialog is being created.
                if (message == WM_INITDIALOG)
                    guitest::Later(
                        [dialog] { QTest::mouseClick(guitest::WidgetOf(GetDlgItem(dialog, 1003)), Qt::LeftButton); });
                if (message == WM_COMMAND && LOWORD(wParam) == 1003)
                    throw std::runtime_error("handler failed");
                return TRUE;
            };
            DialogBoxIndirectParamW(nullptr, &kDialog, nullptr, RecordingProc, 0);
            std::exit(0);
        },
        ::testing::ExitedWithCode(70), "garbwise: unexpected error in a button notification: handler failed");
}

} // namespace
