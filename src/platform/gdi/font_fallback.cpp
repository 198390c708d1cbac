// Stand-ins for the text code's font hooks, so the drawing layer links before fonts exist.
// The text code's own definitions replace these.
#include "platform/gdi/surface.h"

namespace gdi {

__attribute__((weak)) Object* StockSystemFont() { return nullptr; }
__attribute__((weak)) int GetFontObject(Object*, int, void*) { return 0; }

} // namespace gdi
