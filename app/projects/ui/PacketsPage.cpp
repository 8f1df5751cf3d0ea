/*
 * Binds a project's capture patterns to a packet editor and passes the window's print, export and
 * clipboard requests on to it. The constructor builds the editor over the page's rows, prepares
 * the display settings and then runs initRenderers, which later changes of settings or data blocks
 * run through again. The rows are given pointers to the project's patterns and data-block list,
 * not page-owned copies, so the settings object has to outlive the page.
 */
#include "app/projects/ui/PacketsPage.h"

#include "app/projects/capture/PacketPageRules.h"
#include "app/model/USBPacket.h"
#include "app/projects/AnalPrjSettings.h"
#include "app/model/DisplaySettings.h"
#include "app/projects/ui/ProjectWindowHost.h"
#include "platform/File.h"

#include <wx/bookctrl.h>
#include <wx/docview.h>
#include <wx/sizer.h>

CAnalPacketsPage::CAnalPacketsPage(wxWindow* parent, wxDocument*, CAnalPrjSettings* settings,
                                   const CDisplaySettings* viewer)
    : wxPanel(parent, 309, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL, "CAnalPacketsPage"),
      m_pSettings(settings)
{
    // The editor is handed the array of row pointers, so both arrays are members of fixed size
    // whose addresses hold for the page's life.
    for (int i = 0; i < kPatternCount; ++i)
        m_rowPtrs[static_cast<size_t>(i)] = &m_rows[static_cast<size_t>(i)];
    m_pBorder = new CPacketsBorder;
    m_pBorder->Create(this, CPacketsBorder::kWindowId);
    m_pBorder->SetRows(m_rowPtrs.data(), &m_display);
    m_pBorder->CreateChildControls();
    m_pBorder->SetOwner(this);
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(m_pBorder, 1, wxEXPAND);
    SetSizer(sizer);
    if (viewer)
        packetpage::PrepareDisplaySettings(m_display, *viewer);
    else {
        const CDisplaySettings defaults;
        packetpage::PrepareDisplaySettings(m_display, defaults);
    }
    initRenderers(true);
    // Enter changes nothing on this page.
    Bind(wxEVT_CHAR_HOOK, [this](wxKeyEvent& event) {
        // Returning without Skip swallows the key. While the edit box is shown, Enter goes on to
        // it.
        if ((event.GetKeyCode() == WXK_RETURN || event.GetKeyCode() == WXK_NUMPAD_ENTER) &&
            !m_pBorder->GetEditBox().IsShown())
            return;
        event.Skip();
    });
    if (auto* book = dynamic_cast<wxBookCtrlBase*>(parent))
        book->Bind(wxEVT_BOOKCTRL_PAGE_CHANGING, [this, book](wxBookCtrlEvent& event) {
            event.Skip();
            // Book events travel up from nested controls, so only this book's own event counts,
            // and only when this page is the one being left.
            if (event.GetEventObject() == book && book->GetCurrentPage() == this)
                OnKillActive();
        });
}

CAnalPacketsPage::~CAnalPacketsPage()
{
    // The rows point into the editor window: it goes first.
    if (m_pBorder) {
        // The owner is cleared first, so the editor cannot call back into a page that is being
        // destroyed.
        m_pBorder->SetOwner(nullptr);
        m_pBorder->Destroy();
        m_pBorder = nullptr;
    }
}

wxWindow* CAnalPacketsPage::Make(wxWindow* parent, wxDocument* doc, CAnalPrjSettings* settings)
{
    // The constructor uses the settings without a test, so null is stopped here and the caller
    // gets no page.
    if (!settings)
        return nullptr;
    IProjectWindowHost* app = projectwindowhost::Get();
    return new CAnalPacketsPage(parent, doc, settings, app ? app->GetDisplaySettings() : nullptr);
}

void CAnalPacketsPage::initRenderers(bool atCreation)
{
    const BYTE speed = packetpage::PatternSpeed(m_pSettings->GetAnalyzerSpeed(), atCreation);
    CMnemonicSet& patterns = m_pSettings->m_capturePatterns;
    for (int i = 0; i < kPatternCount; ++i) {
        CPacketRowRenderer& row = m_rows[static_cast<size_t>(i)];
        // A set with fewer than eight patterns leaves the rest of the rows with a null packet:
        // with five patterns, rows 5 to 7 have none.
        CUSBPacket* pattern = i < patterns.GetCount() ? patterns.GetPattern(i) : nullptr;
        if (pattern) {
            pattern->SetSpeed(speed);
            pattern->SetDataBlockList(&m_pSettings->m_dataBlocks);
        }
        m_pBorder->ConnectRow(row);
        row.SetPidFieldTable(&m_table);
        row.SetEditMode(1);
        row.SetDataBlockList(&m_pSettings->m_dataBlocks);
        row.SetPacket(pattern);
        row.SetDataEditable(TRUE);
    }
    m_pBorder->Redraw();
}

void CAnalPacketsPage::ApplySettingsToRows()
{
    initRenderers(false);
}

void CAnalPacketsPage::ApplyDisplaySettings(const CDisplaySettings* viewer)
{
    const CDisplaySettings defaults;
    packetpage::PrepareDisplaySettings(m_display, viewer ? *viewer : defaults);
    initRenderers(false);
    Refresh();
}

void CAnalPacketsPage::RefreshDataBlocks()
{
    // The file is read before the rows are bound again, so they are set up against the new list.
    m_pSettings->LoadDataBlockFile(m_pSettings->m_strDataBlockFile);
    initRenderers(false);
    Refresh();
}

void CAnalPacketsPage::OnKillActive()
{
    // A click takes a value being typed into the editor's field.
    wxMouseEvent down(wxEVT_LEFT_DOWN);
    // ProcessEvent runs the handler at once, so the editor has dealt with the click before the
    // page change goes on.
    down.SetEventObject(m_pBorder);
    down.SetPosition(wxPoint(0, 0));
    m_pBorder->GetEventHandler()->ProcessEvent(down);
}

void CAnalPacketsPage::Print()
{
    m_pBorder->Print();
}

bool CAnalPacketsPage::SaveAsText(const CString& path, CString& error)
{
    try {
        // Only a CFileException becomes an error text; other exceptions pass to the caller.
        m_pBorder->SaveAsText(path);
        return true;
    } catch (const CFileException&) {
        error.Format("The file %s could not be written.", path.c_str());
        return false;
    }
}

void CAnalPacketsPage::Copy()
{
    m_pBorder->CopyToClipboard();
}

void CAnalPacketsPage::Cut()
{
    // The eight pattern slots are fixed: Cut copies them and removes nothing.
    m_pBorder->CopyToClipboard();
}

void CAnalPacketsPage::Paste()
{
    m_pBorder->PasteFromClipboard();
}
