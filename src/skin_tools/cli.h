// Command-line plumbing shared by the tools: host paths to device paths, why a file cannot be
// opened, and number options.
#pragma once

#include <getopt.h>

#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>

#include "platform/wintypes.h"

class CVantelSkin;

namespace tools {

// The device path (absolute, backslashes) of a host path given on the command line; nullopt
// with a message when the layer cannot reach it (a name holding a backslash).
std::optional<std::u16string> DevicePathOf(const std::string& hostPath, std::string* error);

// Why a file cannot be read, in the words of the host ("No such file or directory", "it is a
// folder"); "" when it can be opened for reading.
std::string OpenFailure(const std::string& hostPath);

// Opens a skin exactly as the editor does (the skin reader of skin/skin_file.h); null with a
// message ("PATH: REASON") when it cannot.
CVantelSkin* OpenSkin(const std::string& hostPath, std::string* error);

// True when the file holds at least one section that the editor reads (general, indicators or
// an item section): a file in another encoding, or not a skin at all, holds none.
bool HoldsSkinSections(const std::string& hostPath);

// A skin opened as OpenSkin opens it, with what the tools that bring skins into the device's
// form need to know: whether it was UTF-8 text, and whether it held any section of a skin.
struct TextSkin {
    CVantelSkin* skin = nullptr; // the caller owns it
    bool fromUtf8 = false;
    bool holdsSections = false; // some section of a skin was found
};
TextSkin OpenSkinAsText(const std::string& hostPath, std::string* error);

// A decimal number within [low, high]; nullopt for anything else.
std::optional<std::int64_t> ParseNumber(const std::string& text, std::int64_t low, std::int64_t high);

// The message of a command-line error that getopt_long has just answered ('?' or ':', with
// opterr 0), in GNU words without the program name: "unrecognized option '--x'", "option
// '--item' requires an argument", "option '--sheet' doesn't allow an argument", "option '--b'
// is ambiguous", "invalid option -- 'x'".
std::string OptionError(const option* options, int result, int argc, char** argv);

// The first line of --version: "garbwise-render (Vantel Garbwise) 0.1.0".
void PrintVersion(const char* program);

// A text for a terminal or a log: control characters and bytes that are not UTF-8 are written as
// \xHH, so a name from a file or the command line cannot move the cursor or break a line.
std::string Printable(std::string_view text);

// A JSON string literal, quotes included; bytes that are not UTF-8 become U+FFFD.
std::string JsonString(std::string_view text);

// Writes bytes to standard output, for a picture or a skin written to "-".
bool WriteStandardOutput(const void* data, std::size_t size);

// Flushes and closes standard output before the program exits. When anything written to it was
// lost (a full disk, a closed pipe), reports "PROGRAM: write error: REASON" and answers
// failureStatus; otherwise status.
int FinishStandardOutput(const char* program, int status, int failureStatus);

// Starts what the tools need of the platform: COM for the imaging factory, Qt's offscreen
// platform for the font engine.
void StartPlatform();

} // namespace tools
