// The skins folder: the folder whose skins the catalogue lists and into which "Save" and
// "Save as..." write. On the device it is "skins" in the program's folder. An installed editor's
// folder belongs to the system, so each user then has a folder of their own, seeded from the
// bundled skins.
#pragma once

#include "platform/wintypes.h"

// A file of this name in the module folder marks an installed editor (the install puts it
// there; a build folder has none).
inline constexpr const WCHAR kInstalledMarker[] = u"per-user-skins";
// In the user's data folder: the bundled files already offered to the user, one relative
// path a line, so that a skin the user deleted is not brought back.
inline constexpr const WCHAR kSeedRecord[] = u"seeded-skins.txt";

// Writes the skins folder into buffer (MAX_PATH units), with backslashes and no trailing one:
// - when GARBWISE_HOME is set, or the module folder holds kInstalledMarker, the user's folder
//   "skins" in the data folder (kernel::UserDataFolder), made when missing and seeded from the
//   module folder's "skins" (SeedSkins); should it not be made, the module folder's "skins", so
//   that the skins can still be opened;
// - otherwise the module folder's "skins", as on the device.
// Answers false with an empty buffer when the module folder is unknown or a path does not fit.
bool GetSkinsFolder(WCHAR* buffer);

// Copies into userFolder every file below bundledFolder (subfolders too) that is missing there
// and not yet listed in the record file, and lists each file it copied or found present;
// nothing in userFolder is ever replaced. A later bundled skin is thus copied once, and a skin
// that the user deleted or changed stays as the user left it. Folders are made only for a file
// that is copied. Answers false when some file could not be copied or the record not written.
bool SeedSkins(const WCHAR* bundledFolder, const WCHAR* userFolder, const WCHAR* recordFile);
