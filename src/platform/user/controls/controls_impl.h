// Inside the window layer: the factories of the control classes, one file each.
#pragma once

#include "platform/user/window_impl.h"

namespace user {

std::unique_ptr<Window> MakeButton(const CreateParams& params);
std::unique_ptr<Window> MakeStatic(const CreateParams& params);
std::unique_ptr<Window> MakeEdit(const CreateParams& params);

} // namespace user
