// The main window in a module folder of its own, for the tests of the window and its commands.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>

#include "app/module_folder.h"
#include "app/res_factory.h"
#include "skin_tools/render.h"
#include "core/ptr_array.h"
#include "platform/gdi/font.h"
#include "platform/kernel/device.h"
#include "platform/kernel/files.h"
#include "platform/user/menu.h"
#include "platform/user/screen_impl.h"
#include "resources/resources.h"
#include "skin/catalogue.h"
#include "support/gui_support.h"
#include "support/test_support.h"
#include "ui/garbwise_dialog.h"

namespace fs = std::filesystem;
using testsupport::ScratchDir;
using testsupport::U8;

// The editor in a module folder of its own: the shipped language file and bundled skins.
class MainWindow : public guitest::WindowTest {
protected:
    void SetUp() override
    {
        guitest::WindowTest::SetUp();
        ASSERT_TRUE(guitest::Application());
        gdi::SetScreenScale(2);
        // Drafts of this test's edits stay in its folder, and no other test's are offered.
        setenv("XDG_STATE_HOME", (dir / "state").c_str(), 1);
        const fs::path data = testsupport::InputPath("../../data");
        fs::copy(data / "english.lang.txt", dir / "english.lang.txt");
        fs::copy(data / "skins", dir / "skins", fs::copy_options::recursive);
        kernel::SetModuleFileNameOverride(dir.DevicePath() + u"garbwise");
        SetModuleFolder(kernel::ProgramInstance());
        factory = CResFactory::GetInstance();
        factory->hInstance = kernel::ProgramInstance();
        factory->LoadStrings(u"english.lang.txt", 31, true);
        static bool registered = false;
        if (!registered)
            resources::Register(factory->hInstance);
        registered = true;
        tools::ApplyFigures(tools::DeviceFigures{});
    }
    void TearDown() override
    {
        delete CResFactory::GetInstance();
        kernel::ClearModuleFileNameOverride();
        kernel::Device().Reset();
        guitest::WindowTest::TearDown();
    }

    // Runs the main window with body inside its modal loop; the window ends by cancel.
    void Run(const std::function<void(CGarbwiseDialog&, HWND)>& body)
    {
        CGarbwiseDialog dialog(factory, resources::kMainDialog, resources::kOkCancelBar);
        guitest::Later([&] {
            body(dialog, dialog.GetWindow());
            if (IsWindow(dialog.GetWindow()))
                EndDialog(dialog.GetWindow(), IDCANCEL);
        });
        dialog.DoModal(nullptr);
    }

    // Opens a bundled skin as the "Open" submenu does: by its catalogue command.
    static bool Open(CGarbwiseDialog& dialog, const std::string& relative)
    {
        DestroyMenu(dialog.BuildMainMenu());
        PtrArray* catalogue = dialog.GetCatalogue();
        const std::u16string wanted = testsupport::U16(relative);
        for (int i = 0; i < catalogue->count; ++i) {
            const std::u16string path = static_cast<SkinEntry*>(catalogue->items[i])->path;
            if (path.size() >= wanted.size() && path.compare(path.size() - wanted.size(), wanted.size(), wanted) == 0) {
                SendMessageW(dialog.GetWindow(), WM_COMMAND, MAKEWPARAM(static_cast<WORD>(2000 + i), 0), 0);
                return true;
            }
        }
        return false;
    }

    static void Stylus(HWND window, UINT message, int x, int y)
    {
        SendMessageW(window, message, message == WM_LBUTTONUP ? 0 : MK_LBUTTON, MAKELPARAM(x, y));
    }
    static void Paint(HWND window)
    {
        InvalidateRect(window, nullptr, TRUE);
        UpdateWindow(window);
    }
    static const gdi::Surface& Canvas(HWND window) { return user::WindowOf(window)->Backing(); }
    static std::u16string Label(HWND window)
    {
        WCHAR text[MAX_PATH];
        GetDlgItemTextW(window, 1007, text, MAX_PATH);
        return text;
    }

    // The text of the message box on top (and its caption, when asked), after which it is
    // answered with the button. A failure of the test when no box is up (a box has a text
    // without an id and its buttons).
    static std::u16string AnswerBox(int button, std::u16string* caption = nullptr)
    {
        const HWND box = GetForegroundWindow();
        user::Window* window = user::WindowOf(box);
        const user::Window* text = nullptr;
        bool buttons = false;
        for (const user::Window* child : window ? window->children : std::vector<user::Window*>{}) {
            if (child->className == u"STATIC" && child->id == 0)
                text = child;
            buttons = buttons || child->id == IDOK || child->id == IDYES || child->id == IDNO;
        }
        if (!text || !buttons) {
            ADD_FAILURE() << "no message box is up to answer with " << button;
            return {};
        }
        const std::u16string shown = text->Text();
        if (caption)
            *caption = window->Text();
        SendMessageW(box, WM_COMMAND, MAKEWPARAM(static_cast<WORD>(button), 0), 0);
        return shown;
    }

    ScratchDir dir;
    CResFactory* factory = nullptr;
};
