// The editor's main window: the open skin document and its six live preview items, the item
// list, the part list with its "shown" checkboxes and the "Menu" button above the preview
// canvas. Split by concern: the window (garbwise_dialog.cpp), the canvas
// (garbwise_dialog_canvas.cpp) and the commands (garbwise_dialog_commands.cpp).
#pragma once

#include "ui/dialog.h"

struct PtrArray;
class CVantelSkin;
class CVantelItem;
class IBrightness;

class CGarbwiseDialog : public CModalDialog<CGarbwiseDialog> {
public:
    CGarbwiseDialog(CResFactory* factory, UINT dialogResourceId, UINT menuBarResourceId);
    ~CGarbwiseDialog() override;

    INT_PTR DialogProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) override;
    void OnPaint(HWND hwnd, WPARAM wParam, LPARAM lParam) override;
    bool OnNotify(HWND hwnd, WPARAM wParam, LPARAM lParam) override;
    bool OnCommand(HWND hwnd, WPARAM wParam, LPARAM lParam) override;
    bool OnOK(HWND hwnd, WPARAM wParam, LPARAM lParam) override;
    void OnInitDialog(HWND hwnd) override;

    // The window.
    void OpenSkin(int catalogueIndex);
    void SelectItem(int index);
    void StorePartChecks();
    bool IsPartChecked(int row);
    void SelectPart(int row);

    // The canvas.
    int HitTestPart(int x, int y);
    bool HitTestSizeHandle(int x, int y);
    void OnStylusDown(HWND hwnd, int x, int y);
    void OnStylusMove(HWND hwnd, int x, int y);
    void OnStylusUp(HWND hwnd, int x, int y);

    // The commands.
    HMENU BuildMainMenu();
    void ShowMainMenu();
    HMENU BuildPartMenu(int part);
    void ShowPartMenu();
    void SaveAs();
    void ChangeIcon();
    void TuneZones();
    void CustomizeColor();
    void ToggleBold();
    void CopyGeometry(bool toBrightness);
    void EditGeometry();
    void EditLabel();
    void EditColors();

    // A skin to open when the window starts (a path named on the command line); the text must
    // live until then.
    static void SetStartPath(const WCHAR* path);

    // For tests and the desktop frame: what the window holds.
    CVantelSkin* GetSkin() const { return skin; }
    const WCHAR* GetSkinPath() const { return skinPath; }
    CVantelItem* GetCurrentItem() const { return currentItem; }
    int GetCurrentIndex() const { return currentIndex; }
    PtrArray* GetCatalogue() const { return catalogue; }
    RECT GetPreviewArea() const { return previewArea; }
    // The part list's selection mark: the current part, or -1.
    int CurrentPart();

private:
    // Opens the skin file at path; false (with the message box shown) when it cannot be read.
    bool OpenSkinFile(const WCHAR* path);
    RECT PartRect(int part) const;
    bool PartShown(int part) const;
    void SavePrompt();
    // Writes the document to path; a failure is reported and the document stays open.
    bool WriteSkin(const WCHAR* path);
    void ReapplyCurrentStyle();

    HWND itemList = nullptr;
    HWND partList = nullptr;
    PtrArray* catalogue = nullptr;
    CVantelSkin* skin = nullptr;
    WCHAR* skinPath = nullptr;
    RECT previewArea{0, 0, 0, 0};
    int currentIndex = -1;
    PtrArray* items = nullptr;
    IBrightness* backlight = nullptr;
    CVantelItem* currentItem = nullptr;
    bool partChecksChanged = false;
    HPEN dashedPen = nullptr;
    int dragOffsetX = 0;
    int dragOffsetY = 0;
    int dragPart = -1;
    RECT dragRect{0, 0, 0, 0};
    bool resizing = false;
};
