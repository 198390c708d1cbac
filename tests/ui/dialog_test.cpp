// The dialog framework: OK through OnOK, cancel without asking, the soft keys' captions from the
// language file, the edit dialog's buffer, and dialogs of different classes nesting.
#include <gtest/gtest.h>

#include <QTest>
#include <filesystem>
#include <string>

#include "app/module_folder.h"
#include "app/res_factory.h"
#include "platform/gdi/font.h"
#include "platform/kernel/files.h"
#include "platform/user/controls.h"
#include "platform/user/screen_impl.h"
#include "resources/resources.h"
#include "support/gui_support.h"
#include "support/test_support.h"
#include "ui/edit_dialog.h"

namespace {

// A dialog class that takes OK when told to, and counts how often it was asked.
class CAskingDialog : public CModalDialog<CAskingDialog> {
public:
    CAskingDialog(CResFactory* f, bool accept)
        : CModalDialog(f, resources::kEditDialog, resources::kOkCancelBar), accept_(accept)
    {
    }
    bool OnOK(HWND, WPARAM, LPARAM) override
    {
        ++asked;
        return accept_;
    }
    int asked = 0;

private:
    bool accept_;
};

// The base's OnOK: OK does nothing.
class CSilentDialog : public CModalDialog<CSilentDialog> {
public:
    explicit CSilentDialog(CResFactory* f) : CModalDialog(f, resources::kEditDialog, resources::kOkCancelBar) {}
};

class Dialogs : public guitest::WindowTest {
protected:
    void SetUp() override
    {
        guitest::WindowTest::SetUp();
        ASSERT_TRUE(guitest::Application());
        gdi::SetScreenScale(2);
        kernel::SetModuleFileNameOverride(dir.DevicePath() + u"garbwise");
        SetModuleFolder(kernel::ProgramInstance());
        factory = CResFactory::GetInstance();
        factory->hInstance = kernel::ProgramInstance();
        static bool registered = false;
        if (!registered)
            resources::Register(factory->hInstance);
        registered = true;
    }
    void TearDown() override
    {
        delete CResFactory::GetInstance();
        kernel::ClearModuleFileNameOverride();
        guitest::WindowTest::TearDown();
    }
    void Language(const std::u16string& text)
    {
        testsupport::WriteUtf16(dir / "english.lang.txt", text);
        factory->LoadStrings(u"english.lang.txt", 31, true);
    }
    static std::vector<std::u16string> SoftKeys()
    {
        std::vector<std::u16string> keys;
        for (const user::SoftKey& key : user::Screen::Get().StateOf(user::Screen::Get().Top()).softKeys)
            keys.push_back(key.text);
        return keys;
    }
    static void Command(int id) { SendMessageW(GetForegroundWindow(), WM_COMMAND, MAKEWPARAM(id, 0), 0); }

    testsupport::ScratchDir dir;
    CResFactory* factory = nullptr;
};

TEST_F(Dialogs, OkEndsThroughOnOkAndCancelEndsWithoutAsking)
{
    Language(u"[common]\r\n1=Abbrechen\r\n");
    CAskingDialog accepting(factory, true);
    std::vector<std::u16string> keys;
    guitest::Later([&] {
        keys = SoftKeys();
        Command(IDOK);
    });
    EXPECT_TRUE(accepting.DoModal(nullptr));
    EXPECT_EQ(accepting.asked, 1);
    // The cancel key's caption is text 1 of the language file.
    EXPECT_EQ(keys, (std::vector<std::u16string>{u"    OK    ", u"Abbrechen"}));

    CAskingDialog refusing(factory, false);
    guitest::Later([&] {
        Command(IDOK); // asked, refused: the dialog stays
        guitest::Later([&] { Command(IDCANCEL); });
    });
    EXPECT_FALSE(refusing.DoModal(nullptr));
    EXPECT_EQ(refusing.asked, 1);

    CAskingDialog cancelled(factory, true);
    guitest::Later([&] { Command(IDCANCEL); });
    EXPECT_FALSE(cancelled.DoModal(nullptr));
    EXPECT_EQ(cancelled.asked, 0);
}

TEST_F(Dialogs, AClassWithoutOnOkStaysOpenUntilCancel)
{
    Language(u"[common]\r\n");
    CSilentDialog dialog(factory);
    bool openAfterOk = false;
    std::vector<std::u16string> keys;
    guitest::Later([&] {
        keys = SoftKeys();
        Command(IDOK);
        guitest::Later([&] {
            openAfterOk = IsWindow(dialog.GetWindow()) && GetForegroundWindow() == dialog.GetWindow();
            Command(IDCANCEL);
        });
    });
    EXPECT_FALSE(dialog.DoModal(nullptr));
    EXPECT_TRUE(openAfterOk);
    // The dialog forgets its window once it is gone.
    EXPECT_EQ(dialog.GetWindow(), nullptr);
    // Without text 1 the cancel key has an empty caption.
    EXPECT_EQ(keys, (std::vector<std::u16string>{u"    OK    ", u""}));
}

TEST_F(Dialogs, TheEditDialogShowsTheFirst199CharactersAndGivesBackWhatWasTyped)
{
    Language(u"[common]\r\n1=Cancel\r\n");
    CEditDialog dialog(factory, resources::kEditDialog, resources::kOkCancelBar, 1002);
    const std::u16string start(250, u'x');
    dialog.SetText(start.c_str());
    std::u16string shown;
    std::u16string label;
    guitest::Later([&] {
        WCHAR text[300];
        GetDlgItemTextW(dialog.GetWindow(), 1002, text, 300);
        shown = text;
        GetDlgItemTextW(dialog.GetWindow(), 1000, text, 300);
        label = text;
        SetDlgItemTextW(dialog.GetWindow(), 1002, u"");
        Command(IDOK);
    });
    EXPECT_TRUE(dialog.DoModal(nullptr));
    EXPECT_EQ(shown, start.substr(0, 199));
    // The language file has no text 1000 (its table ends at 31): the template's label stays.
    EXPECT_EQ(label, u"Name");
    EXPECT_EQ(std::u16string(dialog.GetText()), u"");

    // Typed into the field with the keyboard.
    dialog.SetText(u"old");
    guitest::Later([&] {
        QWidget* edit = guitest::WidgetOf(GetDlgItem(dialog.GetWindow(), 1002));
        edit->setFocus();
        QTest::keyClick(edit, Qt::Key_End);
        QTest::keyClicks(edit, QStringLiteral(" label"));
        Command(IDOK);
    });
    EXPECT_TRUE(dialog.DoModal(nullptr));
    EXPECT_EQ(std::u16string(dialog.GetText()), u"old label");
}

TEST_F(Dialogs, DialogsOfDifferentClassesNestAndOneClassRunsOneAtATime)
{
    Language(u"[common]\r\n1=Cancel\r\n");
    CAskingDialog outer(factory, true);
    bool innerRan = false;
    bool secondOfAClassRefused = false;
    guitest::Later([&] {
        // Inside the outer dialog: an edit dialog runs over it, then OK ends it.
        CEditDialog inner(factory, resources::kEditDialog, resources::kOkCancelBar, 1002);
        inner.SetText(u"nested");
        guitest::Later([&] {
            EXPECT_FALSE(IsWindowEnabled(outer.GetWindow()));
            CAskingDialog again(factory, true);
            secondOfAClassRefused = !again.DoModal(inner.GetWindow());
            Command(IDOK);
        });
        innerRan = inner.DoModal(outer.GetWindow());
        EXPECT_TRUE(IsWindowEnabled(outer.GetWindow()));
        Command(IDOK);
    });
    EXPECT_TRUE(outer.DoModal(nullptr));
    EXPECT_TRUE(innerRan);
    EXPECT_TRUE(secondOfAClassRefused);
}

} // namespace
