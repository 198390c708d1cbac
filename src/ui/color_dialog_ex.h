// "Edit colors": the colours a skin shares between its items, chosen in a tree and edited with
// the three trackbars directly in the document, with a live sample of the battery bar and the
// brightness slider below.
#pragma once

#include "platform/user/common_controls.h"
#include "ui/dialog.h"

class CGlassRect;
class CVantelSkin;
class ColorSliders;
class ISamplePainter;

class CColorDialogEx : public CModalDialog<CColorDialogEx> {
public:
    CColorDialogEx(CResFactory* factory, UINT dialogResourceId, UINT menuBarResourceId);
    ~CColorDialogEx() override;

    void OnPaint(HWND hwnd, WPARAM wParam, LPARAM lParam) override;
    bool OnNotify(HWND hwnd, WPARAM wParam, LPARAM lParam) override;
    bool OnOK(HWND hwnd, WPARAM wParam, LPARAM lParam) override;
    void OnHScroll(HWND hwnd, WPARAM wParam, LPARAM lParam) override;
    void OnInitDialog(HWND hwnd) override;
    // Borrowed; the caller destroys it after the dialog.
    virtual void SetSamplePainter(ISamplePainter* painter);

    HWND tree = nullptr;
    ColorSliders* sliders = nullptr; // owned; made by OnInitDialog
    CVantelSkin* skin = nullptr;     // not owned; set by the caller before DoModal
    ISamplePainter* samplePainter = nullptr;

private:
    void BuildTree();
    HTREEITEM AddItem(HTREEITEM parent, const WCHAR* text, COLORREF* colour);
    void AddPalette(HTREEITEM parent, const WCHAR* text, CGlassRect* palette);

    HIMAGELIST images = nullptr; // the tree's folder picture; the tree does not own it
};
