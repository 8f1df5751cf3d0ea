// CAnalAdvAdvDevModeFormView: the window of the advanced device-emulation
// project (".ade"). It is the easy window with the Supported Commands page
// in its sheet, the host loop counter shown while that page is active, the
// loop markers of every command's traffic checked before the device is
// switched on, the advanced compiler, the advanced kind's files, and the
// Edit menu's Cut, Copy, Paste, Undo and Redo acting on the command
// traffic's editor while the Supported Commands page is active.
#pragma once

#include "app/emulation/ui/AnalAdvDevModeFormView.h"

#include <utility>
#include <vector>

class CAnalAdvAdvDevModeDoc;
class CAnalAdvDevModeCmdResp;
class CExrProgramPane;
class wxMenu;
class wxMenuItem;

class CAnalAdvAdvDevModeFormView : public CAnalAdvDevModeFormView
{
    wxDECLARE_DYNAMIC_CLASS(CAnalAdvAdvDevModeFormView);

public:
    CAnalAdvAdvDevModeFormView();
    ~CAnalAdvAdvDevModeFormView() override;

    void OnActivateView(bool activate, wxView* activeView, wxView* deactiveView) override;
    bool OnClose(bool deleteWindow) override;

    // Default Device and the main frame's New command: the default device
    // after the question; the title is the one the default tables give.
    void OnDefaultDevice() override;
    int SetDefaultDevice(BOOL ask) override;
    void RefreshPages() override;

    CAnalAdvAdvDevModeDoc* GetAdvancedDoc() const;
    CAnalAdvDevModeCmdResp* GetCommandsPage() const;
    bool IsCommandsPageActive() const;

protected:
    int Kind() const override { return 2; }
    const char* DefaultTitle() const override;
    unsigned FrameIcon() const override { return kAdvancedIcon; }
    void InitView() override;
    void StorePages() override;
    bool CheckBeforeActivation(bool on) override;
    BOOL CompileDevice(CString& refusal) override;
    const char* StatusText(bool active) const override;

private:
    void updateRunControls();
    void showLoopCounter();
    // The editor the Edit commands act on: the commands' traffic while
    // their page is active; null otherwise.
    CExrProgramPane* editorPane() const;

    std::vector<std::pair<wxMenu*, wxMenuItem*>> m_editItems;
};
