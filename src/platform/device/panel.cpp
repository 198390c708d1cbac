// The emulator panel: live controls for every figure of the simulated device, the switch
// between the host's figures and simulated ones, the screen profile and zoom, and loading and
// saving a device-profile file. Every change reaches the simulated device at once, which
// repaints the screen.
#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QSaveFile>
#include <QSpinBox>
#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>
#include <functional>
#include <vector>

#include "platform/crt/wide.h"
#include "platform/device/desktop.h"
#include "platform/device/desktop_states.h"
#include "platform/device/frame_impl.h"
#include "platform/gdi/font.h"
#include "platform/gdi/gdi.h"
#include "platform/gdi/surface.h"
#include "platform/kernel/device.h"
#include "platform/user/dialog.h"
#include "platform/user/screen_impl.h"

namespace device {
namespace {

constexpr std::uint64_t kMegabyte = 1ull << 20;
const char16_t kCardPath[] = u"\\Storage Card";

struct Choice {
    const char* text;
    int value;
};

// clang-format off
const Choice kBatteryFlags[] = {
    {"By charge (high, low, critical)", -1},
    {"High (1)", 1},
    {"Low (2)", 2},
    {"Critical (4)", 4},
    {"Charging (8)", 8},
    {"No battery (128)", 128},
    {"Unknown (255)", 255},
};
const Choice kAcLines[] = {
    {"Offline (0)", 0},
    {"Online (1)", 1},
    {"Backup power (2)", 2},
    {"Unknown (255)", 255},
};
// clang-format on

// The panel's figures: what it applies to the simulated device while "simulated" is on.
struct Figures {
    int batteryPercent = 80;
    int batteryFlag = -1;
    int acLine = 0;
    int backlightBattery = 10;
    int backlightAc = 20;
    int backlightMax = 20;
    bool backlightKey = true;
    int memoryTotal = 64, memoryFree = 32; // megabytes
    int storeTotal = 128, storeFree = 96;
    bool cardPresent = true;
    int cardTotal = 2048, cardFree = 1500;
};

bool drawingStates = false;

// One state of the strip, as the renderer's state sheet has it.
struct DeviceState {
    enum Kind { Battery, Charging, Brightness, Use };
    Kind kind;
    int index; // the percent of Battery; the step of Brightness and Use
    QString caption;
};

// The states that change an item of that kind; every state for an unknown kind (-2). The
// charging battery keeps the panel's percent.
std::vector<DeviceState> StatesOf(int itemKind, int chargingPercent)
{
    std::vector<DeviceState> states;
    const bool all = itemKind == -2;
    if (all || itemKind == 0) {
        for (int percent : kStateBatteryPercents)
            states.push_back({DeviceState::Battery, percent, QStringLiteral("battery %1%").arg(percent)});
        states.push_back({DeviceState::Charging, 0, QStringLiteral("battery %1%, charging").arg(chargingPercent)});
    }
    if (all || itemKind == 3) {
        const char* const names[] = {"brightness off", "brightness half", "brightness maximum"};
        for (int i = 0; i < 3; ++i)
            states.push_back({DeviceState::Brightness, i, QString::fromUtf8(names[i])});
    }
    if (all || itemKind == 1 || itemKind == 2 || itemKind == 4 || itemKind == 5) {
        for (int i = 0; i < 3; ++i)
            states.push_back(
                {DeviceState::Use, i,
                 QStringLiteral("%1 use (%2%)").arg(QString::fromUtf8(kStateUseNames[i])).arg(kStateUsePercents[i])});
    }
    return states;
}

int FreeOf(int total, int usePercent)
{
    return static_cast<int>(FreeAtUse(static_cast<std::uint64_t>(std::max(0, total)), usePercent));
}

// The panel's figures in a state: only what the state is about changes.
Figures InState(Figures f, const DeviceState& state)
{
    switch (state.kind) {
    case DeviceState::Battery:
        f.batteryPercent = state.index;
        f.batteryFlag = -1;
        f.acLine = 0;
        break;
    case DeviceState::Charging:
        f.batteryFlag = 8;
        f.acLine = 1;
        break;
    case DeviceState::Brightness:
        f.backlightKey = true;
        f.backlightBattery = f.backlightAc =
            static_cast<int>(BrightnessOfState(state.index, static_cast<std::uint32_t>(std::max(0, f.backlightMax))));
        break;
    case DeviceState::Use: {
        const int use = kStateUsePercents[state.index];
        f.memoryFree = FreeOf(f.memoryTotal, use);
        f.storeFree = FreeOf(f.storeTotal, use);
        f.cardPresent = true;
        f.cardFree = FreeOf(f.cardTotal, use);
        break;
    }
    }
    return f;
}

// Puts figures into the simulated device.
void ApplyToDevice(const Figures& f)
{
    kernel::SimulatedDevice& device = kernel::Device();
    device.SetBatteryPercent(static_cast<BYTE>(f.batteryPercent));
    device.SetBatteryFlag(f.batteryFlag < 0 ? std::nullopt : std::optional<BYTE>(static_cast<BYTE>(f.batteryFlag)));
    device.SetAcLineStatus(static_cast<BYTE>(f.acLine));
    device.SetMemory(
        kernel::SimulatedAmount{f.memoryTotal * kMegabyte, std::min(f.memoryFree, f.memoryTotal) * kMegabyte});
    device.SetStore(kernel::SimulatedAmount{f.storeTotal * kMegabyte, std::min(f.storeFree, f.storeTotal) * kMegabyte});
    device.SetCard(kCardPath, kernel::SimulatedCard{f.cardPresent, f.cardTotal * kMegabyte,
                                                    std::min(f.cardFree, f.cardTotal) * kMegabyte});
    if (!f.backlightKey) {
        device.SetBacklightMode(kernel::BacklightMode::Absent);
    } else {
        device.SetBacklightValue(u"BrightNess", static_cast<DWORD>(f.backlightBattery));
        device.SetBacklightValue(u"ACBrightNess", static_cast<DWORD>(f.backlightAc));
        device.SetBacklightValue(u"MAXBrightness", static_cast<DWORD>(f.backlightMax));
    }
}

// The current item drawn by the editor on the Today screen's white, with the pen and brush
// the preview has selected, at device pixels; a null image without an item.
QImage DrawCurrentItem(int width, int height)
{
    const EditorHooks& hooks = CurrentEditorHooks();
    HDC dc = CreateCompatibleDC(nullptr);
    HBITMAP bitmap = CreateBitmap(width, height, 1, 32, nullptr);
    HGDIOBJ oldBitmap = SelectObject(dc, bitmap);
    RECT all{0, 0, width, height};
    FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    HGDIOBJ oldPen = SelectObject(dc, GetStockObject(WHITE_PEN));
    HGDIOBJ oldBrush = SelectObject(dc, GetStockObject(LTGRAY_BRUSH));
    const bool drawn = hooks.drawCurrentItem(dc);
    SelectObject(dc, oldPen);
    SelectObject(dc, oldBrush);
    SelectObject(dc, oldBitmap);
    QImage image;
    const gdi::Surface* surface = gdi::SurfaceOf(bitmap);
    if (drawn && surface && surface->width == width && surface->height == height) {
        image = QImage(width, height, QImage::Format_RGB32);
        for (int y = 0; y < height; ++y) {
            auto* row = reinterpret_cast<std::uint32_t*>(image.scanLine(y));
            for (int x = 0; x < width; ++x)
                row[x] = surface->At(x, y) | 0xFF000000u;
        }
    }
    DeleteObject(bitmap);
    DeleteDC(dc);
    return image;
}

// One state of the strip: its caption over the item's picture; a click simulates the state.
class StateCell : public QWidget {
public:
    StateCell(QWidget* parent, DeviceState state, std::function<void(const DeviceState&)> chosen)
        : QWidget(parent), state_(std::move(state)), chosen_(std::move(chosen))
    {
        setCursor(Qt::PointingHandCursor);
        setToolTip(QStringLiteral("Click to put the simulated device in this state"));
        setAccessibleName(state_.caption);
    }
    const DeviceState& State() const { return state_; }
    const QImage& Picture() const { return picture_; }
    void SetPicture(QImage picture, int width)
    {
        picture_ = std::move(picture);
        // Small items are magnified by whole device pixels; large ones made to fit the panel.
        shown_ = picture_;
        if (!picture_.isNull()) {
            if (picture_.width() > width)
                shown_ = picture_.scaledToWidth(width, Qt::SmoothTransformation);
            else if (picture_.width() * 2 <= width && picture_.height() <= 60)
                shown_ = picture_.scaled(picture_.size() * 2, Qt::IgnoreAspectRatio, Qt::FastTransformation);
        }
        setFixedHeight(fontMetrics().height() + 4 + (shown_.isNull() ? 0 : shown_.height()) + 4);
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.drawText(QRect(0, 0, width(), fontMetrics().height() + 2), Qt::AlignLeft | Qt::AlignVCenter,
                         state_.caption);
        if (!shown_.isNull())
            painter.drawImage(QPoint(0, fontMetrics().height() + 4), shown_);
    }
    void mouseReleaseEvent(QMouseEvent* event) override
    {
        if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
            chosen_(state_);
    }

private:
    DeviceState state_;
    std::function<void(const DeviceState&)> chosen_;
    QImage picture_;
    QImage shown_;
};

class FiguresPanel : public QWidget {
public:
    explicit FiguresPanel(QWidget* parent) : QWidget(parent)
    {
        auto* column = new QVBoxLayout(this);
        statesBox_ = new QGroupBox(QStringLiteral("States of the current item"), this);
        statesBox_->setObjectName(QStringLiteral("states"));
        statesColumn_ = new QVBoxLayout(statesBox_);
        statesHint_ = new QLabel(QStringLiteral("Open a skin to see its current item in every state."), statesBox_);
        statesHint_->setWordWrap(true);
        statesColumn_->addWidget(statesHint_);
        column->addWidget(statesBox_);
        simulated_ = new QCheckBox(QStringLiteral("Simulate the device's figures"), this);
        simulated_->setToolTip(QStringLiteral("Off: the preview shows this machine's own battery, memory and disk"));
        column->addWidget(simulated_);
        connect(simulated_, &QCheckBox::toggled, this, [this] { Apply(); });

        auto* power = Group(column, QStringLiteral("Power"));
        Spin(power, QStringLiteral("Battery percent"), 0, 255, &Figures::batteryPercent,
             QStringLiteral("255: the device has no battery figure"));
        Combo(power, QStringLiteral("Battery flag"), kBatteryFlags, &Figures::batteryFlag);
        Combo(power, QStringLiteral("AC line"), kAcLines, &Figures::acLine);

        auto* light = Group(column, QStringLiteral("Backlight"));
        Check(light, QStringLiteral("Backlight key present"), &Figures::backlightKey);
        Spin(light, QStringLiteral("Level on battery"), 0, 255, &Figures::backlightBattery);
        Spin(light, QStringLiteral("Level on external power"), 0, 255, &Figures::backlightAc);
        Spin(light, QStringLiteral("Maximum"), 0, 255, &Figures::backlightMax);

        auto* storage = Group(column, QStringLiteral("Memory and storage (MB)"));
        Spin(storage, QStringLiteral("Program memory total"), 0, 1 << 20, &Figures::memoryTotal);
        Spin(storage, QStringLiteral("Program memory free"), 0, 1 << 20, &Figures::memoryFree);
        Spin(storage, QStringLiteral("Store total"), 0, 1 << 20, &Figures::storeTotal);
        Spin(storage, QStringLiteral("Store free"), 0, 1 << 20, &Figures::storeFree);
        Check(storage, QStringLiteral("Storage card inserted"), &Figures::cardPresent);
        Spin(storage, QStringLiteral("Card total"), 0, 1 << 22, &Figures::cardTotal);
        Spin(storage, QStringLiteral("Card free"), 0, 1 << 22, &Figures::cardFree);

        auto* screen = Group(column, QStringLiteral("Screen"));
        auto* profile = new QComboBox(this);
        profile->addItems({QStringLiteral("VGA 480 x 640"), QStringLiteral("QVGA 240 x 320")});
        profile->setCurrentIndex(gdi::ScreenScale() == 1 ? 1 : 0);
        connect(profile, &QComboBox::activated, this, [this](int index) {
            if (auto* frame = dynamic_cast<DeviceFrame*>(window()))
                frame->SwitchProfile(index == 1);
        });
        screen->addRow(QStringLiteral("Profile"), profile);
        profile_ = profile;
        auto* zoom = new QComboBox(this);
        for (int z = 1; z <= 4; ++z)
            zoom->addItem(QStringLiteral("%1x").arg(z), z);
        connect(zoom, &QComboBox::activated, this, [zoom](int index) {
            if (auto* frame = dynamic_cast<DeviceFrame*>(zoom->window()))
                frame->SetZoom(zoom->itemData(index).toInt());
        });
        zoom_ = zoom;
        screen->addRow(QStringLiteral("Zoom"), zoom);

        auto* files = new QHBoxLayout;
        auto* load = new QPushButton(QStringLiteral("Load profile..."), this);
        auto* save = new QPushButton(QStringLiteral("Save profile..."), this);
        connect(load, &QPushButton::clicked, this, [this] { LoadProfile(); });
        connect(save, &QPushButton::clicked, this, [this] { SaveProfile(); });
        files->addWidget(load);
        files->addWidget(save);
        column->addLayout(files);
        column->addStretch(1);
        // A device profile given at start shows as simulated figures.
        simulated_->setChecked(kernel::Device().BatteryPercent().has_value() || kernel::Device().Memory().has_value());
        Refresh();
    }

    // Draws the current item in each state that changes it, with the panel's figures as the
    // rest of the device, and puts the device back as it was.
    void RefreshStates()
    {
        const EditorHooks& hooks = CurrentEditorHooks();
        const int kind = !hooks.drawCurrentItem || !hooks.currentItemBounds ? -1
                         : hooks.currentItemKind                            ? hooks.currentItemKind()
                                                                            : -2;
        const RECT bounds = kind != -1 ? hooks.currentItemBounds() : RECT{0, 0, 0, 0};
        const bool any = kind != -1 && bounds.right > 0 && bounds.bottom > 0;
        if (!any || kind != cellsKind_ || figures_.batteryPercent != cellsPercent_) {
            cellsPercent_ = figures_.batteryPercent;
            for (StateCell* cell : cells_)
                delete cell;
            cells_.clear();
            cellsKind_ = any ? kind : -1;
            if (any) {
                for (const DeviceState& state : StatesOf(kind, figures_.batteryPercent)) {
                    auto* cell = new StateCell(statesBox_, state, [this](const DeviceState& s) { Simulate(s); });
                    statesColumn_->addWidget(cell);
                    cells_.push_back(cell);
                }
            }
        }
        statesHint_->setVisible(!any);
        if (!any)
            return;
        // Parts beyond the screen are cut, as the device cuts them; the strip is a glance.
        const int width = std::min<int>(bounds.right, user::Screen::Get().Width());
        const int height = std::min<int>(bounds.bottom, user::Screen::Get().Height());
        const int room = std::max(120, statesBox_->contentsRect().width() - 24);
        std::vector<QImage> pictures;
        {
            drawingStates = true;
            const DeviceSnapshot restore;
            for (StateCell* cell : cells_) {
                ApplyToDevice(InState(figures_, cell->State()));
                pictures.push_back(DrawCurrentItem(width, height));
            }
        }
        drawingStates = false;
        for (std::size_t i = 0; i < cells_.size(); ++i)
            cells_[i]->SetPicture(pictures[i], room);
    }

    const std::vector<StateCell*>& Cells() const { return cells_; }
    void Choose(int index)
    {
        if (index >= 0 && index < static_cast<int>(cells_.size()))
            Simulate(cells_[static_cast<std::size_t>(index)]->State());
    }

    void ShowProfile(bool qvga)
    {
        const QSignalBlocker quiet(profile_);
        profile_->setCurrentIndex(qvga ? 1 : 0);
    }

    // The pictures follow the panel's width; they are not drawn again for it.
    void resizeEvent(QResizeEvent* event) override
    {
        QWidget::resizeEvent(event);
        const int room = std::max(120, statesBox_->contentsRect().width() - 24);
        for (StateCell* cell : cells_)
            cell->SetPicture(cell->Picture(), room);
    }

    void showEvent(QShowEvent* event) override
    {
        if (auto* frame = dynamic_cast<DeviceFrame*>(window()))
            zoom_->setCurrentIndex(frame->View()->Zoom() - 1);
        QWidget::showEvent(event);
    }

private:
    QFormLayout* Group(QVBoxLayout* column, const QString& title)
    {
        auto* box = new QGroupBox(title, this);
        auto* form = new QFormLayout(box);
        column->addWidget(box);
        return form;
    }

    void Spin(QFormLayout* form, const QString& label, int low, int high, int Figures::*field, const QString& tip = {})
    {
        auto* spin = new QSpinBox(this);
        spin->setRange(low, high);
        spin->setToolTip(tip);
        connect(spin, &QSpinBox::valueChanged, this, [this, field](int v) {
            figures_.*field = v;
            Apply();
        });
        refreshers_.push_back([this, spin, field] {
            const QSignalBlocker quiet(spin);
            spin->setValue(figures_.*field);
        });
        form->addRow(label, spin);
    }

    void Check(QFormLayout* form, const QString& label, bool Figures::*field)
    {
        auto* check = new QCheckBox(this);
        connect(check, &QCheckBox::toggled, this, [this, field](bool on) {
            figures_.*field = on;
            Apply();
        });
        refreshers_.push_back([this, check, field] {
            const QSignalBlocker quiet(check);
            check->setChecked(figures_.*field);
        });
        form->addRow(label, check);
    }

    template <std::size_t N>
    void Combo(QFormLayout* form, const QString& label, const Choice (&choices)[N], int Figures::*field)
    {
        auto* combo = new QComboBox(this);
        for (const Choice& c : choices)
            combo->addItem(QString::fromUtf8(c.text), c.value);
        connect(combo, &QComboBox::activated, this, [this, combo, field](int index) {
            figures_.*field = combo->itemData(index).toInt();
            Apply();
        });
        refreshers_.push_back([this, combo, field] {
            const QSignalBlocker quiet(combo);
            combo->setCurrentIndex(std::max(0, combo->findData(figures_.*field)));
        });
        form->addRow(label, combo);
    }

    void Refresh()
    {
        for (auto& refresh : refreshers_)
            refresh();
    }

    // Puts the panel's figures into the simulated device, or gives the host's back.
    void Apply()
    {
        kernel::SimulatedDevice& device = kernel::Device();
        if (!simulated_->isChecked()) {
            device.Reset();
            return;
        }
        ApplyToDevice(figures_);
    }

    // The device-profile form that GARBWISE_DEVICE_PROFILE and --device-profile read.
    QString ProfileText() const
    {
        const Figures& f = figures_;
        QString text = QStringLiteral("# Vantel Garbwise device profile\n");
        text += QStringLiteral("battery.percent = %1\n").arg(f.batteryPercent);
        if (f.batteryFlag >= 0)
            text += QStringLiteral("battery.flag = %1\n").arg(f.batteryFlag);
        text += QStringLiteral("ac.line = %1\n").arg(f.acLine);
        text += QStringLiteral("memory.total = %1M\nmemory.free = %2M\n").arg(f.memoryTotal).arg(f.memoryFree);
        text += QStringLiteral("store.total = %1M\nstore.free = %2M\n").arg(f.storeTotal).arg(f.storeFree);
        const QString card = QString::fromUtf16(kCardPath);
        if (f.cardPresent)
            text += QStringLiteral("card[%1].total = %2M\ncard[%1].free = %3M\n")
                        .arg(card)
                        .arg(f.cardTotal)
                        .arg(f.cardFree);
        else
            text += QStringLiteral("card[%1].present = 0\n").arg(card);
        if (f.backlightKey)
            text +=
                QStringLiteral("backlight.BrightNess = %1\nbacklight.ACBrightNess = %2\nbacklight.MAXBrightness = %3\n")
                    .arg(f.backlightBattery)
                    .arg(f.backlightAc)
                    .arg(f.backlightMax);
        else
            text += QStringLiteral("backlight = absent\n");
        return text;
    }

    void SaveProfile()
    {
        const QString path =
            QFileDialog::getSaveFileName(this, QStringLiteral("Save device profile"), QString(),
                                         QStringLiteral("Device profiles (*.profile *.txt);;All files (*)"));
        if (path.isEmpty())
            return;
        QSaveFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(ProfileText().toUtf8()) < 0 || !file.commit())
            QMessageBox::warning(
                this, QStringLiteral("Vantel Garbwise"),
                QStringLiteral("Could not save the device profile %1: %2").arg(path, file.errorString()));
    }

    void LoadProfile()
    {
        const QString path =
            QFileDialog::getOpenFileName(this, QStringLiteral("Load device profile"), QString(),
                                         QStringLiteral("Device profiles (*.profile *.txt);;All files (*)"));
        if (path.isEmpty())
            return;
        std::vector<std::string> errors;
        kernel::Device().LoadProfile(path.toStdString(), &errors);
        TakeFromDevice();
        if (!errors.empty()) {
            QStringList lines;
            for (const std::string& e : errors)
                lines << QString::fromStdString(e);
            QMessageBox::warning(this, QStringLiteral("Vantel Garbwise"), lines.join('\n'));
        }
    }

    // After a profile was loaded: the panel shows what the device now simulates.
    void TakeFromDevice()
    {
        kernel::SimulatedDevice& device = kernel::Device();
        Figures f = figures_;
        if (auto v = device.BatteryPercent())
            f.batteryPercent = *v;
        f.batteryFlag = device.BatteryFlag() ? *device.BatteryFlag() : -1;
        if (auto v = device.AcLineStatus())
            f.acLine = *v;
        if (auto m = device.Memory()) {
            f.memoryTotal = static_cast<int>(m->total / kMegabyte);
            f.memoryFree = static_cast<int>(m->free / kMegabyte);
        }
        if (auto m = device.Store()) {
            f.storeTotal = static_cast<int>(m->total / kMegabyte);
            f.storeFree = static_cast<int>(m->free / kMegabyte);
        }
        if (auto c = device.CardFor(kCardPath)) {
            f.cardPresent = c->present;
            f.cardTotal = static_cast<int>(c->total / kMegabyte);
            f.cardFree = static_cast<int>(c->free / kMegabyte);
        }
        f.backlightKey = device.Backlight() != kernel::BacklightMode::Absent;
        for (const auto& [name, value] : device.BacklightValues()) {
            if (wide::EqualNoCase(name, u"BrightNess"))
                f.backlightBattery = static_cast<int>(value);
            else if (wide::EqualNoCase(name, u"ACBrightNess"))
                f.backlightAc = static_cast<int>(value);
            else if (wide::EqualNoCase(name, u"MAXBrightness"))
                f.backlightMax = static_cast<int>(value);
        }
        figures_ = f;
        const QSignalBlocker quiet(simulated_);
        simulated_->setChecked(true);
        Refresh();
        Apply();
    }

    // A click on a state of the strip: the panel's figures in that state, simulated.
    void Simulate(const DeviceState& state)
    {
        figures_ = InState(figures_, state);
        {
            const QSignalBlocker quiet(simulated_);
            simulated_->setChecked(true);
        }
        Refresh();
        Apply();
        RefreshStates();
    }

    QCheckBox* simulated_ = nullptr;
    QComboBox* zoom_ = nullptr;
    QComboBox* profile_ = nullptr;
    QGroupBox* statesBox_ = nullptr;
    QVBoxLayout* statesColumn_ = nullptr;
    QLabel* statesHint_ = nullptr;
    std::vector<StateCell*> cells_;
    int cellsKind_ = -1;
    int cellsPercent_ = -1; // the charging state's caption names the panel's percent
    Figures figures_;
    std::vector<std::function<void()>> refreshers_;
};

} // namespace

QWidget* MakeEmulatorPanel(QWidget* parent) { return new FiguresPanel(parent); }

void RefreshStates(QWidget* panel)
{
    if (auto* figures = dynamic_cast<FiguresPanel*>(panel))
        figures->RefreshStates();
}

void ShowProfile(QWidget* panel, bool qvga)
{
    if (auto* figures = dynamic_cast<FiguresPanel*>(panel))
        figures->ShowProfile(qvga);
}

bool DrawingStates() { return drawingStates; }

std::vector<std::pair<QString, QImage>> StatePictures(QWidget* panel)
{
    std::vector<std::pair<QString, QImage>> pictures;
    if (auto* figures = dynamic_cast<FiguresPanel*>(panel))
        for (const StateCell* cell : figures->Cells())
            pictures.emplace_back(cell->State().caption, cell->Picture());
    return pictures;
}

void ChooseState(QWidget* panel, int index)
{
    if (auto* figures = dynamic_cast<FiguresPanel*>(panel))
        figures->Choose(index);
}

} // namespace device
