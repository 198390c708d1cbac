// Inside the device frame: the desktop window, the magnified screen and the emulator panel.
#pragma once

#include <QElapsedTimer>
#include <QGraphicsView>
#include <QImage>
#include <QMainWindow>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/device/desktop.h"

#include "platform/device/desktop.h"
#include "platform/user/instance.h"

class QAction;
class QLabel;
class QListWidget;
class QMenu;
class QScrollArea;
class QTimer;
class QMimeData;

namespace device {

// The device screen as one line of JSON: its windows with their controls, the Done button, the
// soft keys and the open popup menus, every rectangle in device pixels.
std::string DescribeScreen();

// The emulated screen, magnified by an integer zoom with every device pixel a sharp block.
// The picture shown is the screen rendered at device resolution, the same one a screenshot
// writes; Qt maps the input back through the view's scale, so coordinates stay exact. The
// pixel grid is drawn over the magnified picture only, never into the screen's image.
class ScreenView : public QGraphicsView {
public:
    explicit ScreenView(QGraphicsScene* scene);
    void SetZoom(int zoom);
    int Zoom() const { return zoom_; }
    // Physical pixels of one device pixel at a zoom on this desktop: the zoom times the
    // desktop's scale, to the nearest whole number, so a device pixel is always a block of
    // whole physical pixels (zoom 1 at 150 % is 2 x 2).
    int BlockAt(int zoom) const;
    int Block() const { return BlockAt(zoom_); }
    // The view's size (logical pixels) at a zoom, its alignment margin included.
    QSize SizeAt(int zoom) const;
    // Moves the picture by less than a logical pixel so that it starts on a physical pixel
    // of the window; called whenever the view may have moved in the window.
    void Align();
    // The screen's top-left corner in the window, in physical pixels.
    QPoint PhysicalOrigin() const;
    // The grid between device pixels, shown from zoom 3 up.
    void SetGrid(bool on);
    bool Grid() const { return grid_; }
    bool GridShown() const { return grid_ && zoom_ >= 3; }
    // The screen's picture at device resolution, as last shown (rendered now only when none
    // was shown yet): what the desktop shows, not what the next paint will.
    const QImage& Shown();
    // The device pixel under the pointer, (-1, -1) when the pointer is off the screen.
    QPoint Pointer() const { return pointer_; }
    // Called when the pointer moves to another device pixel, or after a paint showed a changed
    // screen under the pointer.
    void SetPointerListener(std::function<void()> listener) { pointerListener_ = std::move(listener); }
    // Called when something on the screen may have changed its pixels.
    void SetScreenListener(std::function<void()> listener) { screenListener_ = std::move(listener); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    void TrackPointer(QPoint viewportPosition);

    qreal Ratio() const;

    int zoom_ = 1;
    QPoint margin_; // logical pixels before the picture, so that it starts on a physical pixel
    bool grid_ = false;
    QImage shown_;
    bool stale_ = true;          // the screen changed since shown_ was rendered
    bool statusPending_ = false; // the status line is to read a newly shown picture
    QPoint pointer_{-1, -1};
    std::function<void()> pointerListener_;
    std::function<void()> screenListener_;
};

class DeviceFrame : public QMainWindow {
public:
    DeviceFrame(int zoom, bool panelShown);
    ScreenView* View() { return view_; }
    // Zooms when the frame then fits the desktop's free area; else keeps the zoom in use and
    // says why in the status line. Answers whether the zoom is the one asked.
    bool SetZoom(int zoom);
    // Whether the frame at that zoom fits the desktop's free area.
    bool FitsAt(int zoom) const;
    void ShowPanel(bool shown);
    // The Problems list's rows with their places on the desktop, as JSON.
    std::string DescribeProblems() const;
    bool PanelShown() const;
    void SetGrid(bool on);
    void Raise();

    // Opens a skin by its host path through the editor's hook, asking first when the open
    // skin has unsaved changes; the reason when it was not opened (the editor or a message box
    // said it too). A second start's reply hears "asking" when a box waits for the user.
    OpenResult OpenSkin(const QString& hostPath, std::shared_ptr<user::InstanceReply> handOver = nullptr);
    // The desktop commands, as the menus run them.
    void OpenWithDialog();
    void Reload();
    // File > Save and File > Save As...: the device's commands, on the main window only.
    void Save(bool as);
    void Undo();
    void Redo();
    void ExportSheet();
    void ExportPack();
    bool OpenPack(const QString& hostPath);
    void Screenshot();
    // Switches the screen profile: asks (Cancel keeps it), then restarts the editor with what
    // is open carried over. False when it stays (a dialog is open, the user cancelled).
    bool SwitchProfile(bool qvga);
    // What a switch hands to the restarted editor (host paths, empty without a switch).
    const std::string& CarryOverFile() const { return carryOver_; }
    const std::string& ProfileFile() const { return profileFile_; }

    // The desktop's ways out (close button, File > Quit, Ctrl+Q): cancels the dialogs over the
    // main window, asks about unsaved changes, ends the editor unless the user cancelled.
    void Quit();
    // The desktop session ends: true when the editor may end now (asked, nothing unsaved).
    bool SessionEnding();
    // A message box comes up: the second start waiting for a hand-over hears "asking".
    void TellWaitingStart();

    // The editor told the desktop that its title, undo state or current item may have changed.
    void EditorChanged();
    // The status line under the screen: the pointer's device pixel, its colour and the
    // selected part's rectangle in item coordinates.
    QString StatusText();
    // A desktop message in the status line for a few seconds, in place of the pointer's pixel.
    void ShowStatusMessage(const QString& message);
    QMenu* RecentMenu() { return recentMenu_; }
    QAction* Action(const QString& name) const;
    QWidget* Panel() const;

    // Where the desktop's file dialogs start and what they answer; tests put their own here.
    static std::function<QString(QWidget*, const QString& title, const QString& start, const QString& filter,
                                 bool save)>
        askPath;

protected:
    void closeEvent(QCloseEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    void BuildMenus();
    void FillRecentMenu();
    void UpdateEditActions();
    void UpdateStatus();
    void FitToContents();
    bool EditorIdle(const QString& what);
    void ContinueQuit(int cancelled);

    ScreenView* view_ = nullptr;
    QLabel* status_ = nullptr;
    QScrollArea* panelArea_ = nullptr;
    // The right-hand column: the emulator panel above the problems of the open skin.
    QWidget* sideColumn_ = nullptr;
    QListWidget* problems_ = nullptr;
    QTimer* problemsTimer_ = nullptr;
    QElapsedTimer problemsClock_; // since the problems' last refresh
    // 0 outside a drag; during one, the wait until 120 ms after last.
    static int DragPacedDelay(const QElapsedTimer& last);
    std::vector<Problem> shownProblems_;
    bool problemsOfOpenSkin_ = false; // what the list shows is for an open skin
    void RefreshProblems();
    QAction* panelAction_ = nullptr;
    QAction* gridAction_ = nullptr;
    QAction* undoAction_ = nullptr;
    QAction* redoAction_ = nullptr;
    QAction* reloadAction_ = nullptr;
    QAction* saveAction_ = nullptr;
    QAction* saveAsAction_ = nullptr;
    QAction* exportAction_ = nullptr;
    QAction* packAction_ = nullptr;
    QAction* vgaAction_ = nullptr;
    QAction* qvgaAction_ = nullptr;
    QMenu* recentMenu_ = nullptr;
    std::vector<QAction*> zoomActions_;
    std::u16string lastPath_;
    // The states strip follows the editor and the screen: at once, or during a drag a few
    // times a second.
    void RefreshStatesSoon();
    void RefreshStatesNow();
    QTimer* statesTimer_ = nullptr;
    QElapsedTimer statesClock_; // since the strip's last refresh
    bool statesStale_ = false;  // changed while the panel was hidden
    QString statusMessage_;
    QTimer* statusMessageTimer_ = nullptr;
    std::shared_ptr<user::InstanceReply> handOver_; // the second start whose open runs now
    bool quitting_ = false;                         // a way out is cancelling dialogs or asking
    std::string carryOver_;                         // the file a profile switch hands over
    std::string profileFile_;                       // the simulated figures it hands over
};

// The skin file a drop or a second start names, as a host path; empty when it is none.
QString SkinFileOf(const QMimeData* data);

// Answers a request of another start of this user ("raise", "open PATH", "screenshot PATH",
// "geometry", "windows"); the frame listens on the per-user socket with it.
void AnswerOtherStart(const user::InstanceRequest& request, std::shared_ptr<user::InstanceReply> reply);

// The running frame (null before the editor's first window).
DeviceFrame* CurrentFrame();
// Makes the frame now, as the editor's first window does (tests).
DeviceFrame* ShowFrameNow();

// The live controls of the simulated device's figures, with the states strip on top.
QWidget* MakeEmulatorPanel(QWidget* parent);
// The panel's states strip follows the current item (after EditorChanged or a screen change).
void RefreshStates(QWidget* panel);
// The profile shown in the panel follows a switch from the menu; its zoom the zoom in use.
void ShowProfile(QWidget* panel, bool qvga);
void ShowZoom(QWidget* panel, int zoom);
// The panel's named fields (spin boxes, lists, check boxes, buttons, the strip's cells).
std::vector<std::pair<QString, QWidget*>> PanelFields(QWidget* panel);
// The panel's fixed width (logical pixels), its scroll bar aside.
int PanelWidth();

// What the strip shows (caption and picture at device pixels), and a click on its state n.
std::vector<std::pair<QString, QImage>> StatePictures(QWidget* panel);
void ChooseState(QWidget* panel, int index);

// True while the states strip draws: the simulated device changes then only for a moment,
// and the screen does not repaint for it.
bool DrawingStates();

// The largest zoom, 1 to 3, at which a frame fits the desktop's free area: for the screen
// shown, or for one of that size.
int FittingZoom(bool withPanel);
int FittingZoomFor(int width, int height, bool withPanel);
// The simulated device's figures as the text of a device-profile file.
std::string SimulatedProfileText();

// Asks for a restart in the other screen profile once the editor has ended.
void RequestProfileRestart(bool qvga);

} // namespace device
