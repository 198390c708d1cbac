#include "core/text.h"

#include <new>

#include "platform/crt/wide.h"

namespace {

// The parsers' private copy of a value: 199 units and a terminator. Longer values are cut.
constexpr std::size_t kWorkBufferSize = 200;

// Reads up to max numbers of the comma-separated text into numbers; answers how many were read.
int ReadNumbers(const WCHAR* text, LONG* numbers, int max)
{
    if (!text)
        return 0;
    WCHAR work[kWorkBufferSize];
    StringCchCopyW(work, kWorkBufferSize, text);
    int found = 0;
    WCHAR* context = nullptr;
    for (WCHAR* field = wcstok(work, u",", &context); field && found < max; field = wcstok(nullptr, u",", &context))
        numbers[found++] = wcstol(field, nullptr, 10);
    return found;
}

} // namespace

WCHAR* DupText(const WCHAR* text)
{
    if (!text || !*text)
        return nullptr;
    std::size_t length = wcslen(text);
    WCHAR* copy = new (std::nothrow) WCHAR[length + 1];
    if (!copy)
        return nullptr;
    for (std::size_t i = 0; i <= length; ++i)
        copy[i] = text[i];
    return copy;
}

void FreeText(WCHAR* text) { delete[] text; }

void ParseTriple(const WCHAR* text, int* first, int* second, int* third)
{
    LONG numbers[3];
    int found = ReadNumbers(text, numbers, 3);
    int* outputs[3] = {first, second, third};
    for (int i = 0; i < found; ++i)
        if (outputs[i])
            *outputs[i] = numbers[i];
}

COLORREF ParseColor(const WCHAR* text)
{
    if (!text || !*text)
        return 0;
    int red = 0;
    int green = 0;
    int blue = 0;
    ParseTriple(text, &red, &green, &blue);
    return RGB(red, green, blue);
}

RECT ParseRect(const WCHAR* text)
{
    LONG numbers[4] = {0, 0, 0, 0};
    ReadNumbers(text, numbers, 4);
    return RECT{numbers[0], numbers[1], numbers[2], numbers[3]};
}

POINT ParsePoint(const WCHAR* text)
{
    LONG numbers[2] = {0, 0};
    ReadNumbers(text, numbers, 2);
    return POINT{numbers[0], numbers[1]};
}

bool ParseFlag(const WCHAR* text)
{
    LONG number = 0;
    return ReadNumbers(text, &number, 1) == 1 && number == 1;
}

WCHAR* FormatColor(COLORREF color, WCHAR* buffer, std::size_t count)
{
    if (buffer && count > 0)
        swprintf(buffer, count, u"%d,%d,%d", GetRValue(color), GetGValue(color), GetBValue(color));
    return buffer;
}
