// The registry file reader: any bytes give a tree, never a crash, and the tree keeps its own
// promises (keys filed under their folded path, every parent present, lookups that find what
// they list).
#include <cstddef>
#include <cstdint>

#include "fuzz_support.h"
#include "platform/kernel/registry.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const kernel::RegistryTree tree = kernel::ParseRegistryText(data, size);
    for (const auto& [folded, key] : tree.keys) {
        if (folded != kernel::FoldRegistryPath(key.path))
            fuzzsupport::Fail("a key is filed under another name than its folded path");
        if (tree.Find(key.path) != &key)
            fuzzsupport::Fail("a listed key is not found by its own path");
        const std::size_t slash = key.path.rfind(u'\\');
        if (slash != std::u16string::npos && slash > 0 && !tree.Find(key.path.substr(0, slash)))
            fuzzsupport::Fail("a key's parent is missing");
        for (const kernel::RegistryValue& value : key.values) {
            const kernel::RegistryValue* found = key.Find(value.name);
            if (!found)
                fuzzsupport::Fail("a listed value is not found by its own name");
        }
    }
    return 0;
}
