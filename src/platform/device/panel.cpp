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
#include <QVBoxLayout>
#include <functional>
#include <vector>

#include "platform/crt/wide.h"
#include "platform/device/frame_impl.h"
#include "platform/gdi/font.h"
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

class FiguresPanel : public QWidget {
public:
    explicit FiguresPanel(QWidget* parent) : QWidget(parent)
    {
        auto* column = new QVBoxLayout(this);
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
        connect(profile, &QComboBox::activated, this,
                [this, profile](int index) { SwitchProfile(profile, index == 1); });
        screen->addRow(QStringLiteral("Profile"), profile);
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
        const Figures& f = figures_;
        device.SetBatteryPercent(static_cast<BYTE>(f.batteryPercent));
        device.SetBatteryFlag(f.batteryFlag < 0 ? std::nullopt : std::optional<BYTE>(static_cast<BYTE>(f.batteryFlag)));
        device.SetAcLineStatus(static_cast<BYTE>(f.acLine));
        device.SetMemory(
            kernel::SimulatedAmount{f.memoryTotal * kMegabyte, std::min(f.memoryFree, f.memoryTotal) * kMegabyte});
        device.SetStore(
            kernel::SimulatedAmount{f.storeTotal * kMegabyte, std::min(f.storeFree, f.storeTotal) * kMegabyte});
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

    // The screen's layout follows its profile from the start, so a switch restarts the
    // editor, through its Done button: with a skin open it asks to save first.
    void SwitchProfile(QComboBox* profile, bool qvga)
    {
        if (qvga == (gdi::ScreenScale() == 1))
            return;
        user::Screen& screen = user::Screen::Get();
        user::Window* top = screen.Top();
        if (!top || screen.Stack().size() != 1 || !top->enabled) {
            QMessageBox::information(
                this, QStringLiteral("Vantel Garbwise"),
                QStringLiteral("Close the open dialogs first: switching the screen restarts the editor."));
            profile->setCurrentIndex(qvga ? 0 : 1);
            return;
        }
        RequestProfileRestart(qvga);
        PostMessageW(top->Handle(), WM_COMMAND, MAKEWPARAM(IDOK, 0), 0);
    }

    QCheckBox* simulated_ = nullptr;
    QComboBox* zoom_ = nullptr;
    Figures figures_;
    std::vector<std::function<void()>> refreshers_;
};

} // namespace

QWidget* MakeEmulatorPanel(QWidget* parent) { return new FiguresPanel(parent); }

} // namespace device
