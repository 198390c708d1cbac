// The base of every dialog of the editor: the modal run from a template of the program's
// resources, the message router, full-screen set-up with the Done button and the soft-key bar.
#pragma once

#include "platform/user/dialog.h"
#include "platform/wintypes.h"

class CResFactory;

class CDialog {
public:
    CDialog(CResFactory* factory, UINT dialogResourceId, UINT menuBarResourceId);
    virtual ~CDialog() = default;
    CDialog(const CDialog&) = delete;
    CDialog& operator=(const CDialog&) = delete;

    // True when the dialog ended with the OK command (result 1).
    virtual bool DoModal(HWND owner) = 0;
    virtual INT_PTR DialogProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
    virtual void OnPaint(HWND hwnd, WPARAM wParam, LPARAM lParam);
    virtual bool OnNotify(HWND hwnd, WPARAM wParam, LPARAM lParam);
    virtual bool OnCommand(HWND hwnd, WPARAM wParam, LPARAM lParam);
    virtual bool OnOK(HWND hwnd, WPARAM wParam, LPARAM lParam);
    virtual void OnHScroll(HWND hwnd, WPARAM wParam, LPARAM lParam);
    virtual void OnInitDialog(HWND hwnd);

    HWND GetWindow() const { return hwnd; }

protected:
    // Steps of DoModal shared by every class: the template found among the factory's
    // resources and run with the class's own procedure. False when it cannot be run.
    bool RunTemplate(HWND owner, DLGPROC procedure);

    CResFactory* factory;
    DWORD dialogResourceId; // unsigned 16-bit id in a 32-bit word
    DWORD menuBarResourceId;
    HWND hwnd = nullptr;
    HWND menuBar = nullptr;
};

// Gives a dialog class its own current-object reference and static procedure, so that
// dialogs of different classes nest while one class runs one dialog at a time.
template <typename Derived>
class CModalDialog : public CDialog {
public:
    using CDialog::CDialog;

    bool DoModal(HWND owner) override
    {
        // A second dialog of a class already running would take over the first one's messages.
        if (current)
            return false;
        current = static_cast<Derived*>(this);
        const bool ok = RunTemplate(owner, &StaticDialogProc);
        current = nullptr;
        return ok;
    }

    static INT_PTR StaticDialogProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
    {
        return current ? current->DialogProc(hwnd, message, wParam, lParam) : 0;
    }

    static inline Derived* current = nullptr;
};
