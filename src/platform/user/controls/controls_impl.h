// Inside the window layer: the factories of the control classes, one file each.
#pragma once

#include <QImage>
#include <QSize>

#include "platform/user/common_controls.h"
#include "platform/user/window_impl.h"

namespace user {

std::unique_ptr<Window> MakeButton(const CreateParams& params);
std::unique_ptr<Window> MakeStatic(const CreateParams& params);
std::unique_ptr<Window> MakeEdit(const CreateParams& params);
std::unique_ptr<Window> MakeComboBox(const CreateParams& params);
std::unique_ptr<Window> MakeListView(const CreateParams& params);
std::unique_ptr<Window> MakeTreeView(const CreateParams& params);
std::unique_ptr<Window> MakeTrackbar(const CreateParams& params);
std::unique_ptr<Window> MakeUpDown(const CreateParams& params);

// An image of a list as a picture at the list's size; a null image for an index it does not hold.
QImage ImageListPicture(HIMAGELIST list, int index);
QSize ImageListSize(HIMAGELIST list);

} // namespace user
