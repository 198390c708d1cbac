// The device explorer over scratch folders: the rows it lists and their order, taps on folders
// and "..", OK on each kind of row, the path limit, and the rows it draws.
#include <QAbstractScrollArea>
#include <filesystem>
#include <fstream>
#include <memory>
#include <vector>

#include "platform/crt/wide.h"
#include "platform/user/common_controls.h"
#include "support/test_support.h"
#include "ui/device_explorer.h"
#include "ui/dialog_fixture.h"

namespace {

namespace fs = std::filesystem;
using testsupport::U16;

constexpr int kList = 1000;

void Touch(const fs::path& path) { std::ofstream(path) << "x"; }

HWND ListOf(HWND dialog) { return GetDlgItem(dialog, kList); }

ExplorerEntry* EntryAt(HWND dialog, int row)
{
    LVITEMW item{};
    item.mask = LVIF_PARAM;
    item.iItem = row;
    if (!SendMessageW(ListOf(dialog), LVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&item)))
        return nullptr;
    return reinterpret_cast<ExplorerEntry*>(item.lParam);
}

// The rows' display names, top to bottom.
std::vector<std::u16string> Rows(HWND dialog)
{
    std::vector<std::u16string> rows;
    const auto count = static_cast<int>(SendMessageW(ListOf(dialog), LVM_GETITEMCOUNT, 0, 0));
    for (int i = 0; i < count; ++i) {
        ExplorerEntry* entry = EntryAt(dialog, i);
        rows.push_back(entry && entry->displayName ? entry->displayName : u"?");
    }
    return rows;
}

int RowOf(HWND dialog, const std::u16string& name)
{
    const std::vector<std::u16string> rows = Rows(dialog);
    for (std::size_t i = 0; i < rows.size(); ++i)
        if (rows[i] == name)
            return static_cast<int>(i);
    return -1;
}

QWidget* Viewport(HWND dialog)
{
    return static_cast<QAbstractScrollArea*>(uitest::WidgetOf(dialog, kList))->viewport();
}

// A tap on the row with that display name.
void TapRow(HWND dialog, const std::u16string& name)
{
    const int row = RowOf(dialog, name);
    ASSERT_GE(row, 0) << testsupport::U8(name);
    SendMessageW(ListOf(dialog), LVM_ENSUREVISIBLE, static_cast<WPARAM>(row), FALSE);
    RECT r{LVIR_BOUNDS, 0, 0, 0};
    ASSERT_TRUE(
        SendMessageW(ListOf(dialog), LVM_GETSUBITEMRECT, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(&r)));
    const QPoint at((r.left + r.right) / 2, (r.top + r.bottom) / 2);
    QTest::mousePress(Viewport(dialog), Qt::LeftButton, Qt::NoModifier, at);
    QTest::mouseRelease(Viewport(dialog), Qt::LeftButton, Qt::NoModifier, at);
}

// Moves the selection with the arrow keys, which select without tapping.
void KeyTo(HWND dialog, const std::u16string& name)
{
    const int row = RowOf(dialog, name);
    ASSERT_GE(row, 0) << testsupport::U8(name);
    QWidget* list = uitest::WidgetOf(dialog, kList);
    list->setFocus();
    QTest::keyClick(list, Qt::Key_Home);
    for (int i = 0; i < row; ++i)
        QTest::keyClick(list, Qt::Key_Down);
    ASSERT_EQ(SendMessageW(ListOf(dialog), LVM_GETSELECTIONMARK, 0, 0), row);
}

class DeviceExplorer : public uitest::DialogTest {
protected:
    void SetUp() override
    {
        uitest::DialogTest::SetUp();
        fs::create_directory(scratch / "icons");
        fs::create_directory(scratch / "Sub");
        Touch(scratch / "b.png");
        Touch(scratch / "A.gif");
        Touch(scratch / ".hidden.png");
        Touch(scratch / "icons" / "inside.png");
        explorerObject =
            std::make_unique<CDeviceExplorer>(factory, resources::kExplorerDialog, resources::kOkCancelBar);
    }
    // Runs the picker from the folder; body runs inside its modal loop and must end it.
    bool Run(const std::u16string& start, std::function<void(HWND)> body)
    {
        StringCchCopyW(explorer().currentFolder, CDeviceExplorer::kPathSize, start.c_str());
        guitest::Later([&] { body(explorer().GetWindow()); });
        return explorer().DoModal(nullptr);
    }
    std::u16string Folder() const { return explorer().currentFolder; }
    // The scratch folder without its trailing backslash.
    std::u16string ScratchFolder() const
    {
        std::u16string path = scratch.DevicePath();
        path.pop_back();
        return path;
    }

    testsupport::ScratchDir scratch;
    std::unique_ptr<CDeviceExplorer> explorerObject;
    CDeviceExplorer& explorer() const { return *explorerObject; }
};

TEST_F(DeviceExplorer, ListsTheParentFoldersAndFilesByDisplayNameLeavingHiddenOnesOut)
{
    Run(scratch.DevicePath(), [this](HWND dialog) {
        // The start folder's trailing backslash is dropped, and the path field shows the folder.
        EXPECT_EQ(Folder(), ScratchFolder());
        EXPECT_EQ(uitest::TextOf(dialog, 1001), ScratchFolder());
        WCHAR title[32] = {0};
        GetWindowTextW(dialog, title, 32);
        EXPECT_EQ(std::u16string(title), u"Browse");
        EXPECT_EQ(Rows(dialog), (std::vector<std::u16string>{u"..", u"icons", u"Sub", u"A.gif", u"b.png"}));
        EXPECT_EQ(EntryAt(dialog, 0)->kind, ENTRY_PARENT);
        EXPECT_EQ(EntryAt(dialog, 1)->kind, ENTRY_FOLDER);
        EXPECT_EQ(EntryAt(dialog, 3)->kind, ENTRY_FILE);
        uitest::Command(dialog, IDCANCEL);
    });
}

TEST_F(DeviceExplorer, TapsWalkIntoFoldersAndBackUp)
{
    Run(ScratchFolder(), [this](HWND dialog) {
        TapRow(dialog, u"icons");
        EXPECT_EQ(Folder(), ScratchFolder() + u"\\icons");
        EXPECT_EQ(Rows(dialog), (std::vector<std::u16string>{u"..", u"inside.png"}));
        EXPECT_EQ(uitest::TextOf(dialog, 1001), Folder());
        TapRow(dialog, u"..");
        EXPECT_EQ(Folder(), ScratchFolder());
        EXPECT_EQ(RowOf(dialog, u"b.png"), 4);
        // A tap on a file only selects it.
        TapRow(dialog, u"b.png");
        EXPECT_EQ(Folder(), ScratchFolder());
        EXPECT_EQ(SendMessageW(ListOf(dialog), LVM_GETSELECTIONMARK, 0, 0), 4);
        uitest::Command(dialog, IDCANCEL);
    });
}

TEST_F(DeviceExplorer, OkTakesOnlyAFileAndReturnsItsBareName)
{
    bool stayedOpen = false;
    EXPECT_TRUE(Run(ScratchFolder(), [&](HWND dialog) {
        uitest::Command(dialog, IDOK); // nothing selected
        KeyTo(dialog, u"Sub");
        uitest::Command(dialog, IDOK);
        KeyTo(dialog, u"..");
        uitest::Command(dialog, IDOK);
        stayedOpen = IsWindow(dialog) && Folder() == ScratchFolder();
        TapRow(dialog, u"A.gif");
        uitest::Command(dialog, IDOK);
    }));
    EXPECT_TRUE(stayedOpen);
    EXPECT_EQ(std::u16string(explorer().chosenFile), u"A.gif");
    EXPECT_EQ(std::u16string(explorer().chosenDisplayName), u"A.gif");
    EXPECT_EQ(Folder(), ScratchFolder());
}

TEST_F(DeviceExplorer, EnterOpensAFolderAndConfirmsAFile)
{
    EXPECT_TRUE(Run(ScratchFolder(), [&](HWND dialog) {
        KeyTo(dialog, u"icons");
        QTest::keyClick(uitest::WidgetOf(dialog, kList), Qt::Key_Return);
        EXPECT_EQ(Folder(), ScratchFolder() + u"\\icons");
        KeyTo(dialog, u"inside.png");
        QTest::keyClick(uitest::WidgetOf(dialog, kList), Qt::Key_Return);
    }));
    EXPECT_EQ(std::u16string(explorer().chosenFile), u"inside.png");
}

TEST_F(DeviceExplorer, TheParentOfAFolderUnderTheRootIsTheRoot)
{
    // The first folder of the scratch path lies directly under the root.
    const std::u16string scratchPath = ScratchFolder();
    const std::u16string top = scratchPath.substr(0, scratchPath.find(u'\\', 1));
    const std::u16string topName = top.substr(1);
    Run(top, [&](HWND dialog) {
        EXPECT_EQ(Rows(dialog).front(), u"..");
        TapRow(dialog, u"..");
        EXPECT_EQ(Folder(), u"");
        EXPECT_EQ(uitest::TextOf(dialog, 1001), u"");
        EXPECT_EQ(RowOf(dialog, u".."), -1);
        EXPECT_GE(RowOf(dialog, topName), 0);
        // From the root a folder is entered with one backslash.
        TapRow(dialog, topName);
        EXPECT_EQ(Folder(), top);
        uitest::Command(dialog, IDCANCEL);
    });
}

TEST_F(DeviceExplorer, AFolderWhosePathWouldPass259CharactersIsNotEntered)
{
    // Sized so that the first folder's path is 240 characters long.
    const std::size_t base = ScratchFolder().size() + 1;
    ASSERT_LT(base, 200u);
    const std::string deep(240 - base, 'd');
    fs::create_directory(scratch / deep);
    fs::create_directory(scratch / deep / std::string(19, 'x')); // 240 + 1 + 19 = 260: too long
    fs::create_directory(scratch / deep / std::string(18, 'y')); // 259: fits
    Run(ScratchFolder() + u"\\" + U16(deep), [&](HWND dialog) {
        EXPECT_EQ(Folder().size(), 240u);
        TapRow(dialog, U16(std::string(19, 'x')));
        EXPECT_EQ(Folder().size(), 240u);
        EXPECT_EQ(Rows(dialog).size(), 3u); // .., and both folders: nothing changed
        TapRow(dialog, U16(std::string(18, 'y')));
        EXPECT_EQ(Folder().size(), 259u);
        EXPECT_EQ(Rows(dialog), (std::vector<std::u16string>{u".."}));
        uitest::Command(dialog, IDCANCEL);
    });
}

TEST_F(DeviceExplorer, AMissingFolderShowsOnlyTheParent)
{
    Run(ScratchFolder() + u"\\gone", [&](HWND dialog) {
        EXPECT_EQ(Rows(dialog), (std::vector<std::u16string>{u".."}));
        TapRow(dialog, u"..");
        EXPECT_EQ(Folder(), ScratchFolder());
        uitest::Command(dialog, IDCANCEL);
    });
}

TEST_F(DeviceExplorer, RowsAreDrawnWithIconsTextAndTheSelection)
{
    guitest::ShowScreen();
    Run(ScratchFolder(), [&](HWND dialog) {
        HWND list = ListOf(dialog);
        KeyTo(dialog, u"A.gif");
        SetFocus(list);
        const QImage picture = Viewport(dialog)->grab().toImage();
        RECT selected{LVIR_BOUNDS, 0, 0, 0};
        RECT plain{LVIR_BOUNDS, 0, 0, 0};
        SendMessageW(list, LVM_GETSUBITEMRECT, 3, reinterpret_cast<LPARAM>(&selected));
        SendMessageW(list, LVM_GETSUBITEMRECT, 4, reinterpret_cast<LPARAM>(&plain));
        // Rows are as tall as the small icon or the text, with a pixel above and below.
        EXPECT_GE(selected.bottom - selected.top, GetSystemMetrics(SM_CYSMICON) + 2);
        const QRgb highlight = qRgb(0, 0, 128);
        EXPECT_EQ(picture.pixel(selected.right - 2, selected.top + 1), highlight);
        EXPECT_NE(picture.pixel(plain.right - 2, plain.top + 1), highlight);
        // Icons were fetched for the rows drawn, and the text was drawn after them.
        EXPECT_NE(EntryAt(dialog, 3)->icon, nullptr);
        bool text = false;
        const int x0 = GetSystemMetrics(SM_CXSMICON) + 4;
        for (int y = plain.top; y < plain.bottom; ++y)
            for (int x = x0; x < x0 + 40; ++x)
                text = text || qGray(picture.pixel(x, y)) < 128;
        EXPECT_TRUE(text);
        uitest::Command(dialog, IDCANCEL);
    });
}

TEST(ExplorerEntries, CompareByKindThenDisplayNameIgnoringCase)
{
    ExplorerEntry parent(u"..", u"..", ENTRY_PARENT);
    ExplorerEntry folderB(u"b", u"b", ENTRY_FOLDER);
    ExplorerEntry folderA(u"A", u"A", ENTRY_FOLDER);
    ExplorerEntry fileA(u"a.png", u"a.png", ENTRY_FILE);
    ExplorerEntry unnamed(u"x", nullptr, ENTRY_FILE);
    EXPECT_LT(CompareEntries(&parent, &folderA), 0);
    EXPECT_GT(CompareEntries(&fileA, &parent), 0);
    EXPECT_LT(CompareEntries(&folderB, &fileA), 0);
    EXPECT_GT(CompareEntries(&fileA, &folderB), 0);
    EXPECT_LT(CompareEntries(&folderA, &folderB), 0);
    EXPECT_EQ(CompareEntries(&folderA, &folderA), 0);
    EXPECT_LT(CompareEntries(&unnamed, &fileA), 0); // no display name counts as empty
    EXPECT_EQ(fileA.name[0], u'a');
    ExplorerEntry empty(u"", u"", ENTRY_FILE);
    EXPECT_EQ(empty.name, nullptr);
}

} // namespace
