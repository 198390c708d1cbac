// The one object through which every dialog reaches the program's instance handle and the
// numbered texts of the language file.
#pragma once

#include "platform/wintypes.h"

class IniNode;

class CResFactory {
public:
    // Made on the first call, the same object afterwards.
    static CResFactory* GetInstance();
    // Also clears the singleton reference, so the next GetInstance starts afresh.
    virtual ~CResFactory();
    CResFactory(const CResFactory&) = delete;
    CResFactory& operator=(const CResFactory&) = delete;

    // Replaces the table with highestIndex + 1 empty slots and fills them from the sections
    // "common" and, when withConfig is set, "config" (which wins) of the file of that name in
    // the module folder. Throws the INI reader's message when the file cannot be opened (or its
    // path does not fit 260 units); the table is then left with empty slots.
    void LoadStrings(const WCHAR* fileName, int highestIndex, bool withConfig);
    // Null without a table or for an index outside it; "" for an empty slot. Owned by the factory.
    const WCHAR* GetString(int index) const;

    HINSTANCE hInstance = nullptr; // set by WinMain; dialogs load their templates from it

private:
    CResFactory() = default;
    void ReleaseTable();
    void FillFrom(const IniNode* section);

    static CResFactory* instance;

    WCHAR languageFile[64] = {0}; // the name given to the last load, cut to 63 units
    WCHAR** table = nullptr;      // owned texts, one slot per index; null for an empty slot
    int tableSize = 0;
};
