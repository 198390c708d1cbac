// The device frame with a stand-in editor behind its hooks: what the desktop menus, a drop and a
// second start hand to the editor, what the settings file keeps, and what the frame draws over
// and beside the screen.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFontDatabase>
#include <QLabel>
#include <QMenuBar>
#include <QPushButton>
#include <QSpinBox>
#include <QDropEvent>
#include <QFile>
#include <QMenu>
#include <QMenuBar>
#include <set>
#include <QMimeData>
#include <QMouseEvent>
#include <QUrl>
#include <algorithm>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>
#include <cstring>
#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/device/desktop.h"
#include "platform/device/frame_impl.h"
#include "platform/device/launcher.h"
#include "platform/device/settings.h"
#include "platform/gdi/gdi.h"
#include "platform/kernel/device.h"
#include "platform/kernel/files.h"
#include "platform/user/dialog.h"
#include "platform/user/instance.h"
#include "platform/user/message_box.h"
#include "platform/user/screen_impl.h"
#include "platform/user/window_impl.h"
#include "support/gui_support.h"
#include "support/test_support.h"

namespace fs = std::filesystem;
using testsupport::ScratchDir;

namespace {

// The editor's main window as the frame sees it: a full-screen top-level window.
struct StandInWindow : user::Window {
    StandInWindow() : user::Window(Params()) {}
    static user::CreateParams Params()
    {
        user::CreateParams params;
        params.className = u"Dialog";
        params.text = u"Vantel Garbwise";
        return params;
    }
};

// What the stand-in editor was asked.
struct Editor {
    std::vector<std::u16string> opened;
    std::u16string path;
    bool modified = false;
    int undos = 0, redos = 0, reloads = 0;
    bool canUndo = false, canRedo = false;
    int kind = 0;
    bool part = false;
    std::u16string settle; // what settling the changes answers ("" to go on)
    int settles = 0;
    bool askInABox = false; // settling shows a device message box, answered by the test
    int saves = 0;
    int savesAs = 0;
};

class Frame : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A desktop that holds the VGA screen at zoom 4 beside the panel: the frame refuses a
        // zoom that does not fit (the end-to-end tests try that on a smaller one).
        if (!QCoreApplication::instance())
            setenv("QT_QPA_PLATFORM",
                   ("offscreen:configfile=" + testsupport::InputPath("platform/large-desktop.json").string()).c_str(),
                   1);
        ASSERT_TRUE(guitest::Application());
        setenv("XDG_CONFIG_HOME", (scratch / "config").c_str(), 1);
        setenv("GARBWISE_INSTANCE_SOCKET", (scratch / "socket").c_str(), 1);
        kernel::Device().Reset();
        static StandInWindow* window = nullptr;
        if (!window) {
            device::Options options;
            options.zoom = 2;
            ASSERT_TRUE(device::Start(options));
            window = new StandInWindow; // lives as long as the process, as the main window does
            user::Screen::Get().Add(window);
        }
        frame = device::CurrentFrame();
        ASSERT_NE(frame, nullptr);
        // The frame listens on this test's socket.
        user::StopListening();
        ASSERT_TRUE(user::ListenForOtherStarts(device::AnswerOtherStart));
        device::EditorHooks hooks;
        hooks.open = [this](const std::u16string& path) {
            editor.opened.push_back(path);
            editor.path = path;
            return device::OpenResult{true, {}};
        };
        hooks.reload = [this] { ++editor.reloads; };
        hooks.settleChanges = [this] {
            ++editor.settles;
            if (editor.askInABox &&
                MessageBoxW(nullptr, u"x", u"Save changes to x.skin.ini?", MB_YESNOCANCEL) == IDCANCEL)
                return std::u16string(u"cancelled");
            return editor.settle;
        };
        hooks.save = [this] { ++editor.saves; };
        hooks.saveAs = [this] { ++editor.savesAs; };
        hooks.undo = [this] { ++editor.undos; };
        hooks.redo = [this] { ++editor.redos; };
        hooks.canUndo = [this] { return editor.canUndo; };
        hooks.canRedo = [this] { return editor.canRedo; };
        hooks.skinPath = [this] { return editor.path; };
        hooks.modified = [this] { return editor.modified; };
        hooks.currentItemKind = [this] { return editor.kind; };
        hooks.currentItemBounds = [] { return RECT{0, 0, 100, 6}; };
        // Paints as many columns as the figure the state is about: battery percent, or the
        // percent of program memory in use, or the backlight level times five; charging in red.
        hooks.drawCurrentItem = [this](HDC dc) {
            const kernel::SimulatedDevice& d = kernel::Device();
            int columns = 0;
            COLORREF colour = RGB(0, 0, 128);
            if (editor.kind == 0) {
                columns = d.BatteryPercent().value_or(0);
                if (d.BatteryFlag() == std::optional<BYTE>(8))
                    colour = RGB(255, 0, 0);
            } else if (editor.kind == 3) {
                for (const auto& [name, value] : d.BacklightValues())
                    if (name == u"BrightNess")
                        columns = static_cast<int>(value) * 5;
            } else if (auto memory = d.Memory()) {
                columns = static_cast<int>(100 - memory->free * 100 / memory->total);
            }
            HBRUSH brush = CreateSolidBrush(colour);
            RECT bar{0, 0, columns, 6};
            FillRect(dc, &bar, brush);
            DeleteObject(brush);
            return true;
        };
        hooks.selectedPart = [this](RECT* part) {
            *part = RECT{4, 2, 64, 14};
            return editor.part;
        };
        device::SetEditorHooks(hooks);
        device::DeviceFrame::askPath = [this](QWidget*, const QString&, const QString&, const QString& filter,
                                              bool save) {
            asked.push_back(filter);
            askedSave = save;
            return answer;
        };
        device::EditorChanged();
    }
    void TearDown() override
    {
        device::SetEditorHooks({});
        device::SetSheetWriter(nullptr);
        device::EditorChanged();
        kernel::Device().Reset();
        unsetenv("XDG_CONFIG_HOME");
        unsetenv("GARBWISE_INSTANCE_SOCKET");
    }

    fs::path Skin(const std::string& name)
    {
        const fs::path path = scratch / name;
        fs::create_directories(path.parent_path());
        std::ofstream(path) << "[general]\n";
        return path;
    }

    ScratchDir scratch;
    device::DeviceFrame* frame = nullptr;
    Editor editor;
    std::vector<QString> asked;
    bool askedSave = false;
    QString answer;
};

TEST_F(Frame, OpeningHandsTheDevicePathToTheEditorAndTheTitleFollows)
{
    const fs::path skin = Skin("elsewhere/my skins/blue.skin.ini");
    ASSERT_TRUE(frame->OpenSkin(QString::fromStdString(skin.string())).opened);
    ASSERT_EQ(editor.opened.size(), 1u);
    EXPECT_EQ(editor.opened[0], kernel::DevicePath(skin.string()));
    EXPECT_EQ(editor.opened[0].find(u'/'), std::u16string::npos);
    EXPECT_EQ(frame->windowTitle(), QStringLiteral("blue.skin.ini - Vantel Garbwise"));
    editor.modified = true;
    device::EditorChanged();
    EXPECT_EQ(frame->windowTitle(), QStringLiteral("blue.skin.ini* - Vantel Garbwise"));

    // A file that is gone is not handed over.
    EXPECT_FALSE(device::DeviceFrame::askPath == nullptr);
    guitest::Later([] {
        if (QWidget* box = QApplication::activeModalWidget())
            box->close();
    });
    EXPECT_FALSE(frame->OpenSkin(QString::fromStdString((scratch / "gone.skin.ini").string())).opened);
    EXPECT_EQ(editor.opened.size(), 1u);
}

TEST_F(Frame, TheLastTenSkinsAreRememberedInTheFramesOwnSettingsFile)
{
    std::vector<std::string> paths;
    for (int i = 0; i < 12; ++i) {
        paths.push_back(Skin("s" + std::to_string(i) + ".skin.ini").string());
        ASSERT_TRUE(frame->OpenSkin(QString::fromStdString(paths.back())).opened);
    }
    // Opened again: first, and only once.
    ASSERT_TRUE(frame->OpenSkin(QString::fromStdString(paths[5])).opened);
    const std::vector<std::string> recent = device::RecentSkins();
    ASSERT_EQ(recent.size(), 10u);
    EXPECT_EQ(recent[0], paths[5]);
    EXPECT_EQ(recent[1], paths[11]);
    EXPECT_EQ(std::count(recent.begin(), recent.end(), paths[5]), 1);
    EXPECT_EQ(std::find(recent.begin(), recent.end(), paths[1]), recent.end());
    EXPECT_EQ(device::SettingsFilePath(), (scratch / "config/garbwise/settings.ini").string());
    EXPECT_TRUE(fs::exists(scratch / "config/garbwise/settings.ini"));
    EXPECT_FALSE(fs::exists(scratch / "config/garbwise/registry.reg"));

    // The menu lists them, newest first, and opens the one chosen.
    QMenu* menu = frame->RecentMenu();
    emit menu->aboutToShow();
    std::vector<QAction*> entries;
    for (QAction* action : menu->actions())
        if (action->data().isValid())
            entries.push_back(action);
    ASSERT_EQ(entries.size(), 10u);
    EXPECT_EQ(entries[2]->data().toString().toStdString(), paths[10]);
    entries[2]->trigger();
    EXPECT_EQ(editor.path, kernel::DevicePath(paths[10]));
}

TEST_F(Frame, OpenAsksForASkinFileAndZoomAndPanelAreKept)
{
    const fs::path skin = Skin("picked.skin.ini");
    answer = QString::fromStdString(skin.string());
    frame->Action(QStringLiteral("open"))->trigger();
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_TRUE(asked[0].contains(QStringLiteral("*.skin.ini")));
    EXPECT_FALSE(askedSave);
    ASSERT_EQ(editor.opened.size(), 1u);
    EXPECT_EQ(editor.opened[0], kernel::DevicePath(skin.string()));

    // Cancelled: nothing opens.
    answer.clear();
    frame->Action(QStringLiteral("open"))->trigger();
    EXPECT_EQ(editor.opened.size(), 1u);

    frame->Action(QStringLiteral("zoom-3"))->trigger();
    EXPECT_EQ(frame->View()->Zoom(), 3);
    EXPECT_EQ(device::SavedZoom(), std::optional<int>(3));
    frame->Action(QStringLiteral("panel"))->setChecked(false);
    EXPECT_EQ(device::SavedPanelShown(), std::optional<bool>(false));
    frame->Action(QStringLiteral("panel"))->setChecked(true);
    EXPECT_EQ(device::SavedPanelShown(), std::optional<bool>(true));
    frame->Action(QStringLiteral("zoom-2"))->trigger();
}

TEST_F(Frame, ADroppedSkinFileOpensAndOtherFilesDoNot)
{
    const fs::path skin = Skin("dropped.skin.ini");
    const fs::path other = Skin("notes.txt");
    for (const fs::path& path : {other, skin}) {
        QMimeData data;
        data.setUrls({QUrl::fromLocalFile(QString::fromStdString(path.string()))});
        const QPoint at = frame->View()->viewport()->rect().center();
        QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(frame->View()->viewport(), &enter);
        if (path == skin) {
            EXPECT_TRUE(enter.isAccepted());
        }
        QDropEvent drop(QPointF(at), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(frame->View()->viewport(), &drop);
    }
    ASSERT_TRUE(guitest::WaitFor([&] { return !editor.opened.empty(); }));
    ASSERT_EQ(editor.opened.size(), 1u);
    EXPECT_EQ(editor.opened[0], kernel::DevicePath(skin.string()));
}

// A second start with a path hands it over the socket, exits 0 and the first editor opens it;
// a path that is no file is refused with its reason; without a running editor the second start
// goes on by itself.
TEST_F(Frame, ASecondStartHandsItsPathToTheFirst)
{
    const fs::path skin = Skin("handed over.skin.ini");
    std::atomic<int> code = -2;
    std::thread second([&] { code = device::HandOverSkin(skin.string()); });
    ASSERT_TRUE(guitest::WaitFor([&] { return !editor.opened.empty(); }, 10000));
    second.join();
    EXPECT_EQ(code, 0);
    EXPECT_EQ(editor.opened[0], kernel::DevicePath(skin.string()));

    std::thread missing([&] { code = device::HandOverSkin((scratch / "none.skin.ini").string()); });
    guitest::WaitFor([&] { return code != 0; }, 10000);
    missing.join();
    EXPECT_EQ(code, 1);
    EXPECT_EQ(editor.opened.size(), 1u);

    // A dialog of the editor is open over the main window: the skin is refused, not opened
    // under it.
    StandInWindow dialog;
    user::Screen::Get().Add(&dialog);
    code = -2;
    std::thread busy([&] { code = device::HandOverSkin(skin.string()); });
    guitest::WaitFor([&] { return code != -2; }, 10000);
    busy.join();
    user::Screen::Get().Remove(&dialog);
    EXPECT_EQ(code, 1);
    EXPECT_EQ(editor.opened.size(), 1u);

    setenv("GARBWISE_INSTANCE_SOCKET", (scratch / "nobody").c_str(), 1);
    EXPECT_EQ(device::HandOverSkin(skin.string()), -1);
}

// File > Open..., Open Recent, a drop, Reload and a hand-over all settle the open skin's
// changes first; when the user keeps them (Cancel), nothing is opened or reloaded and the second
// start ends with 1.
TEST_F(Frame, EveryWayOfReplacingTheSkinSettlesItsChangesFirst)
{
    const fs::path skin = Skin("next.skin.ini");
    const QString path = QString::fromStdString(skin.string());
    editor.path = kernel::DevicePath(Skin("open.skin.ini").string());
    device::EditorChanged();
    device::RememberSkin(skin.string());
    answer = path;
    struct Route {
        const char* name;
        std::function<void()> run;
        int expectedCode; // the second start's exit status when it goes on; -2 for no second start
    };
    std::atomic<int> code = -2;
    const std::vector<Route> routes{
        {"File > Open...", [&] { frame->Action(QStringLiteral("open"))->trigger(); }, -2},
        {"Open Recent",
         [&] {
             emit frame->RecentMenu()->aboutToShow();
             for (QAction* action : frame->RecentMenu()->actions())
                 if (action->data().toString() == path) {
                     action->trigger();
                     break;
                 }
         },
         -2},
        {"a drop",
         [&] {
             QMimeData data;
             data.setUrls({QUrl::fromLocalFile(path)});
             const QPoint at = frame->View()->viewport()->rect().center();
             QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
             QApplication::sendEvent(frame->View()->viewport(), &enter);
             QDropEvent drop(QPointF(at), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
             QApplication::sendEvent(frame->View()->viewport(), &drop);
         },
         -2},
        {"Reload", [&] { frame->Action(QStringLiteral("reload"))->trigger(); }, -2},
        {"a hand-over",
         [&] {
             std::thread second([&] { code = device::HandOverSkin(skin.string()); });
             guitest::WaitFor([&] { return code != -2; }, 10000);
             second.join();
         },
         0},
    };
    for (const bool keep : {true, false}) {
        for (const Route& route : routes) {
            SCOPED_TRACE(std::string(route.name) + (keep ? ", kept" : ", let go"));
            editor.settle = keep ? u"cancelled" : u"";
            editor.settles = 0;
            editor.opened.clear();
            editor.reloads = 0;
            code = -2;
            route.run();
            ASSERT_TRUE(guitest::WaitFor([&] { return editor.settles > 0; }, 10000)) << "not asked";
            guitest::WaitFor([&] { return !editor.opened.empty() || editor.reloads > 0 || keep; }, 10000);
            const bool replaced = !editor.opened.empty() || editor.reloads > 0;
            EXPECT_EQ(replaced, !keep);
            if (route.expectedCode != -2) {
                EXPECT_EQ(code, keep ? 1 : route.expectedCode);
            }
            editor.path = kernel::DevicePath(Skin("open.skin.ini").string());
        }
    }
}

// While the editor asks its user, a second start hears "asking" and waits; then it hears the
// outcome.
TEST_F(Frame, AHandOverWaitingForTheUserHearsAskingThenTheOutcome)
{
    const fs::path skin = Skin("next.skin.ini");
    editor.askInABox = true;
    std::vector<std::string> lines;
    std::atomic<bool> done = false;
    std::atomic<bool> heardAsking = false;
    std::thread second([&] {
        const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::strncpy(address.sun_path, (scratch / "socket").c_str(), sizeof(address.sun_path) - 1);
        if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0) {
            const std::string request = "open " + skin.string() + "\n";
            send(fd, request.data(), request.size(), MSG_NOSIGNAL);
            std::string got;
            char buffer[256];
            pollfd p{fd, POLLIN, 0};
            while (poll(&p, 1, 20000) > 0) {
                const ssize_t n = recv(fd, buffer, sizeof(buffer), 0);
                if (n <= 0)
                    break;
                got.append(buffer, static_cast<std::size_t>(n));
                if (got.rfind("asking\n", 0) == 0)
                    heardAsking = true;
            }
            for (std::size_t start = 0, end; (end = got.find('\n', start)) != std::string::npos; start = end + 1)
                lines.push_back(got.substr(start, end - start));
        }
        close(fd);
        done = true;
    });
    // The box runs its own loop: it is watched from there, and cancelled once the second start
    // was told (or after a while, so a failure does not hold the test).
    bool toldWhileUp = false;
    std::function<void()> watch = [&, tries = 0]() mutable {
        user::Window* top = user::Screen::Get().Top();
        const bool up = top && top->Text() == u"Save changes to x.skin.ini?";
        if (up && (heardAsking || ++tries > 500)) {
            toldWhileUp = heardAsking;
            SendMessageW(top->Handle(), WM_COMMAND, MAKEWPARAM(IDCANCEL, 0), 0);
            return;
        }
        guitest::Later([&] { watch(); }, 20);
    };
    guitest::Later([&] { watch(); }, 20);
    ASSERT_TRUE(guitest::WaitFor([&] { return done.load(); }, 30000));
    second.join();
    EXPECT_TRUE(toldWhileUp) << "the second start was not told while the box was up";
    EXPECT_EQ(lines, (std::vector<std::string>{"asking", "error cancelled"}));
    EXPECT_TRUE(editor.opened.empty());
}

TEST_F(Frame, EditMenuFollowsTheEditorsHistory)
{
    QAction* undo = frame->Action(QStringLiteral("undo"));
    QAction* redo = frame->Action(QStringLiteral("redo"));
    EXPECT_FALSE(undo->isEnabled());
    EXPECT_FALSE(redo->isEnabled());
    undo->trigger();
    EXPECT_EQ(editor.undos, 0);
    editor.canUndo = true;
    device::EditorChanged();
    EXPECT_TRUE(undo->isEnabled());
    undo->trigger();
    EXPECT_EQ(editor.undos, 1);
    editor.canRedo = true;
    device::EditorChanged();
    redo->trigger();
    EXPECT_EQ(editor.redos, 1);
    EXPECT_EQ(undo->shortcut(), QKeySequence(QKeySequence::Undo));
    EXPECT_TRUE(redo->shortcuts().contains(QKeySequence(QStringLiteral("Ctrl+Y"))));
    EXPECT_TRUE(redo->shortcuts().contains(QKeySequence(QStringLiteral("Ctrl+Shift+Z"))));

    editor.path = kernel::DevicePath(Skin("r.skin.ini").string());
    device::EditorChanged();
    frame->Action(QStringLiteral("reload"))->trigger();
    EXPECT_EQ(editor.reloads, 1);
}

// File > Save and Save As... hand over to the editor's own commands, only with a skin open; the
// File menu's mnemonics are each one entry's, so Alt+F and a letter runs it at once.
TEST_F(Frame, FileSaveAndSaveAsRunTheEditorsCommands)
{
    QAction* save = frame->Action(QStringLiteral("save"));
    QAction* saveAs = frame->Action(QStringLiteral("save-as"));
    ASSERT_TRUE(save && saveAs);
    EXPECT_EQ(save->shortcut(), QKeySequence(QStringLiteral("Ctrl+S")));
    EXPECT_EQ(saveAs->shortcut(), QKeySequence(QStringLiteral("Ctrl+Shift+S")));
    EXPECT_FALSE(save->isEnabled());
    EXPECT_FALSE(saveAs->isEnabled());
    save->trigger();
    EXPECT_EQ(editor.saves, 0);

    editor.path = kernel::DevicePath(Skin("s.skin.ini").string());
    device::EditorChanged();
    EXPECT_TRUE(save->isEnabled());
    save->trigger();
    saveAs->trigger();
    EXPECT_EQ(editor.saves, 1);
    EXPECT_EQ(editor.savesAs, 1);

    QMenu* file = frame->menuBar()->actions().value(0) ? frame->menuBar()->actions()[0]->menu() : nullptr;
    ASSERT_NE(file, nullptr);
    std::set<QChar> letters;
    for (QAction* action : file->actions()) {
        const QString text = action->text();
        const qsizetype at = text.indexOf(QLatin1Char('&'));
        if (at < 0 || at + 1 >= text.size())
            continue;
        EXPECT_TRUE(letters.insert(text[at + 1].toLower()).second) << "mnemonic of " << text.toStdString() << " taken";
    }
    EXPECT_GE(letters.size(), 6u);
}

// The grid lies on the magnified picture from zoom 3 up; the screen's own picture, which
// screenshots write, never has it.
TEST_F(Frame, ThePixelGridIsTheFramesNotTheScreens)
{
    device::ScreenView* view = frame->View();
    frame->SetGrid(true);
    for (int zoom : {2, 3, 4}) {
        SCOPED_TRACE(zoom);
        frame->SetZoom(zoom);
        const QImage shown = view->viewport()->grab().toImage().convertToFormat(QImage::Format_RGB32);
        const QImage screen = user::Screen::Get().Render().convertToFormat(QImage::Format_RGB32);
        ASSERT_EQ(shown.size(), screen.size() * zoom);
        int differing = 0;
        for (int y = 0; y < shown.height(); y += 7)
            for (int x = 0; x < shown.width(); x += 5)
                differing += shown.pixel(x, y) != screen.pixel(x / zoom, y / zoom);
        if (zoom < 3)
            EXPECT_EQ(differing, 0);
        else
            EXPECT_GT(differing, 0);
        // The inside of a device pixel is the pixel's own colour.
        EXPECT_EQ(shown.pixel(zoom * 10 + 1, zoom * 20 + 1), screen.pixel(10, 20));
        EXPECT_EQ(view->Shown().convertToFormat(QImage::Format_RGB32), screen);
    }
    frame->SetGrid(false);
    frame->SetZoom(2);
}

TEST_F(Frame, TheStatusLineShowsThePixelUnderThePointerAndThePart)
{
    device::ScreenView* view = frame->View();
    frame->SetZoom(3);
    view->viewport()->repaint();
    QMouseEvent move(QEvent::MouseMove, QPointF(3 * 10 + 2, 3 * 20 + 1), QPointF(), Qt::NoButton, Qt::NoButton,
                     Qt::NoModifier);
    QApplication::sendEvent(view->viewport(), &move);
    EXPECT_EQ(view->Pointer(), QPoint(10, 20));
    const QColor colour = view->Shown().pixelColor(10, 20);
    const QString text = frame->StatusText();
    EXPECT_TRUE(text.startsWith(QStringLiteral("x 10, y 20   %1 (%2, %3, %4)")
                                    .arg(colour.name().toUpper())
                                    .arg(colour.red())
                                    .arg(colour.green())
                                    .arg(colour.blue())))
        << text.toStdString();
    EXPECT_FALSE(text.contains(QStringLiteral("part")));
    editor.part = true;
    device::EditorChanged();
    EXPECT_TRUE(frame->StatusText().endsWith(QStringLiteral("part x 4, y 2, w 60, h 12")))
        << frame->StatusText().toStdString();
    frame->SetZoom(2);
}

// A change of the screen is rendered once, by the paint that shows it; the status line reads the
// colour under the pointer from that picture, and a pointer move alone renders nothing.
TEST_F(Frame, AScreenChangeIsRenderedOnceAndTheStatusLineReadsThePictureShown)
{
    device::ScreenView* view = frame->View();
    frame->SetZoom(1);
    view->viewport()->repaint();
    user::Screen& screen = user::Screen::Get();
    const auto moveTo = [&](QPoint at) {
        QMouseEvent move(QEvent::MouseMove, QPointF(at), QPointF(), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(view->viewport(), &move);
    };
    const auto settle = [] {
        for (int i = 0; i < 5; ++i)
            QCoreApplication::processEvents();
    };
    settle();
    const long long before = screen.RenderCount();
    moveTo({30, 40});
    moveTo({31, 41});
    settle();
    EXPECT_EQ(screen.RenderCount(), before) << "a pointer move rendered the screen";

    screen.Top()->Invalidate(true);
    EXPECT_TRUE(guitest::WaitFor([&] { return screen.RenderCount() > before; })) << "the change never showed";
    settle();
    EXPECT_EQ(screen.RenderCount(), before + 1);
    const QColor colour = view->Shown().pixelColor(31, 41);
    EXPECT_TRUE(frame->StatusText().startsWith(QStringLiteral("x 31, y 41   %1").arg(colour.name().toUpper())))
        << frame->StatusText().toStdString();
    frame->SetZoom(2);
}

int Columns(const QImage& picture)
{
    int n = 0;
    while (n < picture.width() && picture.pixel(n, 3) != qRgb(255, 255, 255))
        ++n;
    return n;
}

// The strip draws the current item through the editor's hook in each state that changes it,
// gives the device back its figures, and a click puts the device in a state.
TEST_F(Frame, TheStatesStripShowsTheItemInEveryStateAndAClickSimulatesOne)
{
    kernel::Device().SetBatteryPercent(42);
    editor.kind = 0;
    device::EditorChanged();
    auto pictures = device::StatePictures(frame->Panel());
    ASSERT_EQ(pictures.size(), 6u);
    const int percents[] = {5, 15, 30, 60, 100};
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(pictures[i].first, QStringLiteral("battery %1%").arg(percents[i]));
        EXPECT_EQ(Columns(pictures[i].second), percents[i]);
        EXPECT_EQ(pictures[i].second.pixel(0, 3), qRgb(0, 0, 128));
    }
    EXPECT_EQ(pictures[5].first, QStringLiteral("battery 42%, charging")) << "the device's percent";
    EXPECT_EQ(pictures[5].second.pixel(0, 3), qRgb(255, 0, 0)) << "the charging state";
    EXPECT_EQ(kernel::Device().BatteryPercent(), std::optional<BYTE>(42));
    EXPECT_FALSE(kernel::Device().BatteryFlag().has_value());

    device::ChooseState(frame->Panel(), 1);
    EXPECT_EQ(kernel::Device().BatteryPercent(), std::optional<BYTE>(15));

    // Program memory: low, middle and high use; the brightness: off, half, maximum.
    editor.kind = 1;
    device::EditorChanged();
    pictures = device::StatePictures(frame->Panel());
    ASSERT_EQ(pictures.size(), 3u);
    EXPECT_NEAR(Columns(pictures[0].second), 10, 2);
    EXPECT_NEAR(Columns(pictures[1].second), 50, 2);
    EXPECT_NEAR(Columns(pictures[2].second), 90, 2);
    editor.kind = 3;
    device::EditorChanged();
    pictures = device::StatePictures(frame->Panel());
    ASSERT_EQ(pictures.size(), 3u);
    EXPECT_EQ(Columns(pictures[0].second), 0);
    EXPECT_EQ(Columns(pictures[1].second), 50);
    EXPECT_EQ(Columns(pictures[2].second), 100);
    device::ChooseState(frame->Panel(), 2);
    EXPECT_EQ(kernel::Device().BacklightValues().front(), (std::pair<std::u16string, DWORD>{u"BrightNess", 20}));

    // Without an item, no state is drawn.
    editor.kind = -1;
    device::EditorChanged();
    EXPECT_TRUE(device::StatePictures(frame->Panel()).empty());
}

TEST_F(Frame, ExportAndScreenshotWriteWhereTheUserChose)
{
    std::string written;
    device::SetSheetWriter([&](const std::string& path) {
        written = path;
        return std::string();
    });
    editor.path = kernel::DevicePath(Skin("aqua.skin.ini").string());
    device::EditorChanged();
    answer = QString::fromStdString((scratch / "sheet.png").string());
    frame->Action(QStringLiteral("export-sheet"))->trigger();
    EXPECT_TRUE(askedSave);
    EXPECT_EQ(written, (scratch / "sheet.png").string());

    answer = QString::fromStdString((scratch / "screen.png").string());
    frame->Action(QStringLiteral("screenshot"))->trigger();
    QImage saved(answer);
    ASSERT_FALSE(saved.isNull());
    EXPECT_EQ(saved.convertToFormat(QImage::Format_RGB32),
              user::Screen::Get().Render().convertToFormat(QImage::Format_RGB32));
}

template <typename Widget>
Widget* PanelField(device::DeviceFrame* frame, const QString& name)
{
    for (const auto& [field, widget] : device::PanelFields(frame->Panel()))
        if (field == name)
            return qobject_cast<Widget*>(widget);
    ADD_FAILURE() << "no panel field " << name.toStdString();
    return nullptr;
}

// The panel shows what the device simulates (a profile's flag bits by name included) and puts
// a change into the device whole; the flag's Charging turns the AC line online; presets are one
// click; Reset gives the host's figures back.
TEST_F(Frame, ThePanelShowsTheDeviceAndWritesItWhole)
{
    kernel::Device().RestoreProfileText("battery.percent = 25\nbattery.flag = 9\nac.line = 0\n");
    QCoreApplication::processEvents();
    EXPECT_EQ(PanelField<QSpinBox>(frame, "battery-percent")->value(), 25);
    EXPECT_EQ(PanelField<QComboBox>(frame, "battery-flag")->currentText(), QStringLiteral("The bits ticked"));
    EXPECT_TRUE(PanelField<QCheckBox>(frame, "flag-high")->isChecked());
    EXPECT_TRUE(PanelField<QCheckBox>(frame, "flag-charging")->isChecked());
    EXPECT_FALSE(PanelField<QCheckBox>(frame, "flag-low")->isChecked());
    EXPECT_EQ(PanelField<QComboBox>(frame, "ac-line")->currentText(), QStringLiteral("Offline"));
    EXPECT_TRUE(PanelField<QCheckBox>(frame, "simulate")->isChecked());

    // A flag that follows the charge shows the charge's bits; ticking Charging adds its bit
    // and turns the line online, as the device reports charging.
    kernel::Device().RestoreProfileText("battery.percent = 80\nac.line = 0\n");
    QCoreApplication::processEvents();
    EXPECT_EQ(PanelField<QComboBox>(frame, "battery-flag")->currentText(), QStringLiteral("From the charge"));
    EXPECT_TRUE(PanelField<QCheckBox>(frame, "flag-high")->isChecked());
    PanelField<QCheckBox>(frame, "flag-charging")->click();
    EXPECT_EQ(kernel::Device().BatteryFlag(), std::optional<BYTE>(9));
    EXPECT_EQ(kernel::Device().AcLineStatus(), std::optional<BYTE>(1));

    // One field changed, every figure the panel shows is simulated.
    PanelField<QSpinBox>(frame, "memory-free")->setValue(10);
    ASSERT_TRUE(kernel::Device().Memory());
    EXPECT_EQ(kernel::Device().Memory()->free, 10u << 20);
    EXPECT_EQ(kernel::Device().BatteryPercent(), std::optional<BYTE>(80));
    EXPECT_EQ(kernel::Device().BatteryFlag(), std::optional<BYTE>(9));

    struct PresetCase {
        const char* name;
        std::function<bool()> holds;
    } const presets[] = {
        {"preset-0", [] { return kernel::Device().BatteryPercent() == 100 && !kernel::Device().BatteryFlag(); }},
        {"preset-2", [] { return kernel::Device().BatteryPercent() == 3 && kernel::Device().AcLineStatus() == 0; }},
        {"preset-3", [] { return kernel::Device().BatteryFlag() == 8 && kernel::Device().AcLineStatus() == 1; }},
        {"preset-4", [] { return kernel::Device().CardFor(u"\\Storage Card\\x")->present == false; }},
        {"preset-5",
         [] {
             const auto card = kernel::Device().CardFor(u"\\Storage Card");
             return card->present && card->free == 0 && card->total > 0;
         }},
        {"preset-6",
         [] {
             const auto values = kernel::Device().BacklightValues();
             return values.size() == 3 && values[0].second == 0 && values[1].second == 0;
         }},
    };
    for (const PresetCase& preset : presets) {
        SCOPED_TRACE(preset.name);
        PanelField<QPushButton>(frame, preset.name)->click();
        EXPECT_TRUE(preset.holds());
    }
    PanelField<QPushButton>(frame, "reset")->click();
    QCoreApplication::processEvents();
    EXPECT_FALSE(kernel::Device().Simulated());
    EXPECT_FALSE(PanelField<QCheckBox>(frame, "simulate")->isChecked());
    // Ticked again: the figures shown (the host's) become the simulated ones.
    PanelField<QCheckBox>(frame, "simulate")->click();
    EXPECT_TRUE(kernel::Device().Memory().has_value());
}

// A font's face and size, as text that a failure prints.
std::string Face(const QFont& font)
{
    return QStringLiteral("%1 %2pt %3px").arg(font.family()).arg(font.pointSizeF()).arg(font.pixelSize()).toStdString();
}

// The desktop's own widgets keep the desktop's font, whatever the device's; the zoom field
// shows the zoom in use; the window keeps its width while the status line's text grows.
TEST_F(Frame, TheFramesWidgetsKeepTheirFontAndSize)
{
    const QFont desktop = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
    ASSERT_NE(Face(QApplication::font()), Face(desktop)) << "the device's font is the desktop's: nothing to tell apart";
    EXPECT_EQ(Face(frame->menuBar()->font()), Face(desktop));
    EXPECT_EQ(Face(frame->Panel()->font()), Face(desktop));
    EXPECT_EQ(Face(frame->findChild<QLabel*>("status")->font()), Face(desktop));
    for (QMenu* menu : frame->menuBar()->findChildren<QMenu*>())
        EXPECT_EQ(Face(menu->font()), Face(desktop)) << menu->title().toStdString();

    frame->SetZoom(3);
    EXPECT_EQ(PanelField<QComboBox>(frame, "zoom")->currentText(), QStringLiteral("3x"));
    frame->SetZoom(2);
    EXPECT_EQ(PanelField<QComboBox>(frame, "zoom")->currentText(), QStringLiteral("2x"));

    const int width = frame->sizeHint().width();
    const QString message = QStringLiteral("A long message of the desktop ").repeated(20);
    frame->ShowStatusMessage(message);
    QLabel* status = frame->findChild<QLabel*>("status");
    EXPECT_TRUE(status->text().endsWith(QChar(0x2026))) << status->text().toStdString();
    EXPECT_EQ(status->toolTip(), message);
    EXPECT_EQ(frame->sizeHint().width(), width);
}

} // namespace

namespace {

// The figures a profile switch hands to the restarted editor come back as they were.
TEST(SimulatedProfile, TheTextGivesTheSameFiguresBack)
{
    kernel::SimulatedDevice& d = kernel::Device();
    d.Reset();
    d.SetBatteryPercent(BYTE{37});
    d.SetBatteryFlag(BYTE{8});
    d.SetAcLineStatus(BYTE{1});
    d.SetMemory(kernel::SimulatedAmount{64u << 20, 30u << 20});
    d.SetStore(kernel::SimulatedAmount{128u << 20, 100u << 20});
    d.SetCard(u"\\Storage Card", kernel::SimulatedCard{true, 2ull << 30, 1500ull << 20});
    d.SetCard(u"\\SD", kernel::SimulatedCard{false, 0, 0});
    d.SetBacklightValue(u"BrightNess", 7);
    d.SetBacklightValue(u"", 3);
    const std::string text = device::SimulatedProfileText();
    const auto figures = [&d] {
        std::ostringstream out;
        out << int(d.BatteryPercent().value_or(0)) << " " << int(d.BatteryFlag().value_or(0)) << " "
            << int(d.AcLineStatus().value_or(0)) << " " << d.Memory()->total << " " << d.Memory()->free << " "
            << d.Store()->total << " " << d.Store()->free;
        for (const auto& [path, card] : d.Cards())
            out << " " << testsupport::U8(path) << " " << card.present << " " << card.total << " " << card.free;
        for (const auto& [name, value] : d.BacklightValues())
            out << " " << testsupport::U8(name) << "=" << value;
        return out.str();
    };
    const std::string before = figures();
    d.Reset();
    std::vector<std::string> errors;
    EXPECT_TRUE(d.ApplyProfile(text, &errors)) << text;
    EXPECT_TRUE(errors.empty());
    EXPECT_EQ(figures(), before) << text;

    d.Reset();
    d.SetBacklightMode(kernel::BacklightMode::Absent);
    d.ApplyProfile(device::SimulatedProfileText(), &errors);
    EXPECT_EQ(d.Backlight(), kernel::BacklightMode::Absent);
    d.Reset();
}

} // namespace
