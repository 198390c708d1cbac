// The desktop frame's own small settings file, $XDG_CONFIG_HOME/garbwise/settings.ini (else
// ~/.config/garbwise/settings.ini): the skins opened last, the zoom and whether the emulator
// panel is shown, the panel's presets. The device's editor itself keeps no settings; nothing of this goes into a
// skin or the registry file.
#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace device {

inline constexpr int kRecentSkins = 10;

std::string SettingsFilePath();

// Host paths, the newest first, at most kRecentSkins.
std::vector<std::string> RecentSkins();
// Puts a skin first in the list (once), dropping the oldest beyond kRecentSkins.
void RememberSkin(const std::string& hostPath);
void ForgetSkin(const std::string& hostPath);

// nullopt when never saved (or damaged).
std::optional<int> SavedZoom();
void SaveZoom(int zoom);
std::optional<bool> SavedPanelShown();
void SavePanelShown(bool shown);
std::optional<bool> SavedGrid();
void SaveGrid(bool shown);

// The emulator panel's presets the user saved: a name and the figures as device-profile text,
// in the order saved. Saving a name again replaces its figures in place.
inline constexpr int kMaxPresets = 50;
std::vector<std::pair<std::string, std::string>> SavedPresets();
void SavePreset(const std::string& name, const std::string& profile);

} // namespace device
