// The editor's one text file format: UTF-16 little-endian INI files of bracketed section
// headers and name=value lines, read whole into a tree of IniNode and written back from one.
#pragma once

#include <cstddef>
#include <new>
#include <string>

#include "platform/wintypes.h"

struct PtrArray;

// One node of a parsed file: the root "Root", a section, or an entry. The root holds sections,
// a section holds entries, both in file order; names and keys may repeat.
class IniNode {
public:
    // A container (root or section) when container is set, with a children array of capacity
    // 10; otherwise an entry without value.
    IniNode(const WCHAR* name, bool container);
    // An entry: name and value are copied; no children.
    IniNode(const WCHAR* name, const WCHAR* value);
    // Frees the name, the value and all children, recursively.
    ~IniNode();
    IniNode(const IniNode&) = delete;
    IniNode& operator=(const IniNode&) = delete;

    // Text must not be null; an empty text stays an empty text.
    void SetName(const WCHAR* text);
    void SetValue(const WCHAR* text);
    const WCHAR* GetName() const { return name; }
    const WCHAR* GetValue() const { return value; }

    // Letter case is ignored in every comparison below.
    bool NameIs(const WCHAR* text) const;
    int ChildCount() const;
    // Callers keep index < ChildCount().
    IniNode* ChildAt(int index) const;
    // Value of the first entry child with that key; null when there is none.
    const WCHAR* FindValue(const WCHAR* key) const;
    // First section child of that name; null when there is none.
    IniNode* FindSection(const WCHAR* name) const;
    // Takes ownership of the node; a null node is ignored. A node that cannot be stored (storage
    // exhausted) is destroyed, so nothing leaks.
    void AddChild(IniNode* node);

    // The same lookups on a node that may be null, as FindSection answers for a missing
    // section: a null node finds nothing and has no children.
    static const WCHAR* FindValue(const IniNode* node, const WCHAR* key);
    static IniNode* FindSection(const IniNode* node, const WCHAR* name);
    static int ChildCount(const IniNode* node);

    // An entry made in one block with copies of its two texts, as the reader makes every entry:
    // one allocation instead of three. Owned and deleted like any other node; SetName and
    // SetValue work as usual. Null on exhaustion.
    static IniNode* NewEntry(const WCHAR* name, std::size_t nameLength, const WCHAR* value, std::size_t valueLength);
    // Every node, whether from NewEntry or from new, is obtained and given back through the
    // global functions; delete needs no size, as a block from NewEntry is larger than a node.
    static void* operator new(std::size_t size) { return ::operator new(size); }
    static void* operator new(std::size_t size, const std::nothrow_t& tag) noexcept
    {
        return ::operator new(size, tag);
    }
    static void operator delete(void* node) noexcept { ::operator delete(node); }
    static void operator delete(void* node, const std::nothrow_t&) noexcept { ::operator delete(node); }

    BYTE container = 0;           // 1 for the root and for sections, 0 for entries
    WCHAR* name = nullptr;        // owned; FreeText
    WCHAR* value = nullptr;       // owned; null for containers
    PtrArray* children = nullptr; // owned; present only for containers

private:
    static constexpr BYTE kNameInBlock = 1;
    static constexpr BYTE kValueInBlock = 2;
    BYTE inBlock = 0; // the texts that NewEntry placed in the node's own block, freed with it
};

// Parses the file into a tree that the caller owns (delete it). A file that cannot be opened or
// read (a folder, a FIFO or a device among them: the read never blocks) throws the wide text
// "Invalid file: <path>" (a static buffer of 200 units, caught as
// `catch (const WCHAR* message)`; the catcher frees nothing).
// A file larger than kIniFileLimit bytes is refused before it is read: it throws the wide text
// "File too large (over 16 MB, a skin is a few kilobytes): <path>", caught the same way.
IniNode* ReadIniFile(const WCHAR* path);
inline constexpr DWORD kIniFileLimit = DWORD{16} << 20;
// Throws the reader's message for a file that cannot be opened; for callers that refuse a path
// before opening it (one that does not fit their 260-unit buffer).
[[noreturn]] void ThrowInvalidFile(const WCHAR* path);

// Writes the tree as a fresh file: FF FE, then each section of the root with its entries, every
// line ended by CR LF, through the file layer's atomic replace (kernel::ReplaceFileContent): a
// failure at any point leaves the old file as it was; links are written through, a read-only or
// special target is refused. Answers 1 when the new file is in place, 0 otherwise, with the
// reason in GetLastError.
int WriteIniFile(IniNode* root, const WCHAR* path);
// Writes "[name]" and the section's entries "key=value" to an open file. Answers 1 when every
// line was written whole, 0 otherwise.
int WriteIniSection(HANDLE file, IniNode* section);

// The units WriteIniFile writes for the tree (the byte-order mark first), and the tree the
// reader makes of such units: for whole-document snapshots kept in memory.
std::u16string IniText(IniNode* root);
IniNode* ParseIniText(const WCHAR* units, std::size_t count);
