#include "platform/kernel/library.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "platform/kernel/files.h"
#include "support/test_support.h"

namespace fs = std::filesystem;
using testsupport::ScratchDir;

namespace {

const fs::path kVendor = VENDOR_LIBRARY_DIR;

class LibraryTest : public ::testing::Test {
protected:
    void TearDown() override { kernel::ClearModuleFileNameOverride(); }
    static void UseProgramFolder(const fs::path& folder)
    {
        kernel::SetModuleFileNameOverride(testsupport::ToDevicePath(folder / "garbwise"));
    }
};

TEST_F(LibraryTest, LoadsFromTheProgramFolder)
{
    UseProgramFolder(kVendor / "complete");
    HMODULE library = LoadLibraryW(u"iPAQUtil.dll");
    ASSERT_TRUE(library);
    // The device's names ignore case, and a name without extension means a .dll.
    HMODULE again = LoadLibraryW(u"ipaqutil.DLL");
    HMODULE bare = LoadLibraryW(u"iPAQUtil");
    EXPECT_EQ(again, library);
    EXPECT_EQ(bare, library);

    EXPECT_TRUE(GetProcAddressW(library, u"iPAQGetOnBatteryBrightnessLevel"));
    EXPECT_FALSE(GetProcAddressW(library, u"iPAQGetOnBatteryBrightnessLevelX"));
    EXPECT_EQ(GetLastError(), ERROR_PROC_NOT_FOUND);
    // A symbol of a library it depends on is not one of its exports.
    EXPECT_FALSE(GetProcAddressW(library, u"malloc"));
    EXPECT_FALSE(GetProcAddressW(library, reinterpret_cast<LPCWSTR>(static_cast<std::uintptr_t>(3))));
    int notALibrary = 0;
    EXPECT_FALSE(GetProcAddressW(reinterpret_cast<HMODULE>(&notALibrary), u"iPAQGetOnPowerBrightnessLevel"));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);

    EXPECT_TRUE(FreeLibrary(bare));
    EXPECT_TRUE(FreeLibrary(again));
    EXPECT_TRUE(FreeLibrary(library));
    EXPECT_FALSE(FreeLibrary(library));
    EXPECT_FALSE(FreeLibrary(nullptr));
}

TEST_F(LibraryTest, LoadsFromNowhereElse)
{
    ScratchDir empty;
    UseProgramFolder(empty.path());
    struct Case {
        const char16_t* name;
        DWORD error;
    } refused[] = {
        {u"iPAQUtil.dll", ERROR_MOD_NOT_FOUND}, // only in the current directory (below)
        {u"libm.so.6", ERROR_MOD_NOT_FOUND},    // a system library
        {u"..\\complete\\iPAQUtil.dll", ERROR_INVALID_NAME},
        {u"sub/iPAQUtil.dll", ERROR_INVALID_NAME},
        {u"\\tmp\\iPAQUtil.dll", ERROR_INVALID_NAME},
        {u"..", ERROR_INVALID_NAME},
        {u"", ERROR_INVALID_PARAMETER},
    };
    fs::path previous = fs::current_path();
    fs::current_path(kVendor / "complete");
    for (const Case& c : refused) {
        EXPECT_FALSE(LoadLibraryW(c.name)) << testsupport::U8(c.name);
        EXPECT_EQ(GetLastError(), c.error) << testsupport::U8(c.name);
    }
    fs::current_path(previous);
    EXPECT_FALSE(LoadLibraryW(nullptr));

    // A folder or a file that is no library, under the right name.
    fs::create_directory(empty / "Folder.so");
    std::ofstream(empty / "Text.so") << "not a library\n";
    EXPECT_FALSE(LoadLibraryW(u"Folder.dll"));
    EXPECT_FALSE(LoadLibraryW(u"Text.dll"));
    EXPECT_EQ(GetLastError(), ERROR_MOD_NOT_FOUND);
}

} // namespace
