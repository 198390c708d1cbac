// The common controls: a state change of a list view row with its synchronous notification,
// and a full repaint of a 200-row owner-drawn list view whose parent draws each row as the file
// picker does (highlight, icon, text). Runs on Qt's offscreen platform unless a display is set.
#include <benchmark/benchmark.h>

#include <QAbstractScrollArea>
#include <QImage>
#include <QPainter>
#include <cstdlib>
#include <vector>

#include "platform/gdi/font.h"
#include "platform/gdi/gdi.h"
#include "platform/user/common_controls.h"
#include "platform/user/dialog.h"
#include "platform/user/window_impl.h"

namespace {

constexpr int kRows = 200;
int notifications = 0;
HICON icon = nullptr;
bool parentDraws = true; // false: the parent takes WM_DRAWITEM and draws nothing (the control's own share)

INT_PTR ParentProc(HWND, UINT message, WPARAM, LPARAM lParam)
{
    switch (message) {
    case WM_NOTIFY:
        if (reinterpret_cast<NMHDR*>(lParam)->code == LVN_ITEMCHANGED)
            ++notifications;
        return TRUE;
    case WM_MEASUREITEM:
        reinterpret_cast<MEASUREITEMSTRUCT*>(lParam)->itemHeight = GetSystemMetrics(SM_CYSMICON) + 2;
        return TRUE;
    case WM_DRAWITEM: {
        const auto* draw = reinterpret_cast<const DRAWITEMSTRUCT*>(lParam);
        if (!parentDraws)
            return TRUE;
        const COLORREF text = GetTextColor(draw->hDC);
        if (draw->itemState & ODS_SELECTED) {
            SetTextColor(draw->hDC, GetSysColor(COLOR_HIGHLIGHTTEXT));
            FillRect(draw->hDC, &draw->rcItem, GetSysColorBrush(COLOR_HIGHLIGHT));
        }
        DrawIconEx(draw->hDC, draw->rcItem.left + 1, draw->rcItem.top + 1, icon, 0, 0, 0, nullptr, DI_NORMAL);
        RECT label{GetSystemMetrics(SM_CXSMICON) + 4, draw->rcItem.top + 1, draw->rcItem.right, draw->rcItem.bottom};
        DrawTextW(draw->hDC, u"battery_full.png", -1, &label, DT_VCENTER);
        SetTextColor(draw->hDC, text);
        return TRUE;
    }
    default:
        return FALSE;
    }
}

struct Fixture {
    Fixture()
    {
        setenv("QT_QPA_PLATFORM", "offscreen", 0);
        user::EnsureApplication();
        const int size = GetSystemMetrics(SM_CXSMICON);
        icon =
            gdi::MakeIcon(size, size, std::vector<std::uint32_t>(static_cast<std::size_t>(size) * size, 0x80FFD040u));
        static const DialogTemplate empty{0, u"", u"Tahoma", 8, 160, 150, nullptr, 0};
        dialog = user::MakeDialog(empty, nullptr, ParentProc);
    }
    ~Fixture()
    {
        user::DestroyWindowObject(dialog);
        DestroyIcon(icon);
    }
    HWND List(DWORD style, int height)
    {
        HWND list = CreateWindowExW(0, WC_LISTVIEWW, u"", WS_CHILD | WS_VISIBLE | LVS_REPORT | LVS_SINGLESEL | style, 0,
                                    0, 480, height, dialog->Handle(), reinterpret_cast<HMENU>(1000), nullptr, nullptr);
        WCHAR name[] = u"Test";
        LVCOLUMNW column{LVCF_FMT | LVCF_WIDTH | LVCF_TEXT, LVCFMT_LEFT, 460, name, 0, 0};
        SendMessageW(list, LVM_INSERTCOLUMNW, 0, reinterpret_cast<LPARAM>(&column));
        for (int i = 0; i < kRows; ++i) {
            WCHAR text[] = u"row";
            LVITEMW item{LVIF_TEXT | LVIF_PARAM, i, 0, 0, 0, text, 0, 0, i, 0};
            SendMessageW(list, LVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&item));
        }
        return list;
    }
    user::Window* dialog = nullptr;
};

void BM_SetItemStateWithNotification(benchmark::State& state)
{
    Fixture f;
    HWND list = f.List(LVS_SHOWSELALWAYS | LVS_NOCOLUMNHEADER, 150);
    SendMessageW(list, LVM_SETEXTENDEDLISTVIEWSTYLE, 0, LVS_EX_CHECKBOXES | LVS_EX_FULLROWSELECT);
    notifications = 0;
    UINT image = 2;
    for (auto _ : state) {
        // The part list's checkbox: state image 1 and 2 in turn, each a real change.
        LVITEMW item{};
        item.state = INDEXTOSTATEIMAGEMASK(image);
        item.stateMask = LVIS_STATEIMAGEMASK;
        benchmark::DoNotOptimize(SendMessageW(list, LVM_SETITEMSTATE, 1, reinterpret_cast<LPARAM>(&item)));
        image = 3 - image;
    }
    if (notifications != static_cast<int>(state.iterations()))
        state.SkipWithError("a state change went without its notification");
}
BENCHMARK(BM_SetItemStateWithNotification);

void BM_OwnerDrawnFullRepaint(benchmark::State& state)
{
    parentDraws = state.range(0) != 0;
    Fixture f;
    const int rowHeight = GetSystemMetrics(SM_CYSMICON) + 2;
    HWND list = f.List(LVS_OWNERDRAWFIXED | LVS_NOCOLUMNHEADER, kRows * rowHeight);
    LVITEMW selected{};
    selected.state = selected.stateMask = LVIS_SELECTED | LVIS_FOCUSED;
    SendMessageW(list, LVM_SETITEMSTATE, 7, reinterpret_cast<LPARAM>(&selected));
    QWidget* view = static_cast<QAbstractScrollArea*>(user::WindowOf(list)->Widget())->viewport();
    QImage target(view->size(), QImage::Format_RGB32);
    for (auto _ : state) {
        // Every row is visible: the control erases, asks the parent for all 200 rows and shows them.
        view->render(&target);
        benchmark::DoNotOptimize(target.constBits());
    }
    state.counters["rows"] = static_cast<double>(SendMessageW(list, LVM_GETCOUNTPERPAGE, 0, 0));
}
BENCHMARK(BM_OwnerDrawnFullRepaint)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
