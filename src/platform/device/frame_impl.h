// Inside the device frame: the desktop window, the magnified screen and the emulator panel.
#pragma once

#include <QGraphicsView>
#include <QMainWindow>
#include <string>

class QAction;
class QScrollArea;

namespace device {

// The device screen as one line of JSON: its windows with their controls, the Done button, the
// soft keys and the open popup menus, every rectangle in device pixels.
std::string DescribeScreen();

// The emulated screen, magnified by an integer zoom with every device pixel a sharp block.
// The picture shown is the screen rendered at device resolution, the same one a screenshot
// writes; Qt maps the input back through the view's scale, so coordinates stay exact.
class ScreenView : public QGraphicsView {
public:
    explicit ScreenView(QGraphicsScene* scene);
    void SetZoom(int zoom);
    int Zoom() const { return zoom_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    int zoom_ = 1;
};

class DeviceFrame : public QMainWindow {
public:
    DeviceFrame(int zoom, bool panelShown);
    ScreenView* View() { return view_; }
    void SetZoom(int zoom);
    void ShowPanel(bool shown);
    void Raise();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void BuildMenus();
    void FitToContents();

    ScreenView* view_ = nullptr;
    QScrollArea* panelArea_ = nullptr;
    QAction* panelAction_ = nullptr;
    std::vector<QAction*> zoomActions_;
};

// The live controls of the simulated device's figures.
QWidget* MakeEmulatorPanel(QWidget* parent);

// The zoom that fits the desktop, 1 to 3.
int FittingZoom(bool withPanel);

// Asks for a restart in the other screen profile once the editor has ended.
void RequestProfileRestart(bool qvga);

} // namespace device
