// What the display commands of a row window's popups reach in the program:
// the pane's display and filter settings, the application's, the colour
// dialog, the pane's row loading and the main frame, which brings every
// open viewer up to date.
#pragma once

#include "app/viewer/RowDisplayCommands.h"

#include <functional>

class CViewerPane;
class wxWindow;

class CPaneDisplayHost : public rowdisplay::IDisplayHost
{
public:
    CPaneDisplayHost(CViewerPane& pane, itemclipboard::IItemSource& items, wxWindow* dialogParent);

    CDisplaySettings& PaneSettings() override;
    CDisplaySettings* GlobalSettings() override;
    CSplitsFilterData& PaneFilter() override;
    CSplitsFilterData* GlobalFilter() override;
    itemclipboard::IItemSource& Items() override { return m_items; }
    std::optional<COLORREF> ChooseColour(COLORREF initial) override;
    void FillRows(bool keepOffset) override;
    void SetHeaderMode(int mode) override;
    void SetRedecodeOnce() override;
    void ApplyDisplaySettings() override;
    void RefreshAllTraceViews() override;

    // Answers the colour dialog instead of showing it (tests).
    std::function<std::optional<COLORREF>(COLORREF)> m_chooseColour;

private:
    CViewerPane& m_pane;
    itemclipboard::IItemSource& m_items;
    wxWindow* m_pDialogParent;
};
