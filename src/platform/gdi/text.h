// Text drawing, fonts and icons of the device's drawing layer. Included at the end of gdi.h;
// editor code reaches these through "platform/gdi/gdi.h".
#pragma once

#include "platform/wintypes.h"

inline constexpr int LF_FACESIZE = 32;

struct LOGFONTW {
    LONG lfHeight; // < 0: character height (em) in pixels; > 0: cell height; 0: the default
    LONG lfWidth;
    LONG lfEscapement;
    LONG lfOrientation;
    LONG lfWeight;
    BYTE lfItalic;
    BYTE lfUnderline;
    BYTE lfStrikeOut;
    BYTE lfCharSet;
    BYTE lfOutPrecision;
    BYTE lfClipPrecision;
    BYTE lfQuality;
    BYTE lfPitchAndFamily;
    WCHAR lfFaceName[LF_FACESIZE];
};
using LPLOGFONTW = LOGFONTW*;

inline constexpr LONG FW_DONTCARE = 0;
inline constexpr LONG FW_NORMAL = 400;
inline constexpr LONG FW_BOLD = 700;
inline constexpr BYTE DEFAULT_CHARSET = 1;

inline constexpr UINT DT_TOP = 0x0000;
inline constexpr UINT DT_LEFT = 0x0000;
inline constexpr UINT DT_CENTER = 0x0001;
inline constexpr UINT DT_VCENTER = 0x0004;
inline constexpr UINT DT_SINGLELINE = 0x0020;
inline constexpr UINT DT_CALCRECT = 0x0400;

inline constexpr UINT DI_MASK = 0x0001;
inline constexpr UINT DI_IMAGE = 0x0002;
inline constexpr UINT DI_NORMAL = 0x0003;

// A font from its description; the caller owns it (DeleteObject). Null for a null description.
HFONT CreateFontIndirectW(const LOGFONTW* font);

// Draws text (count -1: up to its terminator) in the DC's font, text colour and background mode,
// clipped to the rectangle. '&' marks the next character as a mnemonic (underlined) and "&&"
// draws one '&', as on the device. Without DT_SINGLELINE, CR/LF start new lines and DT_VCENTER
// has no effect. DT_CALCRECT only measures: right and bottom are set to fit the text.
// Answers the height of the text drawn, or 0 on failure. Other format flags are ignored.
int DrawTextW(HDC dc, LPCWSTR text, int count, LPRECT rect, UINT format);

// Width of the text's characters in the DC's font and the font's cell height (ascent + descent).
BOOL GetTextExtentPoint32W(HDC dc, LPCWSTR text, int count, SIZE* size);

// Draws an icon with its alpha at (x, y); width or height 0 means the icon's own. Only
// DI_NORMAL is supported; step and flicker-free brush are unused. Other flags answer FALSE.
BOOL DrawIconEx(HDC dc, int x, int y, HICON icon, int width, int height, UINT step, HBRUSH flickerFreeBrush,
                UINT flags);
BOOL DestroyIcon(HICON icon);
