// Drafts of unsaved changes: the document's text, kept beside nothing the user sees, so that a
// crash, a kill or a power cut loses at most the last second of work. One file per skin path
// under $XDG_STATE_HOME/garbwise/drafts/, written atomically.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace drafts {

struct Draft {
    std::string file;        // the draft's host path
    std::u16string skinPath; // the skin's device path
    std::u16string text;     // the document's text, as SkinText gives it
    long long modified = 0;  // the draft's time, nanoseconds since the epoch
    bool skinGone = false;   // the skin's file no longer exists
};

// $XDG_STATE_HOME/garbwise/drafts (a relative XDG_STATE_HOME is ignored), else
// ~/.local/state/garbwise/drafts.
std::string Folder();
// The draft file of a skin path.
std::string FileFor(const std::u16string& skinPath);

// Writes the draft of a skin; false when it could not be written (the old draft stays).
bool Write(const std::u16string& skinPath, const std::u16string& text);
void Remove(const std::u16string& skinPath);
// The draft in a file; none when it is not one.
std::optional<Draft> Read(const std::string& file);
// The drafts newer than their skins (or whose skins are gone), newest first.
std::vector<Draft> Pending();

// What a restart in the other screen profile carries over: the open skin, its item and part,
// and its text while it has unsaved changes. Kept in one file beside the drafts until read.
struct CarryOver {
    std::u16string skinPath;
    int item = 0;
    int part = 0;
    bool modified = false;
    std::u16string text; // with modified
};
// Writes it and answers the file's host path ("" when it could not be written).
std::string WriteCarryOver(const CarryOver& carry);
// Reads and removes the file; none when it holds no carry-over.
std::optional<CarryOver> TakeCarryOver(const std::string& file);

} // namespace drafts
