// CDevEmTrafficPage: the exerciser traffic page of the OTG dual-role
// sheet: the host exerciser's program page over the project's settings
// (marked as a device-emulation program), inside a page of the sheet. The
// OTG window reaches its program editor for the Edit commands.
#pragma once

#include "app/emulation/ui/AnalAdvDevModeSheet.h"

class CAnalAdvDevModeDoc;
class CAnalExrSplitsPage;
class CExrProgramPane;

class CDevEmTrafficPage : public CDevEmPage
{
public:
    static constexpr const char* kTitle = "Exerciser Traffic";

    CDevEmTrafficPage(wxWindow* parent, CAnalAdvDevModeDoc* doc);

    void OnSetActive() override;
    void OnApply() override;
    void OnRelease() override;

    // The traffic of the settings again (after a speed change or a new
    // device): the editor refreshed, its cursors reset.
    void RefreshEditor();
    // The editor lets go of the program's rows (before a project file
    // replaces the program's transfers); RefreshEditor shows them again.
    void DropRows();
    CAnalExrSplitsPage* GetTrafficPage() const { return m_pPage; }
    CExrProgramPane* GetProgramPane() const;

private:
    void markEmulation();

    CAnalAdvDevModeDoc* m_pDoc;
    CAnalExrSplitsPage* m_pPage = nullptr;
};
