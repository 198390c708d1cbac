// The "Tune zones" dialog: the red and yellow thresholds of an item's bar, in percent, and
// whether the bar shows every zone at once.
#pragma once

#include "ui/dialog.h"

class ItemStyle;

class CTuneZonesDialog : public CModalDialog<CTuneZonesDialog> {
public:
    CTuneZonesDialog(CResFactory* factory, UINT dialogResourceId, UINT menuBarResourceId);

    bool OnOK(HWND hwnd, WPARAM wParam, LPARAM lParam) override;
    void OnInitDialog(HWND hwnd) override;

    ItemStyle* style = nullptr; // edited in OnOK only; not owned
};
