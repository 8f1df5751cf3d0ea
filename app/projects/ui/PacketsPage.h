// CAnalPacketsPage: the "Packet" page of the advanced capture and custom
// project windows. It shows the project's eight packet patterns in the
// packet editor (CPacketsBorder), with display settings of its own made
// for editing patterns (app/projects/capture/PacketPageRules.h); every edit
// changes the project's patterns. Its window's Print, Export, Copy, Cut
// (which copies and removes nothing: the eight pattern slots are fixed)
// and Paste go to the editor.
#pragma once

#include "app/projects/capture/ProjectPageActions.h"
#include "app/model/DisplaySettings.h"
#include "app/model/PidFieldTable.h"
#include "app/render/PacketRowRenderer.h"
#include "app/sequencer/ui/PacketsBorder.h"

#include <array>
#include <wx/panel.h>

class CAnalPrjSettings;
class wxDocument;

class CAnalPacketsPage : public wxPanel, public CProjectPageActions, public IPacketsBorderOwner
{
public:
    static constexpr const char* kTitle = "Packet";
    static constexpr int kPatternCount = 8;

    // viewer: the program's viewer display settings the page's own are
    // made from (may be null: the defaults). The document is not needed:
    // the page edits the settings given.
    CAnalPacketsPage(wxWindow* parent, wxDocument* doc, CAnalPrjSettings* settings, const CDisplaySettings* viewer);
    ~CAnalPacketsPage() override;

    static wxWindow* Make(wxWindow* parent, wxDocument* doc, CAnalPrjSettings* settings);

    CPacketsBorder* GetEditor() const { return m_pBorder; }
    const CDisplaySettings& GetDisplaySettings() const { return m_display; }
    CPacketRowRenderer& GetRow(int i) { return m_rows[static_cast<size_t>(i)]; }

    // The viewer's display settings changed: the page's are made again.
    void ApplyDisplaySettings(const CDisplaySettings* viewer);
    // The project's data-block file changed: read again, rows bound again.
    void RefreshDataBlocks();
    // Leaving the page: a value being typed is taken.
    void OnKillActive();

    // IPacketsBorderOwner: the rows are bound again (speed as it is).
    void ApplySettingsToRows() override;

    bool CanPrint() const override { return true; }
    void Print() override;
    bool CanExport() const override { return true; }
    bool SaveAsText(const CString& path, CString& error) override;
    bool CanEdit() const override { return true; }
    void Copy() override;
    void Cut() override;
    void Paste() override;

private:
    void initRenderers(bool atCreation);

    CAnalPrjSettings* m_pSettings;
    CDisplaySettings m_display;
    CPidFieldTable m_table;
    std::array<CPacketRowRenderer, kPatternCount> m_rows;
    std::array<CPacketRowRenderer*, kPatternCount> m_rowPtrs{};
    CPacketsBorder* m_pBorder = nullptr;
};
