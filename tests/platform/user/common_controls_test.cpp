// The common controls' start-up and class names.
#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QAbstractScrollArea>
#include <QApplication>
#include <QComboBox>
#include <QScrollBar>
#include <QStyle>
#include <QTest>
#include <QTreeWidget>
#include <functional>
#include <vector>

#include "platform/gdi/font.h"
#include "platform/gdi/gdi.h"
#include "platform/user/common_controls.h"
#include "controls_session.h"
#include "platform/user/screen_impl.h"
#include "platform/user/window_impl.h"
#include "support/control_support.h"

namespace {

using namespace controltest;

class CommonControls : public ControlTest {};

TEST_F(CommonControls, StartUpAndClassNames)
{
    INITCOMMONCONTROLSEX init{sizeof(INITCOMMONCONTROLSEX),
                              ICC_LISTVIEW_CLASSES | ICC_TREEVIEW_CLASSES | ICC_BAR_CLASSES | ICC_UPDOWN_CLASS};
    EXPECT_TRUE(InitCommonControlsEx(&init));
    // Class names compare without regard to case, as on the device.
    for (const char16_t* name :
         {u"COMBOBOX", u"SysListView32", u"systreeview32", u"msctls_trackbar32", u"MSCTLS_UPDOWN32"})
        EXPECT_NE(user::FindControlClass(name), nullptr);
    EXPECT_EQ(ImageList_Create(0, 16, ILC_MASK, 4, 0), nullptr);
    EXPECT_EQ(ImageList_AddIcon(nullptr, nullptr), -1);
}

} // namespace
