// The program: the platform's start-up code. It reads the launcher's options, registers the
// program's resources and hands the instance handle to WinMain.
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "app/startup.h"
#include "app/winmain.h"
#include "platform/crt/wide.h"
#include "platform/device/launcher.h"
#include "platform/kernel/files.h"
#include "resources/resources.h"
#include "ui/garbwise_dialog.h"

int main(int argc, char** argv)
{
    device::Options options;
    if (const int code = device::ParseOptions(argc, argv, &options); code >= 0)
        return code;
    if (!options.screenshotPath.empty())
        return device::RequestScreenshot(options.screenshotPath);
    if (!device::Start(options))
        return 1;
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
