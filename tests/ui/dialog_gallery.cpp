// A test-only program: one of the secondary dialogs opened over a plain main window inside the
// device frame, as the editor's commands open them, for screenshots under Xvfb.
//   dialog_gallery [--qvga] [--zoom N] [--skin FILE] [--folder DIR] [--screenshot FILE.png]
//                  zones|geometry|colors|selector|explorer
// With --screenshot the screen is written at device resolution once the dialog is up, and the
// program ends; without it the dialog runs until it is closed.
#include <QApplication>
#include <QTimer>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "app/res_factory.h"
#include "items/brightness_today.h"
#include "items/system_indicators.h"
#include "platform/crt/wide.h"
#include "platform/device/launcher.h"
#include "platform/kernel/files.h"
#include "platform/user/dialog.h"
#include "platform/user/screen_impl.h"
#include "resources/resources.h"
#include "skin/item_style.h"
#include "skin/vantel_skin.h"
#include "ui/color_dialog_ex.h"
#include "ui/color_selector.h"
#include "ui/device_explorer.h"
#include "ui/dialog.h"
#include "ui/geometry_dialog.h"
#include "ui/sample_painter.h"
#include "ui/tune_zones_dialog.h"

namespace {

std::string which;
std::string screenshot;
std::string skinPath;
std::string folder;
std::unique_ptr<CVantelSkin> skin;

constexpr UINT kOpenDialog = WM_APP + 1;

// Writes the screen once the dialog has settled, then ends the top dialog.
void ScheduleScreenshot()
{
    if (screenshot.empty())
        return;
    QTimer::singleShot(600, [] {
        const QImage screen = user::Screen::Get().Render();
        const bool saved = screen.save(QString::fromStdString(screenshot));
        std::printf("%s %s %dx%d\n", saved ? "wrote" : "could not write", screenshot.c_str(), screen.width(),
                    screen.height());
        HWND top = GetForegroundWindow();
        SendMessageW(top, WM_COMMAND, MAKEWPARAM(IDOK, 0), 0);
        if (IsWindow(top))
            SendMessageW(top, WM_COMMAND, MAKEWPARAM(IDCANCEL, 0), 0);
    });
}

RECT IndicatorRectOf(ItemStyle* style) { return style ? style->indicatorRect : RECT{0, 0, 80, 12}; }

void OpenChosen(CResFactory* factory, HWND owner)
{
    ScheduleScreenshot();
    if (which == "zones") {
        ItemStyle* style = skin ? skin->GetBatteryStyle() : nullptr;
        CTuneZonesDialog dialog(factory, resources::kZonesDialog, resources::kOkCancelBar);
        dialog.style = style;
        dialog.DoModal(owner);
    } else if (which == "geometry") {
        GeometryExchange = GeometryExchangeRecord{-10, 5, 20, 17, true};
        HRSRC found = FindResourceW(factory->hInstance, MAKEINTRESOURCEW(resources::kGeometryDialog), RT_DIALOG);
        DialogBoxIndirectParamW(factory->hInstance,
                                static_cast<LPCDLGTEMPLATEW>(LoadResource(factory->hInstance, found)), owner,
                                GeometryDialogProc, 0);
    } else if (which == "colors") {
        const RECT b = IndicatorRectOf(skin ? skin->GetBatteryStyle() : nullptr);
        const RECT s = IndicatorRectOf(skin ? skin->GetBrightnessStyle() : nullptr);
        CBattery battery(b.left, b.top, b.right, b.bottom);
        CBrighnessToday slider(s.left, s.top, s.right, s.bottom, nullptr);
        CVantelSample sample(&battery, &slider);
        CColorDialogEx dialog(factory, resources::kColorDialog, resources::kOkBar);
        dialog.skin = skin.get();
        dialog.SetSamplePainter(&sample);
        dialog.DoModal(owner);
    } else if (which == "selector") {
        CColorSelector dialog(factory, resources::kColorSelectorDialog, resources::kOkCancelBar);
        dialog.colour = RGB(40, 120, 200);
        dialog.DoModal(owner);
    } else if (which == "explorer") {
        CDeviceExplorer dialog(factory, resources::kExplorerDialog, resources::kOkCancelBar);
        StringCchCopyW(dialog.currentFolder, CDeviceExplorer::kPathSize, kernel::DevicePath(folder).c_str());
        if (dialog.DoModal(owner))
            std::printf("chose %s\n", kernel::HostPath(dialog.chosenFile).c_str());
    }
}

// The main window's template with nothing in it but its controls; it opens the chosen dialog.
class CHostWindow : public CModalDialog<CHostWindow> {
public:
    using CModalDialog::CModalDialog;
    INT_PTR DialogProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) override
    {
        if (message == kOpenDialog) {
            OpenChosen(factory, hwnd);
            EndDialog(hwnd, IDCANCEL);
            return 1;
        }
        return CDialog::DialogProc(hwnd, message, wParam, lParam);
    }
    void OnInitDialog(HWND hwnd) override
    {
        CDialog::OnInitDialog(hwnd);
        PostMessageW(hwnd, kOpenDialog, 0, 0);
    }
};

} // namespace

int main(int argc, char** argv)
{
    device::Options options;
    options.panel = false;
    options.zoom = 1;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--qvga")
            options.qvga = true;
        else if (a == "--zoom" && i + 1 < argc)
            options.zoom = std::max(1, std::atoi(argv[++i]));
        else if (a == "--screenshot" && i + 1 < argc)
            screenshot = argv[++i];
        else if (a == "--skin" && i + 1 < argc)
            skinPath = argv[++i];
        else if (a == "--folder" && i + 1 < argc)
            folder = argv[++i];
        else
            which = a;
    }
    if (which.empty()) {
        std::fprintf(stderr, "usage: dialog_gallery [options] zones|geometry|colors|selector|explorer\n");
        return 2;
    }
    if (!device::Start(options) || !user::OpenWindowing()) {
        std::fprintf(stderr, "dialog_gallery: no display\n");
        return 1;
    }
    resources::Register(kernel::ProgramInstance());
    CResFactory* factory = CResFactory::GetInstance();
    factory->hInstance = kernel::ProgramInstance();
    if (!skinPath.empty())
        skin.reset(LoadSkin(kernel::DevicePath(skinPath).c_str()));
    if (folder.empty())
        folder = skinPath.empty() ? "/" : skinPath.substr(0, skinPath.find_last_of('/') + 1);

    CHostWindow host(factory, resources::kMainDialog, resources::kOkCancelBar);
    host.DoModal(nullptr);
    skin.reset();
    delete factory;
    return 0;
}
