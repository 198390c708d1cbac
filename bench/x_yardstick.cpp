// The plain-Qt yardsticks of x_desktop_bench, each a whole program on the X server:
//   x_yardstick drag ZOOM      a widget that, on every pointer move, renders a 480 x 640 picture
//                              with a gradient bar 100 x 14 whose left edge is 50 device pixels
//                              left of the pointer, at device row 100, and draws it magnified by
//                              ZOOM without smoothing
//   x_yardstick window W H     a bare QMainWindow of W x H
// Each prints "ready X Y" (its origin on the X screen) once it has painted.
#include <QApplication>
#include <QLinearGradient>
#include <QMainWindow>
#include <QMouseEvent>
#include <QPainter>
#include <QWidget>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

constexpr int kWidth = 480;
constexpr int kHeight = 640;
constexpr int kBarTop = 100;

class Stick : public QWidget {
public:
    explicit Stick(int zoom) : zoom_(zoom), picture_(kWidth, kHeight, QImage::Format_RGB32)
    {
        setAttribute(Qt::WA_OpaquePaintEvent);
        setMouseTracking(true);
        setFixedSize(kWidth * zoom_, kHeight * zoom_);
        Render(kWidth / 2);
    }

protected:
    void mouseMoveEvent(QMouseEvent* event) override
    {
        Render(event->position().toPoint().x() / zoom_);
        update();
    }
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
        painter.drawImage(QRect(0, 0, kWidth * zoom_, kHeight * zoom_), picture_);
        if (!ready_) {
            ready_ = true;
            const QPoint origin = mapToGlobal(QPoint(0, 0));
            std::printf("ready %d %d\n", origin.x(), origin.y());
            std::fflush(stdout);
        }
    }

private:
    void Render(int pointerX)
    {
        picture_.fill(Qt::white);
        QPainter painter(&picture_);
        const QRect bar(pointerX - 50, kBarTop, 100, 14);
        QLinearGradient gradient(bar.topLeft(), bar.bottomLeft());
        gradient.setColorAt(0, QColor(120, 200, 255));
        gradient.setColorAt(1, QColor(0, 60, 160));
        painter.fillRect(bar, gradient);
    }

    int zoom_;
    bool ready_ = false;
    QImage picture_;
};

class Bare : public QMainWindow {
protected:
    void paintEvent(QPaintEvent* event) override
    {
        QMainWindow::paintEvent(event);
        if (!ready_) {
            ready_ = true;
            std::printf("ready %d %d\n", x(), y());
            std::fflush(stdout);
        }
    }

private:
    bool ready_ = false;
};

} // namespace

int main(int argc, char** argv)
{
    QApplication application(argc, argv);
    if (argc == 3 && std::strcmp(argv[1], "drag") == 0) {
        Stick stick(std::atoi(argv[2]));
        stick.show();
        return application.exec();
    }
    if (argc == 4 && std::strcmp(argv[1], "window") == 0) {
        Bare window;
        window.resize(std::atoi(argv[2]), std::atoi(argv[3]));
        window.show();
        return application.exec();
    }
    std::fprintf(stderr, "usage: x_yardstick drag ZOOM | window WIDTH HEIGHT\n");
    return 2;
}
