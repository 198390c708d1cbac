// What the main window keeps while the document changes: the undo history at its limit, the
// modified state after a save under another name, the selected part across undo, redo and
// reload, a part below the minimum size under the keys; and the catalogue's commands at its end.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include <QTest>

#include "items/vantel_item.h"
#include "skin/item_style.h"
#include "skin/vantel_skin.h"
#include "ui/main_window_fixture.h"

namespace {

class EditorState : public MainWindow {
protected:
    static void Command(HWND window, int id)
    {
        SendMessageW(window, WM_COMMAND, MAKEWPARAM(static_cast<WORD>(id), 0), 0);
    }
    static std::string Bytes(const fs::path& file)
    {
        std::ifstream in(file, std::ios::binary);
        std::ostringstream text;
        text << in.rdbuf();
        return text.str();
    }
    static void Key(HWND window, Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        QTest::keyClick(guitest::WidgetOf(window), key, modifiers);
    }
    static constexpr int kSave = 100;
    static constexpr int kSaveAs = 101;
    static constexpr int kBold = 107;
};

// 1,000 steps are kept; the oldest go as new ones come, and the mark of the saved step goes
// with them: undoing back to the saved step leaves the document unmodified while that step is
// held, and never once it has been dropped, even where an older step reads the same.
TEST_F(EditorState, KeepsAThousandStepsAndTheSavedMarkMovesWithTheDroppedOnes)
{
    Run([&](CGarbwiseDialog& dialog, HWND window) {
        ASSERT_TRUE(Open(dialog, "skins\\aqua.skin.ini"));
        dialog.SelectPart(2);
        Command(window, kBold);
        guitest::Later([] { AnswerBox(IDYES); });
        Command(window, kSave);
        ASSERT_FALSE(dialog.IsModified());
        // Bold on and off: every step differs from the one before it.
        for (int i = 0; i < 998; ++i)
            Command(window, kBold);
        ASSERT_EQ(dialog.HistorySize(), 1000);
        EXPECT_EQ(dialog.HistoryIndex(), 999);
        Command(window, kBold);
        ASSERT_EQ(dialog.HistorySize(), 1000) << "no more than 1,000 steps";
        while (dialog.Undo()) {}
        EXPECT_EQ(dialog.HistoryIndex(), 0);
        EXPECT_FALSE(dialog.IsModified()) << "the saved step, now the oldest, is unmodified";
        EXPECT_TRUE(dialog.Redo());
        EXPECT_TRUE(dialog.IsModified());

        // One more step drops the saved one: no step is the file any more.
        while (dialog.Redo()) {}
        Command(window, kBold);
        EXPECT_EQ(dialog.HistorySize(), 1000);
        while (dialog.Undo())
            ASSERT_TRUE(dialog.IsModified()) << "at step " << dialog.HistoryIndex();
        EXPECT_TRUE(dialog.IsModified());
    });
}

// "Save as" to another name writes a copy: the open document stays the open file's, unsaved,
// and its file keeps what it held. A space is a name's character; U+001F is not.
TEST_F(EditorState, SaveAsAnotherNameLeavesTheOpenDocumentUnsaved)
{
    Run([&](CGarbwiseDialog& dialog, HWND window) {
        ASSERT_TRUE(Open(dialog, "skins\\aqua.skin.ini"));
        const std::u16string opened = dialog.GetSkinPath();
        const std::string onDisk = Bytes(dir / "skins" / "aqua.skin.ini");
        dialog.SelectPart(2);
        Command(window, kBold);
        ASSERT_TRUE(dialog.IsModified());

        std::u16string warning;
        guitest::Later([&] {
            HWND edit = GetForegroundWindow();
            SetDlgItemTextW(edit, 1002, u"a\x1F");
            Command(edit, IDOK);
            guitest::Later([&] {
                warning = AnswerBox(IDOK);
                guitest::Later([&] {
                    HWND again = GetForegroundWindow();
                    SetDlgItemTextW(again, 1002, u"my copy");
                    Command(again, IDOK);
                    guitest::Later([] { AnswerBox(IDOK); });
                });
            });
        });
        Command(window, kSaveAs);
        EXPECT_NE(warning.find(u"cannot hold a control character"), std::u16string::npos) << U8(warning);
        ASSERT_TRUE(fs::exists(dir / "skins" / "my copy.skin.ini"));
        EXPECT_NE(Bytes(dir / "skins" / "my copy.skin.ini"), onDisk);
        EXPECT_EQ(std::u16string(dialog.GetSkinPath()), opened);
        EXPECT_TRUE(dialog.IsModified()) << "the open file does not hold the change";
        EXPECT_EQ(Bytes(dir / "skins" / "aqua.skin.ini"), onDisk);
    });
}

// The catalogue's commands run from 2000 to 2000 + count - 1: the last opens the last skin, one
// past it opens nothing and leaves the open skin as it is.
TEST_F(EditorState, ACatalogueCommandOnePastTheLastSkinOpensNothing)
{
    Run([&](CGarbwiseDialog& dialog, HWND window) {
        ASSERT_TRUE(Open(dialog, "skins\\aqua.skin.ini"));
        const std::u16string opened = dialog.GetSkinPath();
        PtrArray* catalogue = dialog.GetCatalogue();
        ASSERT_GE(catalogue->count, 2);
        const std::u16string last = static_cast<SkinEntry*>(catalogue->items[catalogue->count - 1])->path;
        ASSERT_NE(last, opened);
        Command(window, 2000 + catalogue->count);
        EXPECT_EQ(std::u16string(dialog.GetSkinPath()), opened);
        EXPECT_EQ(dialog.GetCatalogue()->count, catalogue->count);
        Command(window, 2000 + catalogue->count - 1);
        EXPECT_EQ(std::u16string(dialog.GetSkinPath()), last);
    });
}

// Every part, the icon (0) and the three texts, stays selected when undo, redo or a reload puts
// another copy of the document in place.
TEST_F(EditorState, TheSelectedPartStaysAcrossUndoRedoAndReload)
{
    Run([&](CGarbwiseDialog& dialog, HWND window) {
        ASSERT_TRUE(Open(dialog, "skins\\aqua.skin.ini"));
        dialog.SelectItem(3);
        for (int part = 0; part <= 3; ++part) {
            SCOPED_TRACE(part);
            dialog.SelectPart(part);
            ASSERT_EQ(dialog.CurrentPart(), part);
            SetFocus(window);
            const int steps = dialog.HistorySize();
            Key(window, Qt::Key_Right);
            ASSERT_EQ(dialog.HistorySize(), steps + 1) << "the key moved nothing";
            ASSERT_TRUE(dialog.Undo());
            EXPECT_EQ(dialog.CurrentPart(), part) << "after undo";
            ASSERT_TRUE(dialog.Redo());
            EXPECT_EQ(dialog.CurrentPart(), part) << "after redo";
            ASSERT_TRUE(dialog.ReloadSkin(false));
            EXPECT_EQ(dialog.CurrentPart(), part) << "after reload";
            EXPECT_EQ(dialog.GetCurrentIndex(), 3);
        }
    });
}

// Ctrl with an arrow resizes the part: a part already smaller than the minimum (10 x 3) does not
// shrink further, nor jump to the minimum, and still grows.
TEST_F(EditorState, CtrlArrowsOnAPartBelowTheMinimumSize)
{
    Run([&](CGarbwiseDialog& dialog, HWND window) {
        ASSERT_TRUE(Open(dialog, "skins\\aqua.skin.ini"));
        dialog.SelectItem(3);
        dialog.GetCurrentItem()->GetStyle()->textRect = RECT{20, 30, 25, 32};
        dialog.SelectPart(2);
        SetFocus(window);
        const auto size = [&] {
            const RECT r = dialog.GetCurrentItem()->GetStyle()->textRect;
            return std::pair<LONG, LONG>{r.right - r.left, r.bottom - r.top};
        };
        Key(window, Qt::Key_Left, Qt::ControlModifier);
        Key(window, Qt::Key_Up, Qt::ControlModifier);
        EXPECT_EQ(size(), (std::pair<LONG, LONG>{5, 2}));
        Key(window, Qt::Key_Right, Qt::ControlModifier);
        Key(window, Qt::Key_Down, Qt::ControlModifier);
        EXPECT_EQ(size(), (std::pair<LONG, LONG>{6, 3}));
        EXPECT_EQ(dialog.GetCurrentItem()->GetStyle()->textRect.left, 20) << "a resize moved the part";
    });
}

// The label shows the path from its first "skins\" on: for a folder whose name ends in
// "skins" that is the end of its name, as on the device.
TEST_F(EditorState, ThePathLabelOfAFolderWhoseNameEndsInSkins)
{
    Run([&](CGarbwiseDialog& dialog, HWND window) {
        struct Case {
            const char* folder;
            const char16_t* label; // null: the whole path
        };
        for (const Case c :
             {Case{"myskins", u"skins\\mine.skin.ini"}, Case{"skinsfolder", nullptr}, Case{"skins-2", nullptr}}) {
            fs::create_directories(dir / c.folder);
            fs::copy_file(dir / "skins" / "aqua.skin.ini", dir / c.folder / "mine.skin.ini");
            const std::u16string path = dir.DevicePath(c.folder) + u"\\mine.skin.ini";
            ASSERT_TRUE(dialog.OpenSkinPath(path.c_str()));
            EXPECT_EQ(Label(window), c.label ? std::u16string(c.label) : path) << c.folder;
        }
    });
}

// The size handle is the 10 x 10 pixels below and right of the selected part's corner: its far
// row and column take the stylus, the next ones do not.
TEST_F(EditorState, TheSizeHandleEndsAtItsFarEdge)
{
    Run([&](CGarbwiseDialog& dialog, HWND) {
        ASSERT_TRUE(Open(dialog, "skins\\aqua.skin.ini"));
        dialog.SelectItem(3);
        for (int part = 1; part <= 3; ++part) {
            SCOPED_TRACE(part);
            dialog.SelectPart(part);
            const ItemStyle* style = dialog.GetCurrentItem()->GetStyle();
            const RECT in = part == 1 ? style->indicatorRect : part == 2 ? style->textRect : style->labelRect;
            const POINT o = dialog.GetCurrentItem()->GetOrigin();
            const RECT r{in.left + o.x, in.top + o.y, in.right + o.x, in.bottom + o.y};
            struct Case {
                int dx, dy;
                bool hits;
            };
            for (const Case c : {Case{0, 0, true}, Case{9, 9, true}, Case{9, 0, true}, Case{0, 9, true},
                                 Case{10, 5, false}, Case{5, 10, false}, Case{-1, 5, false}, Case{5, -1, false}})
                EXPECT_EQ(dialog.HitTestSizeHandle(r.right + c.dx, r.bottom + c.dy), c.hits) << c.dx << "," << c.dy;
        }
    });
}

} // namespace
