// The hooks between the desktop frame and the editor.
#include "platform/device/desktop.h"

#include <vector>

namespace device {
namespace {

EditorHooks hooks;
std::function<std::string(const std::string&)> sheetWriter;
std::function<std::vector<Problem>()> problemFinder;
std::function<std::string(const std::string&)> packWriter;
std::function<UnpackedPack(const std::string&)> packOpener;

} // namespace

void SetEditorHooks(EditorHooks h) { hooks = std::move(h); }

const EditorHooks& CurrentEditorHooks() { return hooks; }

void SetSheetWriter(std::function<std::string(const std::string&)> writer) { sheetWriter = std::move(writer); }

const std::function<std::string(const std::string&)>& SheetWriter() { return sheetWriter; }

void SetProblemFinder(std::function<std::vector<Problem>()> finder) { problemFinder = std::move(finder); }

const std::function<std::vector<Problem>()>& ProblemFinder() { return problemFinder; }

void SetPackWriter(std::function<std::string(const std::string&)> writer) { packWriter = std::move(writer); }

const std::function<std::string(const std::string&)>& PackWriter() { return packWriter; }

void SetPackOpener(std::function<UnpackedPack(const std::string&)> opener) { packOpener = std::move(opener); }

const std::function<UnpackedPack(const std::string&)>& PackOpener() { return packOpener; }

bool IsPackName(const std::string& path)
{
    if (path.size() < 4)
        return false;
    std::string end = path.substr(path.size() - 4);
    for (char& c : end)
        c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    return end == ".zip";
}

} // namespace device
