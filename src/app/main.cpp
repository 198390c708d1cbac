// The program: the platform's start-up code. It reads the launcher's options, registers the
// program's resources and hands the instance handle to WinMain.
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "app/startup.h"
#include "app/winmain.h"
#include "skin_tools/cli.h"
#include "skin_tools/render.h"
#include "platform/crt/wide.h"
#include "platform/device/desktop.h"
#include "platform/device/launcher.h"
#include "platform/gdi/font.h"
#include "platform/kernel/files.h"
#include "platform/user/instance.h"
#include "resources/resources.h"
#include "skin/vantel_skin.h"
#include "ui/garbwise_dialog.h"

namespace {

// File > Export sheet...: the renderer's state sheet of the open document, with the renderer's
// figures, in the screen profile the editor runs.
std::string WriteStateSheet(const std::string& hostPath)
{
    const device::EditorHooks& hooks = device::CurrentEditorHooks();
    CVantelSkin* skin = hooks.document ? hooks.document() : nullptr;
    std::unique_ptr<CVantelSkin> fromFile;
    if (!skin) {
        // Without the document itself, the skin as its file holds it.
        const std::u16string path = hooks.skinPath ? hooks.skinPath() : std::u16string();
        if (path.empty())
            return "no skin is open";
        std::string error;
        fromFile.reset(tools::OpenSkin(kernel::HostPath(path.c_str()), &error));
        if (!fromFile)
            return error;
        skin = fromFile.get();
    }
    tools::RenderRequest request;
    request.screen = gdi::ScreenScale() == 1 ? tools::Screen::Qvga : tools::Screen::Vga;
    const tools::Picture sheet = tools::RenderSheet(skin, request);
    if (!sheet.error.empty())
        return sheet.error;
    return tools::WritePicture(sheet.surface, hostPath);
}

} // namespace

int main(int argc, char** argv)
{
    device::Options options;
    if (const int code = device::ParseOptions(argc, argv, &options); code >= 0)
        return code;
    if (!options.screenshotPath.empty())
        return device::RequestScreenshot(options.screenshotPath);
    // Starts at the same moment take turns: the first listens, the others find it and hand
    // over. The lock is held until this start listens (or ends).
    user::LockStart();
    // A skin named while an editor runs opens in that one.
    if (!options.skinPaths.empty()) {
        if (const int code = device::HandOverSkin(options.skinPaths.front()); code >= 0)
            return code;
    }
    if (!device::Start(options))
        return 1;
    device::SetSheetWriter(WriteStateSheet);
    resources::Register(kernel::ProgramInstance());

    // A skin named on the command line opens at start, by its full device path.
    std::u16string startSkin;
    if (!options.skinPaths.empty()) {
        std::error_code error;
        const std::string absolute =
            std::filesystem::absolute(options.skinPaths.front(), error).lexically_normal().string();
        startSkin = wide::FromUtf8(error ? options.skinPaths.front() : absolute);
        std::replace(startSkin.begin(), startSkin.end(), u'/', u'\\');
        CGarbwiseDialog::SetStartPath(startSkin.c_str());
    }

    if (!options.carryOverFile.empty())
        CGarbwiseDialog::SetCarryOverFile(options.carryOverFile);

    constexpr int kShowNormal = 1; // SW_SHOWNORMAL
    WCHAR commandLine[] = u"";
    const int code = WinMain(kernel::ProgramInstance(), nullptr, commandLine, kShowNormal);

    std::vector<std::string> again;
    if (device::RestartRequested(&again)) {
        std::vector<char*> args{argv[0]};
        for (std::string& a : again)
            args.push_back(a.data());
        args.push_back(nullptr);
        execv("/proc/self/exe", args.data());
    }
    // WinMain answers 0 on every road; a desktop program that could not open its window says so.
    return EditorWindowFailed() ? 1 : code;
}
