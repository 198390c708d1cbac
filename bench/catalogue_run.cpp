// A whole process that builds the skin catalogue of one folder, as the editor does for its
// "Open" menu, and prints how many skins it found: timed with hyperfine beside find(1) over the
// same folder (bench/README.md).
#include <cstdio>
#include <filesystem>

#include "core/ptr_array.h"
#include "platform/kernel/files.h"
#include "platform/user/menu.h"
#include "skin/catalogue.h"

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: catalogue_run FOLDER\n");
        return 2;
    }
    const std::u16string folder = kernel::DevicePath(std::filesystem::absolute(argv[1]).string());
    HMENU menu = CreatePopupMenu();
    PtrArray* catalogue = NewPtrArray(10);
    BuildSkinMenu(menu, folder.c_str(), catalogue);
    std::printf("%d\n", catalogue->count);
    DestroyMenu(menu);
    DestroyEntryArray(catalogue);
    delete catalogue;
    return 0;
}
