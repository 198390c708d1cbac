// The emulator panel: live controls for every figure of the simulated device, the switch
// between the host's figures and simulated ones, presets, the screen profile and zoom, loading
// and saving a device-profile file, and on top the states strip. The simulated device holds the
// figures: the panel shows what it reports and follows its every change (a profile given at
// start, one loaded here, a state of the strip), and puts each change of its own into it whole,
// which repaints the screen.
#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QFormLayout>
#include <QGridLayout>
#include <QInputDialog>
#include <QLineEdit>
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
#include <QWheelEvent>
#include <algorithm>
#include <functional>
#include <vector>

#include "platform/crt/wide.h"
#include "platform/device/desktop.h"
#include "platform/device/desktop_states.h"
#include "platform/device/frame_impl.h"
#include "platform/device/settings.h"
#include "platform/gdi/font.h"
#include "platform/gdi/gdi.h"
#include "platform/gdi/surface.h"
#include "platform/kernel/device.h"
#include "platform/kernel/memory.h"
#include "platform/kernel/power.h"
#include "platform/kernel/registry.h"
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
// The flag's source: the charge (nothing simulated), the bits ticked below, or "unknown".
const Choice kFlagModes[] = {
    {"From the charge", -1},
    {"The bits ticked", 0},
    {"Unknown", 255},
};
// The flag's bits by name, as the device reports them.
const Choice kFlagBits[] = {
    {"High", 1},
    {"Low", 2},
    {"Critical", 4},
    {"Charging", 8},
    {"No battery", 128},
};
const Choice kAcLines[] = {
    {"Offline", 0},
    {"Online", 1},
    {"Backup power", 2},
    {"Unknown", 255},
};
// clang-format on

// The flag a percent gives when no flag is simulated.
int FlagOfCharge(int percent)
{
    if (percent > 100)
        return 255;
    return percent < 5 ? 4 : percent < 33 ? 2 : percent > 66 ? 1 : 0;
}

// The figures the panel shows and edits. They are always read from the simulated device (the
// host's where it simulates none) and written back to it whole: the device is the one place
// that holds them.
struct Figures {
    int batteryPercent = 80;
    int batteryFlag = -1; // -1: the flag of the charge
    int acLine = 0;
    int backlightBattery = 10;
    int backlightAc = 10;
    int backlightMax = 20;
    bool backlightKey = true;
    int memoryTotal = 64, memoryFree = 30; // megabytes
    int storeTotal = 128, storeFree = 96;
    bool cardPresent = true;
    int cardTotal = 2048, cardFree = 1500;
};

int Megabytes(std::uint64_t bytes) { return static_cast<int>(std::min<std::uint64_t>(bytes / kMegabyte, 1u << 22)); }

// The backlight values of the host's registry file, as the device's services answer them.
void HostBacklight(Figures* f)
{
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, u"ControlPanel\\Backlight", 0, KEY_READ, &key) != ERROR_SUCCESS) {
        f->backlightKey = false;
        return;
    }
    f->backlightKey = true;
    const auto read = [key](const WCHAR* name, int* out) {
        DWORD type = 0, data = 0, size = sizeof data;
        if (RegQueryValueExW(key, name, nullptr, &type, reinterpret_cast<BYTE*>(&data), &size) == ERROR_SUCCESS &&
            size == sizeof data)
            *out = static_cast<int>(std::min<DWORD>(data, 255));
    };
    read(u"BrightNess", &f->backlightBattery);
    read(u"ACBrightNess", &f->backlightAc);
    read(u"MAXBrightness", &f->backlightMax);
    RegCloseKey(key);
}

// What the device reports now: its simulated figures, the host's for the others.
Figures FromDevice()
{
    const kernel::SimulatedDevice& device = kernel::Device();
    Figures f;
    SYSTEM_POWER_STATUS_EX power{};
    GetSystemPowerStatusEx(&power, TRUE);
    f.batteryPercent = power.BatteryLifePercent;
    f.batteryFlag = device.BatteryPercent() && !device.BatteryFlag() ? -1 : power.BatteryFlag;
    f.acLine = power.ACLineStatus;
    // Simulated amounts as they are (the device's calls answer 32-bit figures); the host's
    // through those calls.
    if (auto memory = device.Memory()) {
        f.memoryTotal = Megabytes(memory->total);
        f.memoryFree = Megabytes(memory->free);
    } else {
        MEMORYSTATUS status{};
        status.dwLength = sizeof status;
        GlobalMemoryStatus(&status);
        f.memoryTotal = Megabytes(status.dwTotalPhys);
        f.memoryFree = Megabytes(status.dwAvailPhys);
    }
    STORE_INFORMATION store{};
    if (auto simulated = device.Store()) {
        f.storeTotal = Megabytes(simulated->total);
        f.storeFree = Megabytes(simulated->free);
    } else if (GetStoreInformation(&store)) {
        f.storeTotal = Megabytes(store.dwStoreSize);
        f.storeFree = Megabytes(store.dwFreeSize);
    }
    // A host has no card folder: without a simulated card the slot is empty.
    if (auto card = device.CardFor(kCardPath)) {
        f.cardPresent = card->present;
        if (card->present) {
            f.cardTotal = Megabytes(card->total);
            f.cardFree = Megabytes(card->free);
        }
    } else {
        f.cardPresent = false;
    }
    switch (device.Backlight()) {
    case kernel::BacklightMode::Host:
        HostBacklight(&f);
        break;
    case kernel::BacklightMode::Absent:
        f.backlightKey = false;
        break;
    case kernel::BacklightMode::Values:
        f.backlightKey = true;
        for (const auto& [name, value] : device.BacklightValues()) {
            const int level = static_cast<int>(std::min<DWORD>(value, 255));
            if (wide::EqualNoCase(name, u"BrightNess"))
                f.backlightBattery = level;
            else if (wide::EqualNoCase(name, u"ACBrightNess"))
                f.backlightAc = level;
            else if (wide::EqualNoCase(name, u"MAXBrightness"))
                f.backlightMax = level;
        }
        break;
    }
    return f;
}

// The figures as a whole device profile, the form the device, the files and the presets share.
std::string ProfileOf(const Figures& f)
{
    std::string text;
    const auto line = [&text](const char* key, long long value, const char* unit = "") {
        text += std::string(key) + " = " + std::to_string(value) + unit + "\n";
    };
    line("battery.percent", f.batteryPercent);
    if (f.batteryFlag >= 0)
        line("battery.flag", f.batteryFlag);
    line("ac.line", f.acLine);
    line("memory.total", f.memoryTotal, "M");
    line("memory.free", std::min(f.memoryFree, f.memoryTotal), "M");
    line("store.total", f.storeTotal, "M");
    line("store.free", std::min(f.storeFree, f.storeTotal), "M");
    const std::string card = "card[" + wide::ToUtf8(kCardPath) + "]";
    if (f.cardPresent) {
        line((card + ".total").c_str(), f.cardTotal, "M");
        line((card + ".free").c_str(), std::min(f.cardFree, f.cardTotal), "M");
    } else {
        line((card + ".present").c_str(), 0);
    }
    if (f.backlightKey) {
        line("backlight.BrightNess", f.backlightBattery);
        line("backlight.ACBrightNess", f.backlightAc);
        line("backlight.MAXBrightness", f.backlightMax);
    } else {
        text += "backlight = absent\n";
    }
    return text;
}

// Puts figures into the simulated device, in one change.
void ApplyToDevice(const Figures& f) { kernel::Device().RestoreProfileText(ProfileOf(f)); }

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
        // 255 is the device's "no figure".
        const QString charge =
            chargingPercent > 100 ? QStringLiteral("no figure") : QStringLiteral("%1%").arg(chargingPercent);
        states.push_back({DeviceState::Charging, 0, QStringLiteral("battery %1, charging").arg(charge)});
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

// The current item on the Today screen's white, with the pen and brush the preview has
// selected, at device pixels, its origin at origin: a fresh item measuring the simulated card,
// as the renderer's sheet draws it. A null image without an item.
QImage DrawStateItem(int width, int height, POINT origin)
{
    const EditorHooks& hooks = CurrentEditorHooks();
    HDC dc = CreateCompatibleDC(nullptr);
    HBITMAP bitmap = CreateBitmap(width, height, 1, 32, nullptr);
    HGDIOBJ oldBitmap = SelectObject(dc, bitmap);
    RECT all{0, 0, width, height};
    FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    HGDIOBJ oldPen = SelectObject(dc, GetStockObject(WHITE_PEN));
    HGDIOBJ oldBrush = SelectObject(dc, GetStockObject(LTGRAY_BRUSH));
    const bool drawn = hooks.drawFreshItem ? hooks.drawFreshItem(dc, origin, kCardPath)
                                           : hooks.drawCurrentItem && hooks.drawCurrentItem(dc);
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

// A spin box or list that takes the wheel only when it has the focus: over the panel the wheel
// scrolls the panel, whatever lies under the pointer.
template <typename Base>
class FocusWheel : public Base {
public:
    explicit FocusWheel(QWidget* parent) : Base(parent) { this->setFocusPolicy(Qt::StrongFocus); }

protected:
    void wheelEvent(QWheelEvent* event) override
    {
        if (this->hasFocus())
            Base::wheelEvent(event);
        else
            event->ignore();
    }
};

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

// One click each: a state that emulators offer, applied over the figures shown.
struct Preset {
    const char* name;
    void (*apply)(Figures& f);
};
// clang-format off
const Preset kPresets[] = {
    {"Full",          [](Figures& f) { f.batteryPercent = 100; f.batteryFlag = -1; f.acLine = 0; }},
    {"Low battery",   [](Figures& f) { f.batteryPercent = 20; f.batteryFlag = -1; f.acLine = 0; }},
    {"Critical",      [](Figures& f) { f.batteryPercent = 3; f.batteryFlag = -1; f.acLine = 0; }},
    {"Charging",      [](Figures& f) { f.batteryFlag = 8; f.acLine = 1; }},
    {"Card out",      [](Figures& f) { f.cardPresent = false; }},
    {"Card full",     [](Figures& f) { f.cardPresent = true; f.cardFree = 0; }},
    {"Backlight off", [](Figures& f) { f.backlightKey = true; f.backlightBattery = 0; f.backlightAc = 0; }},
};
// clang-format on

// The strip's room for a picture: the panel has a fixed width, so the strip keeps its scale.
constexpr int kPanelWidth = 360;
constexpr int kStripRoom = kPanelWidth - 64;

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
        simulated_->setObjectName(QStringLiteral("simulate"));
        simulated_->setToolTip(QStringLiteral("Off: the preview shows this machine's own battery, memory and disk"));
        column->addWidget(simulated_);
        connect(simulated_, &QCheckBox::toggled, this, [this](bool on) {
            if (on)
                ApplyToDevice(figures_);
            else
                kernel::Device().Reset();
        });

        auto* presets = new QGroupBox(QStringLiteral("Presets"), this);
        auto* presetGrid = new QGridLayout(presets);
        int n = 0;
        for (const Preset& preset : kPresets) {
            auto* button = new QPushButton(QString::fromUtf8(preset.name), presets);
            button->setObjectName(QStringLiteral("preset-%1").arg(n));
            connect(button, &QPushButton::clicked, this,
                    [this, &preset] { Change([&](Figures& f) { preset.apply(f); }); });
            presetGrid->addWidget(button, n / 3, n % 3);
            ++n;
        }
        auto* reset = new QPushButton(QStringLiteral("Reset"), presets);
        reset->setObjectName(QStringLiteral("reset"));
        reset->setToolTip(QStringLiteral("Back to this machine's own figures"));
        connect(reset, &QPushButton::clicked, this, [] { kernel::Device().Reset(); });
        presetGrid->addWidget(reset, n / 3, n % 3);
        ++n;
        saved_ = new FocusWheel<QComboBox>(presets);
        saved_->setObjectName(QStringLiteral("saved-presets"));
        saved_->setToolTip(QStringLiteral("The figures saved under a name"));
        connect(saved_, &QComboBox::activated, this, [this](int index) {
            if (index > 0)
                kernel::Device().RestoreProfileText(saved_->itemData(index).toString().toStdString());
        });
        presetGrid->addWidget(saved_, (n + 2) / 3, 0, 1, 2);
        auto* saveAs = new QPushButton(QStringLiteral("Save as..."), presets);
        saveAs->setObjectName(QStringLiteral("save-preset"));
        connect(saveAs, &QPushButton::clicked, this, [this] { SavePresetAs(); });
        presetGrid->addWidget(saveAs, (n + 2) / 3, 2);
        FillSavedPresets();
        column->addWidget(presets);

        auto* power = Group(column, QStringLiteral("Power"));
        Spin(power, QStringLiteral("battery-percent"), QStringLiteral("Battery percent"), 0, 255,
             &Figures::batteryPercent, QStringLiteral("255: the device has no battery figure"));
        FlagRows(power);
        Combo(power, QStringLiteral("ac-line"), QStringLiteral("AC line"), kAcLines, &Figures::acLine);

        auto* light = Group(column, QStringLiteral("Backlight"));
        Check(light, QStringLiteral("backlight-key"), QStringLiteral("Backlight key present"), &Figures::backlightKey);
        Spin(light, QStringLiteral("backlight-battery"), QStringLiteral("Level on battery"), 0, 255,
             &Figures::backlightBattery);
        Spin(light, QStringLiteral("backlight-ac"), QStringLiteral("Level on external power"), 0, 255,
             &Figures::backlightAc);
        Spin(light, QStringLiteral("backlight-max"), QStringLiteral("Maximum"), 0, 255, &Figures::backlightMax);

        auto* storage = Group(column, QStringLiteral("Memory and storage (MB)"));
        Spin(storage, QStringLiteral("memory-total"), QStringLiteral("Program memory total"), 0, 1 << 20,
             &Figures::memoryTotal);
        Spin(storage, QStringLiteral("memory-free"), QStringLiteral("Program memory free"), 0, 1 << 20,
             &Figures::memoryFree);
        Spin(storage, QStringLiteral("store-total"), QStringLiteral("Store total"), 0, 1 << 20, &Figures::storeTotal);
        Spin(storage, QStringLiteral("store-free"), QStringLiteral("Store free"), 0, 1 << 20, &Figures::storeFree);
        Check(storage, QStringLiteral("card-present"), QStringLiteral("Storage card inserted"), &Figures::cardPresent);
        Spin(storage, QStringLiteral("card-total"), QStringLiteral("Card total"), 0, 1 << 22, &Figures::cardTotal);
        Spin(storage, QStringLiteral("card-free"), QStringLiteral("Card free"), 0, 1 << 22, &Figures::cardFree);
        auto* cardNote = new QLabel(
            QStringLiteral("The device's own preview measures no card; the states strip shows the card items."), this);
        cardNote->setWordWrap(true);
        cardNote->setObjectName(QStringLiteral("card-note"));
        storage->addRow(cardNote);

        auto* screen = Group(column, QStringLiteral("Screen"));
        auto* profile = new FocusWheel<QComboBox>(this);
        profile->setObjectName(QStringLiteral("screen-profile"));
        profile->addItems({QStringLiteral("VGA 480 x 640"), QStringLiteral("QVGA 240 x 320")});
        profile->setCurrentIndex(gdi::ScreenScale() == 1 ? 1 : 0);
        connect(profile, &QComboBox::activated, this, [this](int index) {
            if (auto* frame = dynamic_cast<DeviceFrame*>(window()))
                frame->SwitchProfile(index == 1);
        });
        screen->addRow(QStringLiteral("Profile"), profile);
        profile_ = profile;
        auto* zoom = new FocusWheel<QComboBox>(this);
        zoom->setObjectName(QStringLiteral("zoom"));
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

        // The panel shows what the device reports, a profile given at start included, and
        // follows every change of it, whoever made it.
        listener_ = kernel::Device().Subscribe([this] {
            if (!DrawingStates())
                QMetaObject::invokeMethod(
                    this, [this] { TakeFromDevice(); }, Qt::QueuedConnection);
        });
        TakeFromDevice();
    }
    ~FiguresPanel() override { kernel::Device().Unsubscribe(listener_); }

    // Draws the current item in each state that changes it, on the device as it is now, and
    // puts the device back as it was.
    void RefreshStates()
    {
        const EditorHooks& hooks = CurrentEditorHooks();
        const bool drawable = hooks.drawFreshItem || hooks.drawCurrentItem;
        const int kind = !drawable || !hooks.currentItemBounds ? -1
                         : hooks.currentItemKind               ? hooks.currentItemKind()
                                                               : -2;
        RECT reach = kind != -1 ? hooks.currentItemBounds() : RECT{0, 0, 0, 0};
        if (kind != -1 && hooks.currentItemPaintBounds && hooks.drawFreshItem)
            reach = hooks.currentItemPaintBounds();
        const bool any = kind != -1 && reach.right > 0 && reach.bottom > 0;
        const Figures base = FromDevice();
        if (!any || kind != cellsKind_ || base.batteryPercent != cellsPercent_) {
            cellsPercent_ = base.batteryPercent;
            for (StateCell* cell : cells_)
                delete cell;
            cells_.clear();
            cellsKind_ = any ? kind : -1;
            if (any) {
                for (const DeviceState& state : StatesOf(kind, base.batteryPercent)) {
                    auto* cell = new StateCell(statesBox_, state, [this](const DeviceState& s) { Simulate(s); });
                    statesColumn_->addWidget(cell);
                    cells_.push_back(cell);
                }
            }
        }
        statesHint_->setVisible(!any);
        if (!any)
            return;
        // The cell holds what the item paints, the slider's knob beyond its bar included, as
        // the sheet's cell does; parts beyond the screen are cut, as the device cuts them: the
        // strip is a glance.
        const int shift = static_cast<int>(std::clamp<LONG>(-reach.left, 0, 256));
        const int width = std::min<int>(shift + reach.right, user::Screen::Get().Width());
        const int height = std::min<int>(reach.bottom, user::Screen::Get().Height());
        std::vector<QImage> pictures;
        {
            drawingStates = true;
            const DeviceSnapshot restore;
            for (StateCell* cell : cells_) {
                ApplyToDevice(InState(base, cell->State()));
                pictures.push_back(DrawStateItem(width, height, POINT{shift, 0}));
            }
        }
        drawingStates = false;
        for (std::size_t i = 0; i < cells_.size(); ++i)
            cells_[i]->SetPicture(pictures[i], kStripRoom);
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

    void ShowZoom(int zoom)
    {
        const QSignalBlocker quiet(zoom_);
        zoom_->setCurrentIndex(std::max(0, zoom_->findData(zoom)));
    }

    // Where each named field is, for scripts and tests that use the panel as a person does.
    std::vector<std::pair<QString, QWidget*>> Fields() const
    {
        std::vector<std::pair<QString, QWidget*>> fields;
        for (QWidget* widget : findChildren<QWidget*>())
            if (!widget->objectName().isEmpty() && !widget->objectName().startsWith(QLatin1String("qt_")))
                fields.emplace_back(widget->objectName(), widget);
        for (std::size_t i = 0; i < cells_.size(); ++i)
            fields.emplace_back(QStringLiteral("state-%1").arg(i), cells_[i]);
        // The part of the panel in view: the panel scrolls under it.
        if (parentWidget())
            fields.emplace_back(QStringLiteral("panel-view"), parentWidget());
        return fields;
    }

private:
    QFormLayout* Group(QVBoxLayout* column, const QString& title)
    {
        auto* box = new QGroupBox(title, this);
        auto* form = new QFormLayout(box);
        column->addWidget(box);
        return form;
    }

    // A change of the figures shown, put into the device at once (which ticks Simulate).
    template <typename Edit>
    void Change(Edit edit)
    {
        Figures next = figures_;
        edit(next);
        figures_ = next;
        ApplyToDevice(next);
    }

    void Spin(QFormLayout* form, const QString& name, const QString& label, int low, int high, int Figures::*field,
              const QString& tip = {})
    {
        auto* spin = new FocusWheel<QSpinBox>(this);
        spin->setObjectName(name);
        spin->setRange(low, high);
        spin->setToolTip(tip);
        connect(spin, &QSpinBox::valueChanged, this, [this, field](int v) {
            Change([&](Figures& f) {
                f.*field = v;
                // A level set for a key that is not there makes the key.
                if (field == &Figures::backlightBattery || field == &Figures::backlightAc ||
                    field == &Figures::backlightMax)
                    f.backlightKey = true;
                if (field == &Figures::cardTotal || field == &Figures::cardFree)
                    f.cardPresent = true;
            });
        });
        refreshers_.push_back([this, spin, field] {
            const QSignalBlocker quiet(spin);
            spin->setValue(figures_.*field);
        });
        form->addRow(label, spin);
    }

    void Check(QFormLayout* form, const QString& name, const QString& label, bool Figures::*field)
    {
        auto* check = new QCheckBox(this);
        check->setObjectName(name);
        connect(check, &QCheckBox::toggled, this,
                [this, field](bool on) { Change([&](Figures& f) { f.*field = on; }); });
        refreshers_.push_back([this, check, field] {
            const QSignalBlocker quiet(check);
            check->setChecked(figures_.*field);
        });
        form->addRow(label, check);
    }

    template <std::size_t N>
    QComboBox* Combo(QFormLayout* form, const QString& name, const QString& label, const Choice (&choices)[N],
                     int Figures::*field)
    {
        auto* combo = new FocusWheel<QComboBox>(this);
        combo->setObjectName(name);
        for (const Choice& c : choices)
            combo->addItem(QString::fromUtf8(c.text), c.value);
        connect(combo, &QComboBox::activated, this, [this, combo, field](int index) {
            Change([&](Figures& f) { f.*field = combo->itemData(index).toInt(); });
        });
        refreshers_.push_back([this, combo, field] {
            const QSignalBlocker quiet(combo);
            int at = combo->findData(figures_.*field);
            if (at < 0) {
                // A code the list does not name, from a profile, is shown as it is.
                combo->addItem(QString::number(figures_.*field), figures_.*field);
                at = combo->count() - 1;
            }
            combo->setCurrentIndex(at);
        });
        form->addRow(label, combo);
        return combo;
    }

    // The battery flag: where it comes from, and its bits by name.
    void FlagRows(QFormLayout* form)
    {
        auto* mode = new FocusWheel<QComboBox>(this);
        mode->setObjectName(QStringLiteral("battery-flag"));
        for (const Choice& c : kFlagModes)
            mode->addItem(QString::fromUtf8(c.text), c.value);
        connect(mode, &QComboBox::activated, this, [this, mode](int index) {
            const int chosen = mode->itemData(index).toInt();
            Change([&](Figures& f) {
                if (chosen == 0) // the bits: those the flag has now
                    f.batteryFlag = f.batteryFlag < 0      ? FlagOfCharge(f.batteryPercent)
                                    : f.batteryFlag == 255 ? 0
                                                           : f.batteryFlag;
                else
                    f.batteryFlag = chosen;
            });
        });
        form->addRow(QStringLiteral("Battery flag"), mode);
        auto* bits = new QWidget(this);
        auto* grid = new QGridLayout(bits);
        grid->setContentsMargins(0, 0, 0, 0);
        std::vector<QCheckBox*> boxes;
        int n = 0;
        for (const Choice& bit : kFlagBits) {
            auto* box = new QCheckBox(QString::fromUtf8(bit.text), bits);
            box->setObjectName(QStringLiteral("flag-%1").arg(QString::fromUtf8(bit.text).toLower().replace(' ', '-')));
            const int value = bit.value;
            connect(box, &QCheckBox::toggled, this, [this, value](bool on) {
                Change([&](Figures& f) {
                    int flag = f.batteryFlag < 0      ? FlagOfCharge(f.batteryPercent)
                               : f.batteryFlag == 255 ? 0
                                                      : f.batteryFlag;
                    flag = on ? flag | value : flag & ~value;
                    f.batteryFlag = flag;
                    // The device reports charging only on external power.
                    if (value == 8 && on)
                        f.acLine = 1;
                });
            });
            grid->addWidget(box, n / 2, n % 2);
            boxes.push_back(box);
            ++n;
        }
        form->addRow(QString(), bits);
        refreshers_.push_back([this, mode, boxes] {
            const int flag = figures_.batteryFlag;
            {
                const QSignalBlocker quiet(mode);
                mode->setCurrentIndex(flag < 0 ? 0 : flag == 255 ? 2 : 1);
            }
            const int shown = flag < 0 ? FlagOfCharge(figures_.batteryPercent) : flag;
            for (std::size_t i = 0; i < boxes.size(); ++i) {
                const QSignalBlocker quiet(boxes[i]);
                boxes[i]->setChecked(shown != 255 && (shown & kFlagBits[i].value) != 0);
            }
        });
    }

    void Refresh()
    {
        for (auto& refresh : refreshers_)
            refresh();
        const QSignalBlocker quiet(simulated_);
        simulated_->setChecked(kernel::Device().Simulated());
    }

    // The device changed: the panel shows what it reports now.
    void TakeFromDevice()
    {
        figures_ = FromDevice();
        Refresh();
    }

    void FillSavedPresets()
    {
        const QSignalBlocker quiet(saved_);
        saved_->clear();
        saved_->addItem(QStringLiteral("Saved presets"), QString());
        for (const auto& [name, profile] : SavedPresets())
            saved_->addItem(QString::fromStdString(name), QString::fromStdString(profile));
        saved_->setCurrentIndex(0);
    }

    void SavePresetAs()
    {
        bool ok = false;
        const QString name =
            QInputDialog::getText(this, QStringLiteral("Save preset"), QStringLiteral("Name of the preset:"),
                                  QLineEdit::Normal, QString(), &ok)
                .trimmed();
        if (!ok || name.isEmpty())
            return;
        SavePreset(name.toStdString(), ProfileOf(figures_));
        FillSavedPresets();
    }

    void SaveProfile()
    {
        const QString path =
            QFileDialog::getSaveFileName(this, QStringLiteral("Save device profile"), QString(),
                                         QStringLiteral("Device profiles (*.profile *.txt);;All files (*)"));
        if (path.isEmpty())
            return;
        QSaveFile file(path);
        const QByteArray text = QByteArray("# Vantel Garbwise device profile\n") + ProfileOf(figures_).c_str();
        if (!file.open(QIODevice::WriteOnly) || file.write(text) < 0 || !file.commit())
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
        if (!errors.empty()) {
            QStringList lines;
            for (const std::string& e : errors)
                lines << QString::fromStdString(e);
            QMessageBox::warning(this, QStringLiteral("Vantel Garbwise"), lines.join('\n'));
        }
    }

    // A click on a state of the strip: the device's figures in that state, simulated.
    void Simulate(const DeviceState& state)
    {
        figures_ = InState(FromDevice(), state);
        ApplyToDevice(figures_);
        TakeFromDevice();
        RefreshStates();
    }

    QCheckBox* simulated_ = nullptr;
    QComboBox* zoom_ = nullptr;
    QComboBox* profile_ = nullptr;
    QComboBox* saved_ = nullptr;
    QGroupBox* statesBox_ = nullptr;
    QVBoxLayout* statesColumn_ = nullptr;
    QLabel* statesHint_ = nullptr;
    std::vector<StateCell*> cells_;
    int cellsKind_ = -1;
    int cellsPercent_ = -1; // the charging state's caption names the device's percent
    Figures figures_;
    std::vector<std::function<void()>> refreshers_;
    int listener_ = 0;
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

void ShowZoom(QWidget* panel, int zoom)
{
    if (auto* figures = dynamic_cast<FiguresPanel*>(panel))
        figures->ShowZoom(zoom);
}

std::vector<std::pair<QString, QWidget*>> PanelFields(QWidget* panel)
{
    if (auto* figures = dynamic_cast<FiguresPanel*>(panel))
        return figures->Fields();
    return {};
}

int PanelWidth() { return kPanelWidth; }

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
