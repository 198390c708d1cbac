// The INI reader: any bytes read as a file give a tree of the documented shape, never a crash
// or a throw, and writing that tree and reading it back gives the same tree.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "core/ini.h"
#include "fuzz_support.h"

namespace {

bool HasUnit(const WCHAR* text, std::u16string_view units)
{
    for (; *text; ++text)
        if (units.find(*text) != std::u16string_view::npos)
            return true;
    return false;
}

// The reader's grammar allows no other shape: sections under the root, non-empty entries under
// sections, and none of the units that end a name or start a new line in the texts. Texts end
// at their first zero unit, so with zero units in the file a key or value may read as empty.
void CheckShape(const IniNode* root, bool zeroUnits)
{
    if (!root || !root->container || !root->NameIs(u"Root"))
        fuzzsupport::Fail("the root is not a container named Root");
    for (int s = 0; s < root->ChildCount(); ++s) {
        const IniNode* section = root->ChildAt(s);
        if (!section || !section->container || !section->name || section->value)
            fuzzsupport::Fail("a child of the root is not a section");
        if (HasUnit(section->name, u"]"))
            fuzzsupport::Fail("a section name holds ]");
        for (int e = 0; e < section->ChildCount(); ++e) {
            const IniNode* entry = section->ChildAt(e);
            if (!entry || entry->container || entry->ChildCount() != 0)
                fuzzsupport::Fail("a child of a section is not an entry");
            if (!entry->name || !entry->value)
                fuzzsupport::Fail("an entry has no key or no value");
            if (!zeroUnits && (!entry->name[0] || !entry->value[0]))
                fuzzsupport::Fail("an entry has an empty key or value");
            if (HasUnit(entry->name, u" [\r\n"))
                fuzzsupport::Fail("a key holds a space, [ or a line break");
            if (HasUnit(entry->value, u"=[\r\n"))
                fuzzsupport::Fail("a value holds =, [ or a line break");
        }
    }
}

bool SameTree(const IniNode* a, const IniNode* b)
{
    if (a->ChildCount() != b->ChildCount())
        return false;
    for (int s = 0; s < a->ChildCount(); ++s) {
        const IniNode* x = a->ChildAt(s);
        const IniNode* y = b->ChildAt(s);
        if (std::u16string_view(x->name) != std::u16string_view(y->name) || x->ChildCount() != y->ChildCount())
            return false;
        for (int e = 0; e < x->ChildCount(); ++e) {
            const IniNode* p = x->ChildAt(e);
            const IniNode* q = y->ChildAt(e);
            if (std::u16string_view(p->name) != std::u16string_view(q->name) ||
                std::u16string_view(p->value) != std::u16string_view(q->value))
                return false;
        }
    }
    return true;
}

IniNode* Read(const std::u16string& path)
{
    try {
        return ReadIniFile(reinterpret_cast<const WCHAR*>(path.c_str()));
    } catch (const WCHAR*) {
        fuzzsupport::Fail("an existing file threw Invalid file");
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    bool zeroUnits = false;
    for (std::size_t i = 0; i + 1 < size; i += 2)
        zeroUnits |= data[i] == 0 && data[i + 1] == 0;

    const std::u16string path = fuzzsupport::WriteInput("in.ini", data, size);
    IniNode* tree = Read(path);
    CheckShape(tree, zeroUnits);

    // A zero unit cuts a name or value short, so the written file differs; the round trip holds
    // for every other input.
    if (!zeroUnits) {
        const std::u16string out = fuzzsupport::ScratchDevicePath("out.ini");
        if (WriteIniFile(tree, reinterpret_cast<const WCHAR*>(out.c_str())) != 1)
            fuzzsupport::Fail("a tree that was read could not be written");
        IniNode* again = Read(out);
        if (!SameTree(tree, again))
            fuzzsupport::Fail("writing a tree and reading it back changed it");
        delete again;
    }
    delete tree;
    return 0;
}
