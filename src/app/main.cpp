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
#include "app/skins_folder.h"
#include "platform/user/message_box.h"
#include "skin_tools/check.h"
#include "skin_tools/cli.h"
#include "skin_tools/pack.h"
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

// File > Export pack...: the open skin as the editor holds it (unsaved changes included, in the
// bytes a save writes) with the pictures it names.
std::string WriteOpenSkinPack(const std::string& hostPath)
{
    const device::EditorHooks& hooks = device::CurrentEditorHooks();
    const std::u16string path = hooks.skinPath ? hooks.skinPath() : std::u16string();
    CVantelSkin* skin = hooks.document ? hooks.document() : nullptr;
    if (path.empty() || !skin)
        return "no skin is open";
    std::vector<std::string> warnings;
    std::string error;
    const std::vector<tools::PackEntry> entries =
        tools::DocumentPackEntries(skin, kernel::HostPath(path.c_str()), &warnings, &error);
    if (entries.empty())
        return error;
    error = tools::WritePack(hostPath, entries);
    if (!error.empty() || warnings.empty())
        return error;
    std::string text;
    for (const std::string& warning : warnings)
        text += warning + "\n";
    const std::u16string shown = wide::FromUtf8("The pack was written without some pictures:\n" + text);
    MessageBoxW(GetForegroundWindow(), shown.c_str(), u"Export pack", MB_OK | MB_ICONWARNING);
    return "";
}

// Opening a .zip: its skins and pictures go into the user's skins folder, each file that exists
// there with other bytes only when the user agrees.
device::UnpackedPack OpenPack(const std::string& zipHostPath)
{
    device::UnpackedPack result;
    const HWND owner = GetForegroundWindow();
    const auto tell = [&](const std::string& text) {
        const std::u16string shown = wide::FromUtf8(text);
        MessageBoxW(owner, shown.c_str(), u"Open pack", MB_OK | MB_ICONERROR);
    };
    WCHAR folder[MAX_PATH];
    if (!GetSkinsFolder(folder)) {
        result.error = "the skins folder is unknown";
        tell("Could not open " + zipHostPath + ": " + result.error + ".");
        return result;
    }
    const std::string hostFolder = kernel::HostPath(folder);
    const tools::PackContents pack = tools::ReadPack(zipHostPath);
    if (!pack.error.empty()) {
        result.error = pack.error;
        tell("Could not open the pack " + pack.error + ".");
        return result;
    }
    std::string names;
    for (const tools::PackEntry& entry : pack.entries)
        if (tools::IsSkinName(entry.name))
            names += "\n" + entry.name;
    if (names.empty()) {
        result.error = zipHostPath + " holds no skin";
        tell("The pack " + result.error + ".");
        return result;
    }
    const std::u16string question =
        wide::FromUtf8("Unpack the skins of " + zipHostPath + " into " + hostFolder + "?\n" + names);
    if (MessageBoxW(owner, question.c_str(), u"Open pack", MB_YESNO | MB_ICONQUESTION) != IDYES) {
        result.error = "the pack was not unpacked";
        return result;
    }
    std::vector<std::string> written;
    result.error = tools::UnpackPack(
        pack, hostFolder,
        [owner](const std::string& path) {
            const std::u16string text = wide::FromUtf8(path + " exists. Replace it?");
            return MessageBoxW(owner, text.c_str(), u"Open pack", MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2) == IDYES;
        },
        &written);
    if (!result.error.empty()) {
        tell("Could not unpack " + zipHostPath + ": " + result.error + ".");
        return result;
    }
    for (const tools::PackEntry& entry : pack.entries)
        if (tools::IsSkinName(entry.name))
            result.skins.push_back(hostFolder + "/" + entry.name);
    return result;
}

// The checker's findings for the open document, worded for the Problems list.
std::vector<device::Problem> FindProblems()
{
    std::vector<device::Problem> problems;
    const device::EditorHooks& hooks = device::CurrentEditorHooks();
    CVantelSkin* skin = hooks.document ? hooks.document() : nullptr;
    const std::u16string path = hooks.skinPath ? hooks.skinPath() : std::u16string();
    if (!skin || path.empty())
        return problems;
    tools::CheckOptions options;
    options.screen = gdi::ScreenScale() == 1 ? tools::Screen::Qvga : tools::Screen::Vga;
    const tools::CheckReport report = tools::CheckDocument(skin, kernel::HostPath(path.c_str()), options);
    for (const tools::Finding& finding : report.findings) {
        std::string where = finding.section.empty() ? "" : "[" + finding.section + "] ";
        if (!finding.key.empty())
            where += finding.key + ": ";
        problems.push_back({tools::FindingItemKind(finding), tools::FindingPart(finding), where + finding.message});
    }
    return problems;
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
    device::SetProblemFinder(FindProblems);
    device::SetPackWriter(WriteOpenSkinPack);
    device::SetPackOpener(OpenPack);
    resources::Register(kernel::ProgramInstance());

    // A skin named on the command line opens at start, by its full device path.
    std::u16string startSkin;
    if (!options.skinPaths.empty()) {
        std::error_code error;
        const std::string absolute =
            std::filesystem::absolute(options.skinPaths.front(), error).lexically_normal().string();
        // A pack asks its questions in the window, so it opens once the window has started.
        if (device::IsPackName(absolute)) {
            device::OpenAfterStart(absolute);
        } else {
            startSkin = wide::FromUtf8(error ? options.skinPaths.front() : absolute);
            std::replace(startSkin.begin(), startSkin.end(), u'/', u'\\');
            CGarbwiseDialog::SetStartPath(startSkin.c_str());
        }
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
