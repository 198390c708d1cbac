// The emulator panel as a user drives it: a figure typed or ticked in the panel reaches the item
// that reads it, found on the X screen as garbwise-render draws that item with the same figures,
// pixel for pixel; the card items in the states strip; a device profile given at start; the
// wheel over the panel; a zoom that does not fit the desktop.
#include <QStringList>
#include <fstream>
#include <map>

#include "e2e/editor_driver.h"

namespace fs = std::filesystem;

namespace {

// One field of the panel as the editor tells it: where it is (physical pixels) and its value.
struct Field {
    QRect rect;
    QString value;
};

// Where the picture lies inside the larger one, or (-1, -1).
QPoint Find(const QImage& haystack, const QImage& needle)
{
    if (needle.isNull() || haystack.width() < needle.width() || haystack.height() < needle.height())
        return {-1, -1};
    for (int y = 0; y + needle.height() <= haystack.height(); ++y) {
        for (int x = 0; x + needle.width() <= haystack.width(); ++x) {
            bool same = true;
            for (int v = 0; same && v < needle.height(); ++v) {
                const auto* a = reinterpret_cast<const QRgb*>(haystack.constScanLine(y + v)) + x;
                const auto* b = reinterpret_cast<const QRgb*>(needle.constScanLine(v));
                for (int u = 0; u < needle.width(); ++u)
                    if ((a[u] & 0xFFFFFF) != (b[u] & 0xFFFFFF)) {
                        same = false;
                        break;
                    }
            }
            if (same)
                return {x, y};
        }
    }
    return {-1, -1};
}

// Every zoom x zoom block as one pixel (its top-left one).
QImage Shrunk(const QImage& image, int zoom)
{
    if (zoom <= 1)
        return image.convertToFormat(QImage::Format_RGB32);
    QImage out(image.width() / zoom, image.height() / zoom, QImage::Format_RGB32);
    for (int y = 0; y < out.height(); ++y)
        for (int x = 0; x < out.width(); ++x)
            out.setPixel(x, y, image.pixel(x * zoom, y * zoom));
    return out;
}

class Panel : public e2e::EditorDesktop {
protected:
    std::map<QString, Field> Fields()
    {
        std::map<QString, Field> fields;
        const std::string answer = Ask("panel");
        if (answer.rfind("ok", 0) != 0) {
            ADD_FAILURE() << "the editor tells no panel: " << answer;
            return fields;
        }
        for (const QString& entry : QString::fromStdString(answer.substr(2)).split(';', Qt::SkipEmptyParts)) {
            const QStringList parts = entry.trimmed().split(' ');
            if (parts.size() < 5)
                continue;
            fields[parts[0]] = {QRect(parts[1].toInt(), parts[2].toInt(), parts[3].toInt(), parts[4].toInt()),
                                parts.mid(5).join(' ')};
        }
        return fields;
    }

    Field FieldNamed(const QString& name)
    {
        Field field;
        WaitFor(
            [&](const e2e::Look&) {
                const auto fields = Fields();
                const auto it = fields.find(name);
                if (it == fields.end())
                    return false;
                field = it->second;
                return true;
            },
            "the panel's field " + name.toStdString());
        return field;
    }

    // The field brought into the part of the panel in view, by the wheel over the panel.
    Field Visible(const QString& name)
    {
        Field field = FieldNamed(name);
        for (int turn = 0; turn < 60; ++turn) {
            const QRect view = FieldNamed(QStringLiteral("panel-view")).rect;
            field = FieldNamed(name);
            if (view.contains(field.rect))
                return field;
            const QPoint at(view.left() + 4, view.center().y());
            Xdotool({"mousemove", std::to_string(at.x()), std::to_string(at.y()), "click",
                     field.rect.top() < view.top() ? "4" : "5"});
        }
        ADD_FAILURE() << name.toStdString() << " never came into view";
        return field;
    }

    void Click(const QRect& rect)
    {
        Xdotool({"mousemove", std::to_string(rect.center().x()), std::to_string(rect.center().y()), "click", "1"});
    }

    // Types a number into a spin box of the panel and waits until the panel shows it.
    void SetSpin(const QString& name, int value)
    {
        Click(Visible(name).rect);
        Key("ctrl+a");
        Type(std::to_string(value));
        Key("Return");
        WaitFor([&](const e2e::Look&) { return FieldNamed(name).value == QString::number(value); },
                name.toStdString() + " showing " + std::to_string(value));
    }

    void SetCheck(const QString& name, bool on)
    {
        if ((Visible(name).value == QStringLiteral("1")) != on)
            Click(Visible(name).rect);
        WaitFor([&](const e2e::Look&) { return (FieldNamed(name).value == QStringLiteral("1")) == on; },
                name.toStdString() + (on ? " ticked" : " cleared"));
    }

    // Picks an entry of a list of the panel with the keyboard, as its popup offers them.
    void SetChoice(const QString& name, const QString& text, int index)
    {
        Click(Visible(name).rect);
        Key("Home");
        for (int i = 0; i < index; ++i)
            Key("Down");
        Key("Return");
        WaitFor([&](const e2e::Look&) { return FieldNamed(name).value == text; },
                name.toStdString() + " showing " + text.toStdString());
    }

    // The current item by the item list, from the part list's keyboard.
    void SelectItem(int index, const QString& text)
    {
        SelectPartRow(0);
        Key("shift+Tab");
        Key("Home");
        for (int i = 0; i < index; ++i)
            Key("Down");
        WaitFor(
            [&](const e2e::Look& l) { return l.Control(1003) && l.Control(1003)->value("text").toString() == text; },
            text.toStdString());
    }

    // garbwise-render's picture of one item of the bundled skin, at device pixels.
    QImage Rendered(const std::string& skin, const std::vector<std::string>& args, bool qvga)
    {
        const fs::path out = Scratch() / ("render-" + std::to_string(renders_++) + ".png");
        std::vector<std::string> argv{(fs::path(GARBWISE_PROGRAM).parent_path() / "garbwise-render").string()};
        argv.insert(argv.end(), args.begin(), args.end());
        if (qvga)
            argv.push_back("--qvga");
        argv.push_back((ModuleFolder() / "skins" / (skin + ".skin.ini")).string());
        argv.push_back(out.string());
        const e2e::RunResult run = RunTool(argv, 30000);
        EXPECT_EQ(run.exitCode, 0) << run.output;
        const QImage image(QString::fromStdString(out.string()));
        return Shrunk(image, qvga ? 2 : 1);
    }

    // Waits until the picture shows in the rectangle of the X screen (each device pixel a block
    // of scale physical pixels); keeps what was last seen when it never does.
    bool WaitForPicture(const QImage& picture, const QRect& where, int scale, const std::string& what)
    {
        QImage seen;
        bool found = false;
        WaitFor(
            [&](const e2e::Look&) {
                seen = Shrunk(Grab(where), scale);
                return found = Find(seen, picture).x() >= 0;
            },
            what);
        if (!found) {
            Keep(seen, "seen");
            Keep(picture, "wanted");
        }
        return found;
    }

    // The renderer's picture as the preview canvas shows the item: on the light grey of its
    // box, without the outline of its bounds and the frame around the selected part (the
    // icon, at the left).
    QImage OnCanvas(const std::vector<std::string>& args)
    {
        std::vector<std::string> all = args;
        all.insert(all.end(), {"--background", "C0C0C0"});
        const QImage item = Rendered("aqua", all, false);
        return item.copy(36, 3, item.width() - 38, item.height() - 5);
    }

    int renders_ = 0;
};

// A figure typed into the panel reaches the preview: the item's picture on the screen is the
// renderer's with the same figures. The figures the item does not read stay as they are.
TEST_F(Panel, EveryFigureReachesThePreview)
{
    StartEditor({"--zoom", "1"});
    ASSERT_TRUE(OpenSkin("aqua"));
    const QRect screen = area_.rect;
    struct Step {
        const char* what;
        int item;
        const char* itemText;
        std::function<void()> change;
        std::vector<std::string> render;
    };
    const Step steps[] = {
        {"battery percent",
         0,
         "Battery",
         [&] { SetSpin("battery-percent", 45); },
         {"--item", "battery", "--battery", "45"}},
        {"program memory",
         1,
         "Program memory",
         [&] {
             SetSpin("memory-total", 64);
             SetSpin("memory-free", 20);
         },
         {"--item", "memory", "--memory", "20480:65536"}},
        {"store memory",
         2,
         "Storage memory",
         [&] {
             SetSpin("store-total", 100);
             SetSpin("store-free", 25);
         },
         {"--item", "store", "--store", "25600:102400"}},
        // On external power the slider shows the level for it, on battery the other one.
        {"backlight on external power",
         3,
         "Brightness",
         [&] {
             SetSpin("backlight-max", 20);
             SetSpin("backlight-battery", 5);
             SetSpin("backlight-ac", 15);
             SetChoice("ac-line", "Online", 1);
         },
         {"--item", "brightness", "--backlight", "15", "--backlight-max", "20"}},
        {"AC line offline",
         3,
         "Brightness",
         [&] { SetChoice("ac-line", "Offline", 0); },
         {"--item", "brightness", "--backlight", "5", "--backlight-max", "20"}},
        {"backlight maximum",
         3,
         "Brightness",
         [&] { SetSpin("backlight-max", 40); },
         {"--item", "brightness", "--backlight", "5", "--backlight-max", "40"}},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        SelectItem(step.item, step.itemText);
        step.change();
        EXPECT_TRUE(WaitForPicture(OnCanvas(step.render), screen, area_.scale, step.what));
        EXPECT_EQ(FieldNamed("simulate").value, QStringLiteral("1")) << "a change ticks Simulate";
    }
}

// A preset is one click; the battery flag's bits tick by name, and a combined flag (low and
// charging) shows the charge, as the device does, with the line turned online.
TEST_F(Panel, PresetsAndFlagBitsReachThePreview)
{
    StartEditor({"--zoom", "1"});
    ASSERT_TRUE(OpenSkin("aqua"));
    Click(Visible("preset-1").rect); // "Low battery"
    const QImage low = OnCanvas({"--item", "battery", "--battery", "20"});
    EXPECT_TRUE(WaitForPicture(low, area_.rect, area_.scale, "the battery at 20 %"));
    EXPECT_EQ(FieldNamed("flag-low").value, QStringLiteral("1"));
    EXPECT_EQ(FieldNamed("ac-line").value, QStringLiteral("Offline"));

    SetCheck("flag-charging", true);
    WaitFor([&](const e2e::Look&) { return FieldNamed("ac-line").value == QStringLiteral("Online"); }, "online");
    EXPECT_EQ(FieldNamed("battery-flag").value, QStringLiteral("The bits ticked"));
    EXPECT_EQ(FieldNamed("flag-low").value, QStringLiteral("1"));
    EXPECT_TRUE(WaitForPicture(low, area_.rect, area_.scale, "low and charging: the charge"));

    Click(Visible("preset-4").rect); // "Card out"
    WaitFor([&](const e2e::Look&) { return FieldNamed("card-present").value == QStringLiteral("0"); }, "no card");
    Click(Visible("reset").rect);
    WaitFor([&](const e2e::Look&) { return FieldNamed("simulate").value == QStringLiteral("0"); },
            "the host's figures");
}

// The canvas measures no card, as the device's preview: the states strip shows the card items
// on the simulated card at low, middle and high use, and the charging battery at the step a
// fresh preview shows first, each as the renderer draws it.
TEST_F(Panel, TheStripShowsTheCardAndChargingStates)
{
    // The bundled skins' items are wider than the strip, which shrinks them for a glance: a
    // narrow copy of aqua shows at device pixels.
    const fs::path aqua = ModuleFolder() / "skins" / "aqua.skin.ini";
    const std::vector<std::uint8_t> bytes = testsupport::ReadBytes(aqua);
    QString text = QString::fromUtf16(reinterpret_cast<const char16_t*>(bytes.data() + 2), (bytes.size() - 2) / 2);
    text.replace(QStringLiteral("IndicatorRect=40,19,344,33"), QStringLiteral("IndicatorRect=40,19,180,33"))
        .replace(QStringLiteral("TextRect=348,14,460,36"), QStringLiteral("TextRect=184,14,260,36"));
    std::vector<std::uint8_t> narrow{0xFF, 0xFE};
    for (const QChar unit : text) {
        narrow.push_back(static_cast<std::uint8_t>(unit.unicode() & 0xFF));
        narrow.push_back(static_cast<std::uint8_t>(unit.unicode() >> 8));
    }
    testsupport::WriteBytes(ModuleFolder() / "skins" / "narrow.skin.ini", narrow);

    StartEditor({"--zoom", "1"});
    ASSERT_TRUE(OpenSkin("narrow"));
    SetSpin("card-total", 1000);
    SetSpin("card-free", 700);
    struct Cell {
        int item;
        const char* itemText;
        int state;
        std::vector<std::string> render;
    };
    const Cell cells[] = {
        {4, "Storage card", 0, {"--item", "card", "--card", "921600:1024000"}},
        {4, "Storage card", 1, {"--item", "card", "--card", "512000:1024000"}},
        {4, "Storage card", 2, {"--item", "card", "--card", "102400:1024000"}},
        {5, "Storage", 2, {"--item", "storage", "--card", "102400:1024000"}},
    };
    for (const Cell& cell : cells) {
        SCOPED_TRACE(std::string(cell.itemText) + " state " + std::to_string(cell.state));
        SelectItem(cell.item, cell.itemText);
        const QString name = QStringLiteral("state-%1").arg(cell.state);
        EXPECT_TRUE(WaitForPicture(Rendered("narrow", cell.render, false), Visible(name).rect, 1, name.toStdString()));
    }

    SelectItem(0, "Battery");
    SetSpin("battery-percent", 70);
    EXPECT_TRUE(WaitForPicture(Rendered("narrow", {"--item", "battery", "--battery", "70", "--charging"}, false),
                               Visible("state-5").rect, 1, "the charging battery"));
}

// A profile given at start holds, with the panel and without it, by option and by the
// environment: the preview shows its figures and the panel shows them simulated.
TEST_F(Panel, AProfileGivenAtStartHolds)
{
    const fs::path profile = Scratch() / "low.profile";
    std::ofstream(profile) << "battery.percent = 25\nac.line = 0\n";
    struct Start {
        const char* what;
        std::vector<std::string> args;
        bool environment;
        bool panel;
    };
    const Start starts[] = {
        {"--device-profile", {"--zoom", "1", "--device-profile", profile.string()}, false, true},
        {"GARBWISE_DEVICE_PROFILE", {"--zoom", "1"}, true, true},
        {"--device-profile --no-panel",
         {"--zoom", "1", "--no-panel", "--device-profile", profile.string()},
         false,
         false},
    };
    const QImage wanted = OnCanvas({"--item", "battery", "--battery", "25"});
    for (const Start& start : starts) {
        SCOPED_TRACE(start.what);
        if (start.environment)
            SetEnvironment("GARBWISE_DEVICE_PROFILE", profile.string());
        e2e::Process& editor = StartEditor(start.args);
        ASSERT_TRUE(OpenSkin("aqua"));
        EXPECT_TRUE(WaitForPicture(wanted, area_.rect, area_.scale, "the battery at 25 %"));
        if (start.panel) {
            EXPECT_EQ(FieldNamed("battery-percent").value, QStringLiteral("25"));
            EXPECT_EQ(FieldNamed("simulate").value, QStringLiteral("1"));
        }
        Kill(editor);
    }
}

// A profile of 20,000 card lines (within the 1 MB cap) reads at once: the window comes, the
// panel shows the card of the slot it names, and the preview follows the profile's battery.
TEST_F(Panel, AProfileOfManyCardsStartsTheEditor)
{
    const fs::path profile = Scratch() / "cards.profile";
    {
        std::ofstream out(profile);
        out << "battery.percent = 25\n";
        for (int i = 0; i < 10000; ++i)
            out << "card[\\Card " << i << "].total = 1G\ncard[\\Card " << i << "].free = 1M\n";
        out << "card[\\Storage Card].total = 1000M\ncard[\\Storage Card].free = 300M\n";
    }
    ASSERT_LT(fs::file_size(profile), 1u << 20);
    StartEditor({"--zoom", "1", "--device-profile", profile.string()});
    ASSERT_FALSE(HasFailure());
    EXPECT_EQ(FieldNamed("card-total").value, QStringLiteral("1000"));
    EXPECT_EQ(FieldNamed("card-free").value, QStringLiteral("300"));
    ASSERT_TRUE(OpenSkin("aqua"));
    EXPECT_TRUE(WaitForPicture(OnCanvas({"--item", "battery", "--battery", "25"}), area_.rect, area_.scale,
                               "the battery at 25 %"));
}

// The wheel over the panel scrolls it, whatever field lies under the pointer; a field with the
// focus takes the wheel.
TEST_F(Panel, TheWheelScrollsThePanelAndAFocusedFieldTakesIt)
{
    StartEditor({"--zoom", "1"});
    // Scrolled down to the field, then the wheel up over it.
    const Field before = Visible("store-free");
    for (int i = 0; i < 3; ++i)
        Xdotool({"mousemove", std::to_string(before.rect.center().x()), std::to_string(before.rect.center().y()),
                 "click", "4"});
    Field after = before;
    WaitFor(
        [&](const e2e::Look&) {
            after = FieldNamed("store-free");
            return after.rect.top() > before.rect.top();
        },
        "the panel scrolled up");
    EXPECT_EQ(after.value, before.value) << "the wheel changed the field under the pointer";

    // Focused, the field takes the wheel (up: one more).
    const Field focused = Visible("store-free");
    Click(focused.rect);
    Xdotool({"mousemove", std::to_string(focused.rect.center().x()), std::to_string(focused.rect.center().y()), "click",
             "4"});
    WaitFor([&](const e2e::Look&) { return FieldNamed("store-free").value.toInt() == before.value.toInt() + 1; },
            "the focused field one up");
}

// A zoom that does not fit the desktop is refused: the frame stays on the desktop and the zoom
// in use stays the one shown.
TEST_F(Panel, AZoomThatDoesNotFitIsRefused)
{
    StartEditor({"--zoom", "3"});
    ASSERT_EQ(area_.zoom, 3);
    Key("ctrl+4");
    // Ctrl+2 then works: the refusal did not stop the zoom.
    Key("ctrl+2");
    WaitFor([&](const e2e::Look&) { return Geometry().zoom == 2; }, "zoom 2");
    EXPECT_EQ(FieldNamed("zoom").value, QStringLiteral("2x"));
    Key("ctrl+3");
    Key("ctrl+4");
    WaitFor([&](const e2e::Look&) { return Geometry().zoom == 3; }, "zoom 3");
    EXPECT_EQ(Geometry().zoom, 3) << "zoom 4 does not fit a 2048 x 2048 desktop";
    EXPECT_EQ(FieldNamed("zoom").value, QStringLiteral("3x"));
    const std::string shape = Xdotool({"getwindowgeometry", "--shell", std::to_string(FrameWindow())});
    int width = 0, height = 0;
    ASSERT_EQ(std::sscanf(shape.c_str() + shape.find("WIDTH="), "WIDTH=%d\nHEIGHT=%d", &width, &height), 2) << shape;
    EXPECT_LE(width, 2048);
    EXPECT_LE(height, 2048);
}

} // namespace
