// What the skin checker finds in the open skin, brought to the main window: a click on a problem
// selects the item and part it names, and a save of a skin that garbwise-render would refuse to
// draw asks first.
#include <string>

#include "core/ptr_array.h"
#include "items/vantel_item.h"
#include "platform/crt/wide.h"
#include "platform/gdi/font.h"
#include "platform/user/message_box.h"
#include "skin/vantel_skin.h"
#include "skin_tools/render.h"
#include "ui/garbwise_dialog.h"

void CGarbwiseDialog::SelectKindAndPart(int kind, int part)
{
    if (!skin || !items || Busy())
        return;
    for (int i = 0; i < items->count; ++i) {
        const auto* item = static_cast<CVantelItem*>(items->items[i]);
        if (!item || item->GetKind() != kind)
            continue;
        if (i != currentIndex)
            SelectItem(i);
        if (part >= 0 && part <= 3)
            SelectPart(part);
        InvalidateRect(hwnd, nullptr, TRUE);
        return;
    }
}

bool CGarbwiseDialog::ConfirmDrawable(const WCHAR* path)
{
    if (!skin)
        return true;
    tools::RenderRequest request;
    request.screen = gdi::ScreenScale() == 1 ? tools::Screen::Qvga : tools::Screen::Vga;
    const tools::StackLayout layout = tools::MeasureStack(skin, request);
    if (layout.fits)
        return true;
    // Asked once for each state of the document: a second Save of the same state does not ask.
    std::u16string state = SkinText(skin);
    if (state == drawableAskedText)
        return true;
    drawableAskedText = std::move(state);
    const int zoom = tools::PixelZoom(request.screen);
    const std::u16string text =
        std::u16string(path ? path : u"") +
        wide::FromUtf8("\n\ngarbwise-render refuses this skin: its items stack into " +
                       std::to_string(layout.width * zoom) + " x " + std::to_string(layout.height * zoom) +
                       " pixels, beyond " + std::to_string(tools::kMaxPictureSide) + " x " +
                       std::to_string(tools::kMaxPictureSide) +
                       " (the Problems list names the parts outside their item). Save it anyway?");
    return MessageBoxW(hwnd, text.c_str(), u"Save skin", MB_YESNO | MB_ICONWARNING | MB_DEFBUTTON2) == IDYES;
}
