// What the dialog tests share: the offscreen application, the program's resources registered
// once for the program's instance, the factory, and reaching a control's widget.
#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <QGraphicsView>
#include <QLineEdit>
#include <QString>
#include <QTest>
#include <string>

#include "app/res_factory.h"
#include "platform/kernel/files.h"
#include "platform/user/screen_impl.h"
#include "platform/user/window_impl.h"
#include "resources/resources.h"
#include "support/gui_support.h"

namespace uitest {

inline CResFactory* Factory()
{
    static bool registered = false;
    if (!registered) {
        resources::Register(kernel::ProgramInstance());
        registered = true;
    }
    CResFactory* factory = CResFactory::GetInstance();
    factory->hInstance = kernel::ProgramInstance();
    return factory;
}

inline QWidget* WidgetOf(HWND dialog, int id)
{
    user::Window* window = user::WindowOf(GetDlgItem(dialog, id));
    return window ? window->Widget() : nullptr;
}

inline std::u16string TextOf(HWND dialog, int id)
{
    WCHAR text[300] = {0};
    GetDlgItemTextW(dialog, id, text, 300);
    return text;
}

// Replaces the field's text the way a user does: select everything, then type.
inline void TypeInto(HWND dialog, int id, const QString& keys)
{
    auto* line = qobject_cast<QLineEdit*>(WidgetOf(dialog, id));
    ASSERT_NE(line, nullptr);
    line->setFocus();
    line->selectAll();
    QTest::keyClick(line, Qt::Key_Backspace);
    if (!keys.isEmpty())
        QTest::keyClicks(line, keys);
}

inline void Command(HWND dialog, int command) { SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(command, 0), 0); }

class DialogTest : public guitest::WindowTest {
protected:
    void SetUp() override
    {
        guitest::WindowTest::SetUp();
        ASSERT_TRUE(guitest::Application());
        factory = Factory();
    }
    CResFactory* factory = nullptr;
};

} // namespace uitest
