// Command-line plumbing shared by the tools: host paths to device paths, why a file cannot be
// opened, and number options.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "platform/wintypes.h"

class CVantelSkin;

namespace tools {

// The device path (absolute, backslashes) of a host path given on the command line; nullopt
// with a message when the layer cannot reach it (a name holding a backslash).
std::optional<std::u16string> DevicePathOf(const std::string& hostPath, std::string* error);

// Why a file cannot be read, in the words of the host ("No such file or directory", "it is a
// folder"); "" when it can be opened for reading.
std::string OpenFailure(const std::string& hostPath);

// Opens a skin exactly as the editor does (LoadSkin); null with a message when it cannot.
CVantelSkin* OpenSkin(const std::string& hostPath, std::string* error);

// True when the file holds at least one section that the editor reads (general, indicators or
// an item section): a file in another encoding, or not a skin at all, holds none.
bool HoldsSkinSections(const std::string& hostPath);

// A decimal number within [low, high]; nullopt for anything else.
std::optional<std::int64_t> ParseNumber(const std::string& text, std::int64_t low, std::int64_t high);

// Starts what the tools need of the platform: COM for the imaging factory, Qt's offscreen
// platform for the font engine.
void StartPlatform();

} // namespace tools
