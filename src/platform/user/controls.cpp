// The table of control classes, and what every control does when it is made.
#include "platform/crt/wide.h"
#include "platform/user/controls/controls_impl.h"

namespace user {
namespace {

struct ControlClass {
    const char16_t* name;
    ControlFactory factory;
};

// Class names compare without regard to case, as on the device.
const ControlClass kControlClasses[] = {
    {u"BUTTON", MakeButton},
    {u"STATIC", MakeStatic},
    {u"EDIT", MakeEdit},
    {u"COMBOBOX", MakeComboBox},
    {u"SysListView32", MakeListView},
    {u"SysTreeView32", MakeTreeView},
    {u"msctls_trackbar32", MakeTrackbar},
    {u"msctls_updown32", MakeUpDown},
};

} // namespace

ControlFactory FindControlClass(std::u16string_view className)
{
    for (const ControlClass& c : kControlClasses) {
        if (wide::EqualNoCase(className, c.name))
            return c.factory;
    }
    return nullptr;
}

bool Control::Create()
{
    if (!parent || !parent->Client())
        return false;
    QWidget* widget = MakeWidget(parent->Client());
    if (!widget)
        return false;
    widget->setGeometry(geometry_);
    if (!TakesFocus())
        widget->setFocusPolicy(Qt::NoFocus);
    else if (!(style & WS_TABSTOP))
        widget->setFocusPolicy(Qt::ClickFocus);
    SetWidget(widget);
    WatchContextGestures(this, widget);
    if (!(style & WS_VISIBLE))
        widget->hide();
    return true;
}

} // namespace user
