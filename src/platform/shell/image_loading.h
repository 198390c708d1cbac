// The shell's image loader: an image file (PNG, JPEG, GIF, BMP) as a plain 32-bit bitmap.
#pragma once

#include "platform/wintypes.h"

// Pixels that are more than half transparent (a GIF's transparent colour, alpha below 128)
// come out as RGB(1, 255, 1), the colour that icon drawing leaves out; alpha is dropped.
// The caller owns the bitmap (DeleteObject). Null for a file that is missing, not a regular
// file, larger than 4096 x 4096 pixels or 64 MB of pixels, or damaged.
HBITMAP SHLoadImageFile(LPCWSTR path);

inline constexpr COLORREF kShellImageTransparent = 0x0001FF01; // RGB(1, 255, 1)
