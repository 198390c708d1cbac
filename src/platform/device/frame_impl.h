// Inside the device frame: the desktop window, the magnified screen and the emulator panel.
#pragma once

#include <QElapsedTimer>
#include <QGraphicsView>
#include <QImage>
#include <QMainWindow>
#include <functional>
#include <string>

class QAction;
class QLabel;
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

    int zoom_ = 1;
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
    void SetZoom(int zoom);
    void ShowPanel(bool shown);
    bool PanelShown() const;
    void SetGrid(bool on);
    void Raise();

    // Opens a skin by its host path through the editor's hook; false when it was not opened
    // (the editor or a message box said why).
    bool OpenSkin(const QString& hostPath);
    // The desktop commands, as the menus run them.
    void OpenWithDialog();
    void Reload();
    void Undo();
    void Redo();
    void ExportSheet();
    void ExportPack();
    bool OpenPack(const QString& hostPath);
    void Screenshot();
    // Switches the screen profile (a restart of the editor, through its Done button); false
    // when a dialog of the editor is open.
    bool SwitchProfile(bool qvga);

    // The editor told the desktop that its title, undo state or current item may have changed.
    void EditorChanged();
    // The status line under the screen: the pointer's device pixel, its colour and the
    // selected part's rectangle in item coordinates.
    QString StatusText();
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

    ScreenView* view_ = nullptr;
    QLabel* status_ = nullptr;
    QScrollArea* panelArea_ = nullptr;
    QAction* panelAction_ = nullptr;
    QAction* gridAction_ = nullptr;
    QAction* undoAction_ = nullptr;
    QAction* redoAction_ = nullptr;
    QAction* reloadAction_ = nullptr;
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
};

// The skin file a drop or a second start names, as a host path; empty when it is none.
QString SkinFileOf(const QMimeData* data);

// Answers a request of another start of this user ("raise", "open PATH", "screenshot PATH",
// "geometry"); the frame listens on the per-user socket with it.
std::string AnswerOtherStart(const std::string& request);

// The running frame (null before the editor's first window).
DeviceFrame* CurrentFrame();
// Makes the frame now, as the editor's first window does (tests).
DeviceFrame* ShowFrameNow();

// The live controls of the simulated device's figures, with the states strip on top.
QWidget* MakeEmulatorPanel(QWidget* parent);
// The panel's states strip follows the current item (after EditorChanged or a screen change).
void RefreshStates(QWidget* panel);
// The profile shown in the panel follows a switch from the menu.
void ShowProfile(QWidget* panel, bool qvga);

// What the strip shows (caption and picture at device pixels), and a click on its state n.
std::vector<std::pair<QString, QImage>> StatePictures(QWidget* panel);
void ChooseState(QWidget* panel, int index);

// True while the states strip draws: the simulated device changes then only for a moment,
// and the screen does not repaint for it.
bool DrawingStates();

// The zoom that fits the desktop, 1 to 3.
int FittingZoom(bool withPanel);

// Asks for a restart in the other screen profile once the editor has ended.
void RequestProfileRestart(bool qvga);

} // namespace device
