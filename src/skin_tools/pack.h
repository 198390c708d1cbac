// Skin packs: skins and the pictures they name in one .zip file (libzip), both ways. A pack from
// outside is read whole and checked before anything of it is written: entry names that would
// leave the folder it unpacks into, links, too many entries or too many bytes refuse the pack.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class CVantelSkin;

namespace tools {

inline constexpr std::size_t kMaxPackEntries = 1000;
inline constexpr std::uint64_t kMaxPackBytes = 64ull * 1024 * 1024; // unpacked, all entries together

struct PackEntry {
    std::string name; // relative, "/" between folders
    std::vector<std::uint8_t> bytes;
};

// True for a name the catalogue takes for a skin (it holds ".skin.ini").
bool IsSkinName(const std::string& name);

// The entries of a pack of one skin: its file and every picture its items name that lies in its
// folder or below, named relative to that folder. A picture that is missing or lies outside is
// left out with a line in *warnings. Empty with *error when the skin cannot be read.
std::vector<PackEntry> SkinPackEntries(const std::string& skinHostPath, std::vector<std::string>* warnings,
                                       std::string* error);
// The same for a skin document as the editor holds it: its entry holds the bytes a save of it
// writes, named as the file at skinHostPath, whose folder holds its pictures.
std::vector<PackEntry> DocumentPackEntries(CVantelSkin* document, const std::string& skinHostPath,
                                           std::vector<std::string>* warnings, std::string* error);
// The same for every skin under a folder (subfolders included), named relative to the folder.
std::vector<PackEntry> FolderPackEntries(const std::string& folder, std::vector<std::string>* warnings,
                                         std::string* error);

// Writes the entries as a .zip, replacing the file only once it is complete. "" or the reason.
std::string WritePack(const std::string& zipHostPath, const std::vector<PackEntry>& entries);

// A pack read whole and checked; error names the reason it was refused (entries then empty).
struct PackContents {
    std::vector<PackEntry> entries; // files only, in the archive's order
    std::string error;
};
PackContents ReadPack(const std::string& zipHostPath);

// Writes the entries under folder, making subfolders. A file that exists with other bytes is
// replaced only when replace(hostPath) says so; one with the same bytes is left as it is. Answers
// "" or the reason of the first failure; *written lists the host paths written or already equal.
std::string UnpackPack(const PackContents& pack, const std::string& folder,
                       const std::function<bool(const std::string& hostPath)>& replace,
                       std::vector<std::string>* written);

} // namespace tools
