/*
 * Lays a program editor pane over the page and passes the sheet's page events and the window's
 * commands on to it. Construction builds the pane, hooks the notebook if there is one and ends in
 * OnApply; each later activation runs OnApply again through OnSetActive, and leaving the page ends
 * a cell edit. Page and pane work on the same program inside the project settings, so
 * ReleaseProject has to run before those settings are destroyed.
 */
#include "app/exerciser/ui/AnalExrSplitsPage.h"

#include "app/capture/TransferList.h"
#include "app/exerciser/ExrEditHistory.h"
#include "app/exerciser/ui/ExrProgramPane.h"
#include "app/exerciser/ui/ExrProgramPrinting.h"
#include "app/projects/AnalPrjSettings.h"
#include "app/sequencer/PagePrinting.h"
#include "platform/MessageBox.h"

#include <wx/choice.h>
#include <wx/notebook.h>
#include <wx/print.h>

CAnalExrSplitsPage::CAnalExrSplitsPage(wxWindow* parent, wxDocument* document, CAnalPrjSettings* settings)
    : wxPanel(parent, wxID_ANY, wxDefaultPosition, parent ? parent->GetClientSize() : wxDefaultSize,
              wxTAB_TRAVERSAL | wxCLIP_CHILDREN),
      m_pSettings(settings)
{
    if (settings) {
        m_pPane = new CExrProgramPane(document, &settings->m_transfers, &settings->m_exrProgram, &settings->m_endpoints);
        m_pPane->AttachProgram(&settings->m_transfers, settings);
    } else {
        m_pPane = new CExrProgramPane(document, nullptr, nullptr, nullptr);
    }
    m_pPane->Create(592, this);
    m_pPane->SetViewerKind(101);
    m_pPane->SetSize(GetClientSize());
    // The pane follows the page's size except in full screen, where a size event of the page must
    // not shrink it back.
    Bind(wxEVT_SIZE, [this](wxSizeEvent& event) {
        event.Skip();
        if (m_pPane && !m_pPane->IsFullScreen())
            m_pPane->SetSize(0, 0, event.GetSize().x, event.GetSize().y);
    });
    // Focus events do not travel up from child windows, so this runs when the page itself loses
    // the focus, not when a cell editor does.
    Bind(wxEVT_KILL_FOCUS, [this](wxFocusEvent& event) {
        event.Skip();
        EndCellEdit();
    });
    // In a sheet the page is bound again whenever it becomes the active
    // page, and an edit in progress is committed when it is left.
    if (auto* sheet = dynamic_cast<wxNotebook*>(parent)) {
        m_pSheet = sheet;
        sheet->Bind(wxEVT_NOTEBOOK_PAGE_CHANGED, &CAnalExrSplitsPage::onPageChanged, this);
        sheet->Bind(wxEVT_NOTEBOOK_PAGE_CHANGING, &CAnalExrSplitsPage::onPageChanging, this);
    }
    // The first fill cannot wait for a page event, since outside a notebook none comes. With null
    // settings OnApply returns at once.
    OnApply();
}

CAnalExrSplitsPage::~CAnalExrSplitsPage()
{
    if (m_pSheet) {
        m_pSheet->Unbind(wxEVT_NOTEBOOK_PAGE_CHANGED, &CAnalExrSplitsPage::onPageChanged, this);
        m_pSheet->Unbind(wxEVT_NOTEBOOK_PAGE_CHANGING, &CAnalExrSplitsPage::onPageChanging, this);
    }
}

void CAnalExrSplitsPage::ReleaseProject()
{
    // The pane lets go first, while the transfers still exist; the null pointer set afterwards is
    // what OnApply, SetSaveView and ClearProgram test.
    if (m_pPane)
        m_pPane->ReleaseProgram();
    m_pSettings = nullptr;
}

void CAnalExrSplitsPage::onPageChanged(wxBookCtrlEvent& event)
{
    event.Skip();
    // Notebook events are command events and travel up from nested books, so the sender is
    // compared as well as the page. By now the current page is the new one.
    if (m_pSheet && event.GetEventObject() == m_pSheet && m_pSheet->GetCurrentPage() == this)
        OnSetActive();
}

void CAnalExrSplitsPage::onPageChanging(wxBookCtrlEvent& event)
{
    event.Skip();
    // While the change is still pending the current page is the one being left, so the same test
    // as in onPageChanged here means leaving.
    if (m_pSheet && event.GetEventObject() == m_pSheet && m_pSheet->GetCurrentPage() == this)
        OnKillActive();
}

void CAnalExrSplitsPage::OnSetActive()
{
    if (!m_pPane)
        return;
    const int mode = m_pPane->GetAddMode();
    OnApply();
    m_pPane->SetAddMode(mode);
}

bool CAnalExrSplitsPage::OnApply()
{
    if (!m_pPane || !m_pSettings)
        return true;
    m_pPane->AttachProgram(&m_pSettings->m_transfers, m_pSettings);
    if (CExrProgramWnd* canvas = m_pPane->GetCanvas())
        canvas->GetBuilder().SetTransferList(&m_pSettings->m_transfers);
    m_pPane->FillRows(TRUE, FALSE);
    // Speed 0 selects entry 0, speeds 1 and 2 share entry 1, and another value leaves the box as
    // it is.
    if (auto* speed = dynamic_cast<wxChoice*>(m_pPane->GetControl(CViewerPane::IdSpeedCombo))) {
        const BYTE s = m_pSettings->GetExerciserSpeed();
        if (s == 0)
            speed->SetSelection(0);
        else if (s == 1 || s == 2)
            speed->SetSelection(1);
    }
    m_pPane->SetupHostEditor();
    return true;
}

bool CAnalExrSplitsPage::OnKillActive()
{
    if (!m_pPane)
        return false;
    EndCellEdit();
    return true;
}

void CAnalExrSplitsPage::EndCellEdit()
{
    if (m_pPane && m_pPane->GetCanvas())
        m_pPane->GetCanvas()->EndEditing();
}

void CAnalExrSplitsPage::ToggleFullScreen()
{
    if (m_pPane)
        m_pPane->ToggleFullScreen();
}

// A call with true has to be followed by one with false: the first clears the rows and the second
// is what fills them again.
void CAnalExrSplitsPage::SetSaveView(bool saving)
{
    if (!m_pPane || !m_pSettings || m_pPane->IsTransferView())
        return;
    if (saving) {
        m_pPane->ClearRows();
        m_pPane->SetSplitView(TRUE);
        return;
    }
    m_pPane->SetSplitView(FALSE);
    if (CExrProgramWnd* canvas = m_pPane->GetCanvas())
        canvas->GetRowSelection().Clear();
    m_pPane->FillRows(TRUE, FALSE);
}

void CAnalExrSplitsPage::ClearProgram()
{
    if (!m_pPane || !m_pSettings)
        return;
    // The rows go before the transfers they show, so that none is left standing for a removed one.
    m_pPane->ClearRows();
    m_pSettings->m_transfers.RemoveAll();
    m_pPane->Refresh();
}

bool CAnalExrSplitsPage::CanDoPageCommand(pagecmd::ECommand command) const
{
    CExrProgramWnd* canvas = m_pPane ? m_pPane->GetCanvas() : nullptr;
    CExrEditHistory* history = canvas ? canvas->GetEditHistory() : nullptr;
    switch (command) {
    case pagecmd::Undo:
        return history && history->CanUndo();
    case pagecmd::Redo:
        return history && history->CanRedo();
    case pagecmd::FullScreen:
        return m_pPane != nullptr;
    case pagecmd::Paste:
        // Asking the system clipboard at every menu update re-enters the
        // toolkit's clipboard wait; a paste without items does nothing.
        return canvas != nullptr;
    case pagecmd::ImportProgram:
        return canvas && m_pPane->GetEditorKind() != 1;
    case pagecmd::Export:
        return canvas && m_pPane->GetProgramList();
    case pagecmd::Print:
    case pagecmd::PrintPreview:
        // An empty program offers nothing to print.
        return canvas && m_pPane->GetProgramList() && m_pPane->GetProgramList()->GetCount() > 0;
    default:
        return false;
    }
}

bool CAnalExrSplitsPage::ExportPageText(const CString& path)
{
    CString error;
    return m_pPane && m_pPane->GetCanvas() && m_pPane->GetCanvas()->ExportToText(path, error);
}

// The conditions in CanDoPageCommand are not tested again here, so they are the caller's to ask.
// Export has no branch: it needs a path and goes through ExportPageText.
void CAnalExrSplitsPage::DoPageCommand(pagecmd::ECommand command)
{
    if (!m_pPane)
        return;
    if (command == pagecmd::Undo)
        m_pPane->Undo();
    else if (command == pagecmd::Redo)
        m_pPane->Redo();
    else if (command == pagecmd::FullScreen)
        ToggleFullScreen();
    else if (command == pagecmd::Paste && m_pPane->GetCanvas())
        m_pPane->GetCanvas()->Paste(TRUE);
    else if (command == pagecmd::ImportProgram)
        m_pPane->ImportSampleFile();
    else if (command == pagecmd::Print)
        printProgram();
    else if (command == pagecmd::PrintPreview)
        previewProgram();
}

void CAnalExrSplitsPage::printProgram()
{
    EndCellEdit();
    CExrProgramPrintout printout(m_pPane);
    const pageprint::EPrintResult result = pageprint::PrintWithToolkit(this, printout, false);
    if (const char* message = pageprint::PrintMessage(result))
        platform::ShowMessageBox(message, nullptr, MB_OK | MB_ICONEXCLAMATION);
}

void CAnalExrSplitsPage::previewProgram()
{
    EndCellEdit();
    // The preview owns both printouts: the first draws the pages on screen, the second serves
    // printing from the preview window.
    auto* previewer = new wxPrintPreview(new CExrProgramPrintout(m_pPane), new CExrProgramPrintout(m_pPane));
    if (!previewer->IsOk()) {
        // No frame has taken the preview yet, so it is deleted here, and its two printouts with
        // it.
        delete previewer;
        platform::ShowMessageBox(pageprint::kNoPrinterMessage, nullptr, MB_OK | MB_ICONEXCLAMATION);
        return;
    }
    auto* frame = new wxPreviewFrame(previewer, wxGetTopLevelParent(this), "Print Preview", wxDefaultPosition,
                                     wxSize(900, 700));
    // Initialize builds the frame's canvas and control bar and must come before Show. The frame
    // deletes the preview when it closes.
    frame->Initialize();
    frame->Show();
}

CAnalExrSplitsPage* MakeExerciserProgramPage(wxWindow* parent, wxDocument* document, CAnalPrjSettings* settings)
{
    return new CAnalExrSplitsPage(parent, document, settings);
}
