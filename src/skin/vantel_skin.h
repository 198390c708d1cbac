// The skin document: the in-memory form of one <name>.skin.ini file, with its general texts, its
// margin, the two shared colours and one ItemStyle for each of the six item kinds.
#pragma once

#include <string>

#include "platform/wintypes.h"

class IniNode;
class ItemStyle;

class CVantelSkin {
public:
    CVantelSkin();
    virtual ~CVantelSkin();
    CVantelSkin(const CVantelSkin&) = delete;
    CVantelSkin& operator=(const CVantelSkin&) = delete;

    // Slots the plug-in's document carries and the editor never calls.
    virtual int Reserved1(int value);
    virtual int Reserved2();
    virtual int Reserved3();
    virtual int Reserved4();
    virtual const WCHAR* Reserved5();

    // Each setter releases the style it held and takes ownership of the new one.
    virtual void SetBatteryStyle(ItemStyle* style);
    virtual ItemStyle* GetBatteryStyle();
    virtual void SetMemoryStyle(ItemStyle* style);
    virtual ItemStyle* GetMemoryStyle();
    virtual void SetStoreStyle(ItemStyle* style);
    virtual ItemStyle* GetStoreStyle();
    virtual void SetStorageStyle(ItemStyle* style);
    virtual ItemStyle* GetStorageStyle();
    virtual void SetCardStyle(ItemStyle* style);
    virtual ItemStyle* GetCardStyle();
    virtual void SetBrightnessStyle(ItemStyle* style);
    virtual ItemStyle* GetBrightnessStyle();

    // The "general" texts; an empty text is kept as absent.
    void SetSkinName(const WCHAR* text);
    const WCHAR* GetSkinName() const { return skinName; }
    void SetVendor(const WCHAR* text);
    const WCHAR* GetVendor() const { return vendor; }
    void SetVendorUrl(const WCHAR* text);
    const WCHAR* GetVendorUrl() const { return vendorUrl; }

    RECT margin{0, 0, 0, 0};        // kept and written back; not used by the editor
    COLORREF sharedStatusColor = 0; // value text colour of the indicator items without their own
    COLORREF sharedLabelColor = 0;  // label colour of the indicator items without their own

private:
    WCHAR* skinName = nullptr;
    WCHAR* vendor = nullptr;
    WCHAR* vendorUrl = nullptr;
    ItemStyle* batteryStyle = nullptr;
    ItemStyle* memoryStyle = nullptr;
    ItemStyle* storeStyle = nullptr;
    ItemStyle* storageStyle = nullptr;
    ItemStyle* cardStyle = nullptr;
    ItemStyle* brightnessStyle = nullptr;
};

// Reads a skin file into a new document, through the skin reader (skin/skin_file.h): UTF-16LE or
// UTF-8, each with or without its mark. A file that cannot be opened, or a path that does not
// fit the 260-unit path buffers, throws the wide text "Invalid file: %s"; a file too large, or
// one whose bytes are neither encoding, throws its own message (path and byte offset). Sections,
// styles and palettes that the file lacks are completed with defaults, so every style and
// palette exists.
CVantelSkin* LoadSkin(const WCHAR* path);
// True when the file holds at least one section of a skin (the general, the shared or an item
// section); false for a file of another kind, one of bad bytes, or one that cannot be read. Such
// a file still opens through LoadSkin (the bad bytes aside), as a skin of defaults.
bool HoldsSkinSections(const WCHAR* path);
// The document of a parsed file, icons found in folder (ending in a backslash).
CVantelSkin* BuildSkinFromTree(IniNode* root, const WCHAR* folder);
// Writes the document as a fresh file; answers 1 when the file was written, 0 when not (the old
// file then stays as it was).
int SaveSkin(const WCHAR* path, CVantelSkin* skin);

// The units SaveSkin writes for the document, and a document built from such units as LoadSkin
// builds one from a file, with icons found in folder (ending in a backslash): whole-document
// snapshots for the editor's undo history. SkinFromText(SkinText(d)) writes the same units.
std::u16string SkinText(CVantelSkin* skin);
CVantelSkin* SkinFromText(const std::u16string& text, const WCHAR* folder);
