#include "app/res_factory.h"

#include <climits>
#include <new>
#include <string>

#include "app/module_folder.h"
#include "core/ini.h"
#include "core/text.h"
#include "platform/crt/wide.h"

CResFactory* CResFactory::instance = nullptr;

CResFactory* CResFactory::GetInstance()
{
    if (!instance)
        instance = new CResFactory;
    return instance;
}

CResFactory::~CResFactory()
{
    ReleaseTable();
    if (instance == this)
        instance = nullptr;
}

void CResFactory::ReleaseTable()
{
    if (table) {
        for (int i = 0; i < tableSize; ++i)
            FreeText(table[i]);
        delete[] table;
    }
    table = nullptr;
    tableSize = 0;
}

void CResFactory::LoadStrings(const WCHAR* fileName, int highestIndex, bool withConfig)
{
    if (!fileName)
        fileName = u"";
    StringCchCopyW(languageFile, sizeof languageFile / sizeof languageFile[0], fileName);

    ReleaseTable();
    int size = highestIndex < 0 ? 0 : highestIndex == INT_MAX ? INT_MAX : highestIndex + 1;
    if (size > 0) {
        table = new (std::nothrow) WCHAR*[size]();
        // Without storage the factory has no table: every lookup answers null.
        tableSize = table ? size : 0;
    }

    WCHAR path[MAX_PATH];
    if (!MakeModulePath(path, fileName)) {
        std::u16string whole = std::u16string(GetModuleFolder()) + fileName;
        ThrowInvalidFile(whole.c_str());
    }
    IniNode* root = ReadIniFile(path);
    FillFrom(IniNode::FindSection(root, u"common"));
    if (withConfig)
        FillFrom(IniNode::FindSection(root, u"config"));
    delete root;
}

void CResFactory::FillFrom(const IniNode* section)
{
    for (int i = 0; i < IniNode::ChildCount(section); ++i) {
        IniNode* entry = section->ChildAt(i);
        if (!entry || entry->container || !entry->name)
            continue;
        LONG k = wcstol(entry->name, nullptr, 10);
        if (k < 0 || k >= tableSize)
            continue;
        FreeText(table[k]);
        table[k] = DupText(entry->value);
    }
}

const WCHAR* CResFactory::GetString(int index) const
{
    if (!table || index < 0 || index >= tableSize)
        return nullptr;
    return table[index] ? table[index] : u"";
}
