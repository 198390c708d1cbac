// The program's resources: its dialog templates, soft-key menu bars and the screen's
// high-resolution marker, as data. The platform's start-up code registers them for the
// program's instance handle.
#pragma once

#include <cstddef>

#include "platform/user/dialog.h"

namespace resources {

// Dialog template ids and menu-bar ids.
inline constexpr int kEditDialog = 139;
inline constexpr int kMainDialog = 158;
inline constexpr int kOkCancelBar = 101;
inline constexpr int kOkBar = 102;

// The main window's and the edit dialog's resources, and those of the secondary dialogs.
const ResourceEntry* Table(std::size_t* count);
const ResourceEntry* SecondaryTable(std::size_t* count);
// Registers the table for the instance.
void Register(HINSTANCE instance);

// The secondary dialogs' templates: device explorer, geometry, zones, colour selector, colours.
inline constexpr int kExplorerDialog = 104;
inline constexpr int kGeometryDialog = 114;
inline constexpr int kZonesDialog = 121;
inline constexpr int kColorSelectorDialog = 157;
inline constexpr int kColorDialog = 159;

} // namespace resources
