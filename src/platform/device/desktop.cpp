// The hooks between the desktop frame and the editor.
#include "platform/device/desktop.h"

#include <vector>

namespace device {
namespace {

EditorHooks hooks;
std::function<std::string(const std::string&)> sheetWriter;

} // namespace

void SetEditorHooks(EditorHooks h) { hooks = std::move(h); }

const EditorHooks& CurrentEditorHooks() { return hooks; }

void SetSheetWriter(std::function<std::string(const std::string&)> writer) { sheetWriter = std::move(writer); }

const std::function<std::string(const std::string&)>& SheetWriter() { return sheetWriter; }

} // namespace device
