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

// A skin opened as text, for tools that bring skins into the device's form: the device's
// UTF-16LE (with or without its mark) as the editor reads it, or UTF-8 (with or without its
// mark), as text editors write it, brought into UTF-16 first. Null with a message when the file
// cannot be read.
struct TextSkin {
    CVantelSkin* skin = nullptr; // the caller owns it
    bool fromUtf8 = false;
    bool holdsSections = false; // some section of a skin was found
};
TextSkin OpenSkinAsText(const std::string& hostPath, std::string* error);

// A decimal number within [low, high]; nullopt for anything else.
std::optional<std::int64_t> ParseNumber(const std::string& text, std::int64_t low, std::int64_t high);

// Starts what the tools need of the platform: COM for the imaging factory, Qt's offscreen
// platform for the font engine.
void StartPlatform();

} // namespace tools
