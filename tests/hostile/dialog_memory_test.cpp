// The heap across dialogs opened and cancelled many times: the main window on the offscreen
// platform opens each secondary dialog from its command and cancels it, a thousand times, and
// the editor's heap must end where it started (within 1 %). A few rounds first let the caches
// that fill once (fonts, the icons of the explorer, Qt's own) settle.
#include <gtest/gtest.h>

#include <malloc.h>

#include <cstddef>
#include <cstdio>

#include "ui/main_window_fixture.h"

#if defined(__SANITIZE_ADDRESS__)
// The sanitizer's allocator keeps the heap itself; its count of the bytes in use.
extern "C" std::size_t __sanitizer_get_current_allocated_bytes();
#endif

namespace {

// The bytes the program holds from its heap now.
long long HeapInUse()
{
#if defined(__SANITIZE_ADDRESS__)
    return static_cast<long long>(__sanitizer_get_current_allocated_bytes());
#else
    // Free blocks in the fast lists count as in use until they are merged.
    malloc_trim(0);
    const struct mallinfo2 info = mallinfo2();
    return static_cast<long long>(info.uordblks + info.hblkhd);
#endif
}

long EnvNumber(const char* name, long fallback)
{
    const char* value = std::getenv(name);
    return value && *value ? std::strtol(value, nullptr, 10) : fallback;
}

struct DialogCase {
    const char* name;
    int part;     // the part selected before the command
    WORD command; // the main window's command that opens the dialog
};

void PrintTo(const DialogCase& c, std::ostream* out) { *out << c.name; }

// clang-format off
const DialogCase kDialogs[] = {
    {"Geometry",       1, 110},
    {"TuneZones",      1, 103},
    {"CustomizeColor", 2, 106},
    {"EditColors",     1, 112},
    {"DeviceExplorer", 0, 102},
};
// clang-format on

class DialogHeap : public MainWindow, public ::testing::WithParamInterface<DialogCase> {};

TEST_P(DialogHeap, OpenedAndCancelledAThousandTimesLeavesTheHeapFlat)
{
    const DialogCase& c = GetParam();
    const long cycles = EnvNumber("GARBWISE_DIALOG_CYCLES", 1000);
    long long start = 0;
    long long end = 0;
    long done = 0;
    int opened = 0;
    // What fills once fills slowly here: after 500 rounds the heap still gained some 20-30 KB over
    // the next thousand, less and less (7 KB over 200, 47 KB over 3,000), shared by every dialog
    // of the process; 1,500 rounds bring it under the 1 % a leak of each round would pass.
    constexpr long kSettle = 1500;
    CGarbwiseDialog dialog(factory, resources::kMainDialog, resources::kOkCancelBar);
    HWND window = nullptr;
    // Each round starts from the main window's event loop, as a user's tap does, so that what a
    // round destroys is gone before the next one (windows die when the outermost dispatch ends).
    std::function<void()> round = [&] {
        if (done == kSettle)
            start = HeapInUse();
        if (done == kSettle + cycles) {
            end = HeapInUse();
            EndDialog(window, IDCANCEL);
            return;
        }
        guitest::Later([&] {
            HWND shown = GetForegroundWindow();
            opened += shown != window;
            SendMessageW(shown, WM_COMMAND, MAKEWPARAM(IDCANCEL, 0), 0);
        });
        SendMessageW(window, WM_COMMAND, MAKEWPARAM(c.command, 0), 0);
        ++done;
        guitest::Later(round);
    };
    guitest::Later([&] {
        window = dialog.GetWindow();
        if (!Open(dialog, "skins\\aqua.skin.ini")) {
            ADD_FAILURE() << "aqua does not open";
            EndDialog(window, IDCANCEL);
            return;
        }
        dialog.SelectPart(c.part);
        guitest::Later(round);
    });
    dialog.DoModal(nullptr);
    std::printf("%s: heap %lld -> %lld bytes over %ld cycles (%+.1f bytes a cycle)\n", c.name, start, end, cycles,
                static_cast<double>(end - start) / static_cast<double>(cycles));
    EXPECT_EQ(opened, cycles + kSettle) << "the dialog did not open every time";
    EXPECT_LE(end - start, start / 100) << "the heap grew from " << start << " to " << end << " bytes";
}

INSTANTIATE_TEST_SUITE_P(Table, DialogHeap, ::testing::ValuesIn(kDialogs),
                         [](const ::testing::TestParamInfo<DialogCase>& info) { return info.param.name; });

} // namespace
