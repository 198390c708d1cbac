// Message boxes as the device shows them: a small window centred over the screen, with the
// text, the caption and a row of buttons, run modally over its owner.
#pragma once

#include "platform/user/window.h"

inline constexpr UINT MB_OK = 0x00000000;
inline constexpr UINT MB_OKCANCEL = 0x00000001;
inline constexpr UINT MB_YESNOCANCEL = 0x00000003;
inline constexpr UINT MB_YESNO = 0x00000004;
inline constexpr UINT MB_ICONHAND = 0x00000010;
inline constexpr UINT MB_ICONERROR = MB_ICONHAND;
inline constexpr UINT MB_ICONQUESTION = 0x00000020;
inline constexpr UINT MB_ICONEXCLAMATION = 0x00000030;
inline constexpr UINT MB_ICONWARNING = MB_ICONEXCLAMATION;
inline constexpr UINT MB_ICONASTERISK = 0x00000040;
inline constexpr UINT MB_ICONINFORMATION = MB_ICONASTERISK;
// The button that Enter takes and that has the focus when the box opens.
inline constexpr UINT MB_DEFBUTTON1 = 0x00000000;
inline constexpr UINT MB_DEFBUTTON2 = 0x00000100;
inline constexpr UINT MB_DEFBUTTON3 = 0x00000200;

// Answers IDOK, IDCANCEL, IDYES or IDNO; 0 when the box cannot be shown. Partly supported: the
// button sets MB_OK, MB_OKCANCEL, MB_YESNO and MB_YESNOCANCEL, the default button flags; icon
// flags are accepted and show no sign.
int MessageBoxW(HWND owner, LPCWSTR text, LPCWSTR caption, UINT type);
