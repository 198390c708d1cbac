// The hooks between the desktop frame and the editor.
#include "platform/device/desktop.h"

#include <vector>

namespace device {
namespace {

EditorHooks hooks;

} // namespace

void SetEditorHooks(EditorHooks h) { hooks = std::move(h); }

const EditorHooks& CurrentEditorHooks() { return hooks; }

} // namespace device
