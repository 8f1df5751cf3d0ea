/*
 * Runs the report's panel: a tool bar, the object number box and a notebook with one grid per
 * report page, all working on the report held in m_data. OnInitialUpdate rebuilds the panel, so
 * the report must be in m_data before it is called. SelectCell turns a picked row into a link with
 * a range of object numbers; OnNext, OnPrevious and OnGoTo move within that range, store the
 * number and send EVT_STR_GOTO to the owner. The output commands read the same report and pass it
 * on to the text, sheet and print code.
 */
#include "statreport/STRFormView.h"

#include "platform/MessageBox.h"
#include "platform/wx/Text.h"
#include "statreport/ReportGridModel.h"
#include "statreport/ReportOutput.h"
#include "statreport/STRDialogs.h"
#include "statreport/STRPrintout.h"
#include "statreport/WorkbookWriter.h"

#include <wx/aui/auibar.h>

#include <algorithm>
#include <ctime>
#include <wx/artprov.h>
#include <wx/filedlg.h>
#include <wx/filename.h>
#include <wx/print.h>
#include <wx/utils.h>
#include <wx/button.h>
#include <wx/choice.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/valtext.h>

#include <wx/imaglist.h>
#include <wx/notebook.h>
#include <wx/sizer.h>

using platform::wx::ToWx;

// Both are command events, so they climb from the panel through its parents until one handles
// them. EVT_STR_GOTO is sent without a number; the chosen one stands in the report's
// m_nSearchObjectNum.
wxDEFINE_EVENT(EVT_STR_GOTO, wxCommandEvent);
wxDEFINE_EVENT(EVT_STR_CLOSE, wxCommandEvent);

CSTRFormView::CSTRFormView(wxWindow* parent, wxWindowID id) : wxPanel(parent, id)
{
    auto* bar = new wxBoxSizer(wxHORIZONTAL);
    m_toolbar = new wxAuiToolBar(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxAUI_TB_DEFAULT_STYLE);
    struct SFormTool
    {
        int id;
        wxArtID art;
        const char* tip;
    };
    // The outputs, the Setting dialog, then the jumps; 0 a separator.
    const SFormTool tools[] = {
        {kExportId, wxART_REPORT_VIEW, "Export to spreadsheet"},
        {kSaveTextId, wxART_FILE_SAVE_AS, "Save as text"},
        {0, {}, nullptr},
        {kPrintId, wxART_PRINT, "Print"},
        {kPrintPreviewId, wxART_FIND, "Print Preview"},
        {0, {}, nullptr},
        {kSettingId, wxART_LIST_VIEW, "Show report display setting dialog"},
        {0, {}, nullptr},
        {kPreviousId, wxART_GO_BACK, "Jump to previouse object on viewer (F4)"},
        {kNextId, wxART_GO_FORWARD, "Jump to next object on viewer (F3)"},
        {0, {}, nullptr},
        {kGoToId, wxART_GOTO_LAST, "Jump to object on viewer (F5)"},
    };
    for (const SFormTool& tool : tools) {
        if (!tool.id) {
            m_toolbar->AddSeparator();
            continue;
        }
        m_toolbar->AddTool(tool.id, tool.tip, wxArtProvider::GetBitmap(tool.art, wxART_TOOLBAR, wxSize(16, 16)),
                           tool.tip);
    }
    m_toolbar->Realize();
    bar->Add(m_toolbar, 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 2);
    m_number = new wxTextCtrl(this, kObjectNumberId, "1", wxDefaultPosition, wxSize(60, -1),
                              wxTE_CENTRE | wxTE_PROCESS_ENTER, wxTextValidator(wxFILTER_DIGITS));
    bar->Add(m_number, 0, wxALIGN_CENTER_VERTICAL | wxLEFT | wxRIGHT, 4);
    m_linkText = new wxStaticText(this, kLinkTextId, wxEmptyString);
    bar->Add(m_linkText, 1, wxALIGN_CENTER_VERTICAL | wxRIGHT, 4);
    m_moveLabel = new wxStaticText(this, kMoveLabelId, "Move");
    bar->Add(m_moveLabel, 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 4);
    m_cursor = new wxChoice(this, kCursorId);
    bar->Add(m_cursor, 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 4);
    auto* close = new wxButton(this, kCloseId, "X", wxDefaultPosition, wxDefaultSize, wxBU_EXACTFIT);
    bar->Add(close, 0, wxALIGN_CENTER_VERTICAL);

    m_tabs = new wxNotebook(this, kTabsId);
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(bar, 0, wxEXPAND | wxALL, 2);
    sizer->Add(m_tabs, 1, wxEXPAND);
    SetSizer(sizer);
    // Has to wait until the tool bar, the number box and the link text exist, since it changes all
    // three.
    EnableLinkControls(FALSE);

    Bind(wxEVT_TOOL, [this](wxCommandEvent&) { OnPrevious(); }, kPreviousId);
    Bind(wxEVT_TOOL, [this](wxCommandEvent&) { OnNext(); }, kNextId);
    Bind(wxEVT_TOOL, [this](wxCommandEvent&) { OnGoTo(); }, kGoToId);
    Bind(wxEVT_TOOL, [this](wxCommandEvent&) { OnSetting(); }, kSettingId);
    Bind(wxEVT_TOOL, [this](wxCommandEvent&) { OnSaveAsText(); }, kSaveTextId);
    Bind(wxEVT_TOOL, [this](wxCommandEvent&) { OnExportToSpreadsheet(); }, kExportId);
    Bind(wxEVT_TOOL, [this](wxCommandEvent&) { OnFilePrint(); }, kPrintId);
    Bind(wxEVT_TOOL, [this](wxCommandEvent&) { OnPrintPreview(); }, kPrintPreviewId);
    Bind(wxEVT_SIZE, &CSTRFormView::onSize, this);
    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnTorviskClose(); }, kCloseId);
    // Comes from typing only: showNumber sets the text with ChangeValue, which sends no event, and
    // updates the buttons itself.
    m_number->Bind(wxEVT_TEXT, [this](wxCommandEvent&) { updateButtons(); });
    m_cursor->Bind(wxEVT_CHOICE, [this](wxCommandEvent&) {
        CSTRReportItems& items = m_data.GetReportData();
        // Choice entries and m_cursorIds run parallel, so the selected position is the index of
        // the id.
        const int at = m_cursor->GetSelection();
        if (at >= 0 && at < items.m_cursorIds.GetSize())
            items.m_nSelectedCursor = items.m_cursorIds[at];
    });
    m_tabs->Bind(wxEVT_NOTEBOOK_PAGE_CHANGED, [this](wxBookCtrlEvent& event) {
        // Skipping lets the notebook do its own part of the page change. The link controls go off
        // afterwards because the picked row was not picked on the page now shown.
        event.Skip();
        if (CSTRReportGrid* grid = GetGrid(event.GetSelection()))
            grid->RefreshPage(false);
        EnableLinkControls(FALSE);
    });
    // wxEVT_CHAR_HOOK reaches the panel before the focused child gets the key, so the shortcuts
    // work from the grid and from the number box alike.
    Bind(wxEVT_CHAR_HOOK, &CSTRFormView::onKey, this);
}

namespace {

std::tm localNow()
{
    const std::time_t now = std::time(nullptr);
    std::tm date{};
    // localtime_r fills the caller's own struct, so a later time conversion elsewhere cannot
    // change the result.
    localtime_r(&now, &date);
    return date;
}

} // namespace

CSTRFormView::~CSTRFormView()
{
    // Saved first, while the members and child windows are still there to be read.
    SaveCfgData();
    // m_images owns the list and goes with the members, before the base class destroys the
    // notebook; the notebook must not be left holding a deleted list.
    m_tabs->SetImageList(nullptr);
}

void CSTRFormView::onSize(wxSizeEvent& event)
{
    // Laid out in at least the smallest size; what does not fit is cut off.
    const wxSize client = GetClientSize();
    if (GetSizer())
        GetSizer()->SetDimension(0, 0, std::max(client.x, kMinWidth), std::max(client.y, kMinHeight));
    // Marks the event as handled; the default handling would lay the sizer out again at the real
    // client size and undo the minimum.
    event.Skip(false);
}

int CSTRFormView::GetCurrentPage() const
{
    // -1 stands for a notebook without tabs; GetGrid answers it with null.
    return m_tabs->GetPageCount() ? m_tabs->GetSelection() : -1;
}

void CSTRFormView::OnSetting()
{
    CSTRReportItems& items = m_data.GetReportData();
    if (items.GetPageCount() == 0)
        return;
    // A selection of -1 opens the dialog on the first page.
    CSTRSettingDlg dialog(this, items, std::max(0, GetCurrentPage()));
    if (dialog.ShowModal() != wxID_OK)
        return;
    // The dialog may have changed the columns of any page: each is folded
    // anew, not only the one shown.
    for (size_t p = 0; p < m_tabs->GetPageCount(); ++p)
        if (CSTRReportGrid* grid = GetGrid(static_cast<int>(p)))
            grid->RefreshPage(true);
    // The columns may have changed under the picked row, so a row has to be picked again before
    // the link controls work.
    EnableLinkControls(FALSE);
}

void CSTRFormView::SetImageList(wxImageList* images)
{
    // The notebook gets the new list before reset deletes the old one, so it never points to a
    // deleted list. SetImageList does not take ownership; m_images does.
    m_tabs->SetImageList(images);
    m_images.reset(images);
}

CSTRReportGrid* CSTRFormView::GetGrid(int page) const
{
    // Callers may pass the notebook's selection as it is: -1, or an index past the last tab, gives
    // null, as does a page of another type.
    if (page < 0 || page >= static_cast<int>(m_tabs->GetPageCount()))
        return nullptr;
    return dynamic_cast<CSTRReportGrid*>(m_tabs->GetPage(static_cast<size_t>(page)));
}

BOOL CSTRFormView::SelectCell(int page, int row, int)
{
    CSTRReportItems& items = m_data.GetReportData();
    // SelectRow finds the row's link column itself, which is why the third argument has no name. A
    // negative answer means that there is nothing to jump to, and the owner is not told.
    const int linkColumn = strgrid::SelectRow(items, page, row);
    if (linkColumn < 0) {
        EnableLinkControls(FALSE);
        return FALSE;
    }
    m_nLinkColumn = linkColumn;
    CCellData* link = items.GetCell(page, linkColumn, row);
    // The link cell's integer value is the highest object number: with a value of 12, Next stops
    // at 12. The number currently chosen is kept apart from it, as the cell's object number.
    m_nLinkMax = link->GetValue().m_nValue;
    m_linkText->SetLabel(ToWx(strgrid::LinkDescription(items, page, row, linkColumn)));
    EnableLinkControls(TRUE);
    showNumber(items.m_nSearchObjectNum);
    Layout();
    tellOwner();
    return TRUE;
}

void CSTRFormView::EnableLinkControls(BOOL enable)
{
    // The flag is set first because updateButtons reads it. The tools are not enabled here
    // directly, since Next and Previous depend on the number as well.
    m_bLinkEnabled = enable;
    m_number->Enable(enable != FALSE);
    m_linkText->Enable(enable != FALSE);
    updateButtons();
}

int CSTRFormView::GetShownNumber() const
{
    long number = 0;
    // An empty box counts as 0. With a link of 5 objects Next then stays enabled and leads to 1.
    return m_number->GetValue().ToLong(&number) ? static_cast<int>(number) : 0;
}

void CSTRFormView::updateButtons()
{
    const int number = GetShownNumber();
    // At number 12 of 12 Next is off, and at m_nLinkMin Previous is off. Go To asks only for a
    // link, as OnGoTo checks the range itself and tells the user.
    m_toolbar->EnableTool(kNextId, m_bLinkEnabled && number < m_nLinkMax);
    m_toolbar->EnableTool(kPreviousId, m_bLinkEnabled && number > m_nLinkMin);
    m_toolbar->EnableTool(kGoToId, m_bLinkEnabled != FALSE);
    // EnableTool on a wxAuiToolBar changes only the stored state; the repaint makes it visible.
    m_toolbar->Refresh();
}

CCellData* CSTRFormView::linkCell() const
{
    const CSTRReportItems& items = m_data.GetReportData();
    // Looked up anew on each call from the page and row stored in the report, so no cell pointer
    // is kept that a new report could leave dangling. The result may be null, and callers test
    // m_bLinkEnabled as well.
    return items.GetCell(items.m_nSearchSelectedPage, m_nLinkColumn, items.m_nSelectedRowIndex);
}

void CSTRFormView::showNumber(int number)
{
    m_number->ChangeValue(wxString::Format("%d", number));
    updateButtons();
}

void CSTRFormView::tellOwner()
{
    wxCommandEvent event(EVT_STR_GOTO, GetId());
    event.SetEventObject(this);
    // Runs the owner's handler before it returns, so callers have to store the new number in the
    // report first.
    ProcessWindowEvent(event);
}

BOOL CSTRFormView::OnNext()
{
    CCellData* link = linkCell();
    // Counts from the number in the box, not from the one stored: after typing 7, Next goes to 8.
    const int number = GetShownNumber();
    if (!m_bLinkEnabled || !link || number >= m_nLinkMax)
        return FALSE;
    showNumber(number + 1);
    // The number goes to two places: the link cell remembers it for its own row, while
    // m_nSearchObjectNum is the one belonging to the current search.
    link->SetObjectNumber(number + 1);
    m_data.GetReportData().m_nSearchObjectNum = number + 1;
    tellOwner();
    return TRUE;
}

BOOL CSTRFormView::OnPrevious()
{
    CCellData* link = linkCell();
    // Mirrors OnNext with m_nLinkMin as the limit; at the limit nothing changes and the owner
    // hears nothing.
    const int number = GetShownNumber();
    if (!m_bLinkEnabled || !link || number <= m_nLinkMin)
        return FALSE;
    showNumber(number - 1);
    link->SetObjectNumber(number - 1);
    m_data.GetReportData().m_nSearchObjectNum = number - 1;
    tellOwner();
    return TRUE;
}

BOOL CSTRFormView::OnGoTo()
{
    CCellData* link = linkCell();
    if (!m_bLinkEnabled || !link)
        return FALSE;
    const int number = GetShownNumber();
    m_data.GetReportData().m_nSearchObjectNum = number;
    // The limit is taken from the cell again, so the check goes by the cell's present value.
    m_nLinkMax = link->GetValue().m_nValue;
    // With a link of 12 objects, a typed 15 brings up the message, the box returns to the cell's
    // last number and the owner is not told.
    if (number < m_nLinkMin || number > m_nLinkMax) {
        AfxMessageBox(kRangeText + link->GetValueStr(), MB_OK);
        showNumber(link->GetObjectNumber());
        return FALSE;
    }
    link->SetObjectNumber(number);
    tellOwner();
    if (CSTRReportGrid* grid = GetGrid(m_tabs->GetSelection()))
        grid->SetFocus();
    return TRUE;
}

void CSTRFormView::OnTorviskClose()
{
    wxCommandEvent event(EVT_STR_CLOSE, GetId());
    event.SetEventObject(this);
    // SaveCfgData still runs on this panel after the owner's handler returns, so a handler must
    // not delete the panel on the spot.
    ProcessWindowEvent(event);
    SaveCfgData();
}

void CSTRFormView::onKey(wxKeyEvent& event)
{
    const CSTRReportItems& items = m_data.GetReportData();
    // A return uses up the key; a break leads to Skip below, which passes it on to the focused
    // control. Without an active link, Enter and the function keys therefore keep their usual
    // effect there.
    switch (event.GetKeyCode()) {
    case WXK_RETURN:
    case WXK_NUMPAD_ENTER:
    case WXK_F5:
        if (m_bLinkEnabled) {
            OnGoTo();
            return;
        }
        break;
    case WXK_ESCAPE:
        OnTorviskClose();
        return;
    case WXK_F3:
        // The keys compare the report's object number, the buttons the one
        // shown.
        if (m_bLinkEnabled && items.m_nSearchObjectNum < m_nLinkMax) {
            // OnNext counts from the box, so the report's number is put there first: with 9 typed
            // but 4 stored, F3 goes to 5.
            showNumber(items.m_nSearchObjectNum);
            OnNext();
            return;
        }
        break;
    case WXK_F4:
        if (m_bLinkEnabled && items.m_nSearchObjectNum > m_nLinkMin) {
            showNumber(items.m_nSearchObjectNum);
            OnPrevious();
            return;
        }
        break;
    default:
        break;
    }
    event.Skip();
}

void CSTRFormView::OnInitialUpdate()
{
    // The old grids go first, before any state they were built on is replaced.
    m_tabs->DeleteAllPages();
    // No row of the new report is picked yet: the bar keeps nothing of the
    // row picked in the report before.
    m_linkText->SetLabel(wxEmptyString);
    m_nLinkMax = 0;
    m_nLinkColumn = -1;
    showNumber(1);
    EnableLinkControls(FALSE);
    CSTRReportItems& items = m_data.GetReportData();
    // The cursor choice, or neither the box nor its label without cursors.
    m_cursor->Clear();
    for (int i = 0; i < items.m_cursorNames.GetSize(); ++i)
        m_cursor->Append(ToWx(items.m_cursorNames[i]));
    for (int i = 0; i < items.m_cursorIds.GetSize(); ++i)
        if (items.m_cursorIds[i] == items.m_nSelectedCursor)
            m_cursor->SetSelection(i);
    m_cursor->Show(!m_cursor->IsEmpty());
    m_moveLabel->Show(!m_cursor->IsEmpty());
    // Settings are loaded before the pages are initialized and the grids made, so the first
    // drawing already follows them.
    if (items.GetPageCount() > 0)
        LoadCfgData();
    // The cursor the file chose.
    for (int i = 0; i < items.m_cursorIds.GetSize(); ++i)
        if (items.m_cursorIds[i] == items.m_nSelectedCursor)
            m_cursor->SetSelection(i);
    // Every page is initialized and the filter values are collected before the first grid exists,
    // because each grid is refreshed as soon as it is added.
    for (int p = 0; p < items.GetPageCount(); ++p)
        strgrid::InitializePage(*items.GetPage(p));
    strgrid::BuildFilterValues(items);
    const int images = m_tabs->GetImageList() ? m_tabs->GetImageList()->GetImageCount() : 0;
    for (int p = 0; p < items.GetPageCount(); ++p) {
        CSTRReportDataItem* page = items.GetPage(p);
        auto* grid = new CSTRReportGrid(m_tabs, this, &items, p);
        // Page p takes image p. With three images the fourth page gets -1, which means a tab
        // without an image.
        m_tabs->AddPage(grid, ToWx(page->GetHeader()), p == 0, p < images ? p : -1);
        grid->RefreshPage(true);
    }
    // The cursor box and its label may have appeared or gone, which changes the space for the rest
    // of the bar.
    Layout();
}

std::string CSTRFormView::chooseOutputFile(const char* title, const char* filter, const char* extension)
{
    wxFileDialog chooser(this, title, ToWx(m_data.GetUserDataDir()), kNewFileName, filter,
                         wxFD_SAVE | wxFD_OVERWRITE_PROMPT);
    // Cancel gives an empty path, which the callers take as the sign to stop.
    if (chooser.ShowModal() != wxID_OK)
        return {};
    // A name typed without an extension gets the output's own.
    wxFileName name(chooser.GetPath());
    // "report" becomes "report.txt" in a text save, while "report.dat" keeps the extension that
    // was typed.
    if (!name.HasExt())
        name.SetExt(extension);
    return name.GetFullPath().utf8_string();
}

void CSTRFormView::OnSaveAsText()
{
    CSTRReportItems& items = m_data.GetReportData();
    const std::string path = chooseOutputFile(kTextTitle, kTextFilter, "txt");
    if (path.empty())
        return;
    // The busy cursor lasts until this object goes out of scope, so it covers selecting,
    // formatting and writing.
    wxBusyCursor wait;
    std::string error;
    if (!strout::WriteTextReport(path, strout::FormatTextReport(strout::SelectOutput(items), localNow()), error))
        AfxMessageBox(error.c_str(), MB_OK | MB_ICONERROR);
}

void CSTRFormView::OnExportToSpreadsheet()
{
    CSTRReportItems& items = m_data.GetReportData();
    const std::string path = chooseOutputFile(kSheetTitle, kSheetFilter, "xlsx");
    if (path.empty())
        return;
    wxBusyCursor wait;
    std::string error;
    // Takes the same selection as the text output but uses the raw values, so numbers reach the
    // sheet as numbers, not in the column's display format.
    if (!strout::WriteWorkbook(path, strout::SheetCells(strout::SelectOutput(items)), error))
        AfxMessageBox(error.c_str(), MB_OK | MB_ICONERROR);
}

bool CSTRFormView::printWithToolkit(wxPrintout& printout)
{
    wxPrintData settings;
    if (!settings.IsOk()) {
        AfxMessageBox(strout::kNoPrinterMessage, MB_OK | MB_ICONEXCLAMATION);
        return false;
    }
    wxPrintDialogData dialogData(settings);
    // Has to come before the printer is made, because wxPrinter copies the dialog data.
    dialogData.EnablePrintToFile(false);
    wxPrinter printer(&dialogData);
    // The last argument brings up the print dialog first; cancelling it also gives false.
    return printer.Print(this, &printout, true);
}

void CSTRFormView::OnFilePrint()
{
    CSTRReportItems& items = m_data.GetReportData();
    if (items.GetPageCount() == 0)
        return;
    CSTRPrintout printout(items, localNow());
    // m_print, when set, takes the place of the toolkit's dialog and printer. The printout lives
    // on this function's stack, so the callee must be done with it when it returns.
    if (m_print)
        m_print(printout);
    else
        printWithToolkit(printout);
}

void CSTRFormView::OnPrintPreview()
{
    CSTRReportItems& items = m_data.GetReportData();
    if (items.GetPageCount() == 0)
        return;
    // Taken once for both printouts, so a copy printed from the preview carries the same date as
    // the one on screen.
    const std::tm date = localNow();
    // The first printout is drawn on screen, the second is used when the user prints from the
    // preview. The preview owns both, so deleting it frees them too.
    auto* preview = new wxPrintPreview(new CSTRPrintout(items, date), new CSTRPrintout(items, date));
    if (!preview->IsOk()) {
        delete preview;
        return;
    }
    const auto* shown = dynamic_cast<CSTRPrintout*>(preview->GetPrintout());
    auto* frame = new wxPreviewFrame(preview, wxGetTopLevelParent(this), "Print Preview", wxDefaultPosition,
                                     wxSize(900, 700));
    // The preview measures its pages when it draws the first: without a
    // printer to measure them on the user was told, and there is nothing
    // to show.
    frame->Initialize();
    // Initialize has to come first, since it creates the canvas that the page is drawn for.
    preview->RenderPage(1);
    if (!shown || shown->NoPrinter() || shown->Pages().Count() == 0) {
        frame->Destroy();
        return;
    }
    frame->Show();
    // Set only once the frame is shown, so a preview that failed is never handed out by
    // GetPreviewFrame.
    m_preview = frame;
}

wxPreviewFrame* CSTRFormView::GetPreviewFrame() const
{
    return dynamic_cast<wxPreviewFrame*>(m_preview.get());
}
