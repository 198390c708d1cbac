// The undo history at its limit, the modified state after a save under another name, and the
// catalogue's commands at its end.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "skin/vantel_skin.h"
#include "ui/main_window_fixture.h"

namespace {

class History : public MainWindow {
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
    static constexpr int kSave = 100;
    static constexpr int kSaveAs = 101;
    static constexpr int kBold = 107;
};

// 1,000 steps are kept; the oldest go as new ones come, and the mark of the saved step goes
// with them: undoing back to the saved step leaves the document unmodified while that step is
// held, and never once it has been dropped, even where an older step reads the same.
TEST_F(History, KeepsAThousandStepsAndTheSavedMarkMovesWithTheDroppedOnes)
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
TEST_F(History, SaveAsAnotherNameLeavesTheOpenDocumentUnsaved)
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
TEST_F(History, ACatalogueCommandOnePastTheLastSkinOpensNothing)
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

} // namespace
