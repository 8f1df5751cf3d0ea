/*
 * Shows a project's note for editing and also prints and exports it. Typing goes through
 * onNoteChanged into the settings at once, so the settings hold the current note without a
 * separate store step. The date and time fields are filled only by showTime, from the time kept in
 * the settings. Printing and export take the text from the control. The printout first wraps the
 * note into pages with the printer's measures, then draws one page per call.
 */
#include "app/projects/ui/NotePage.h"

#include "app/projects/ui/ProjectPages.h"
#include "app/projects/capture/NotePageRules.h"
#include "app/projects/ui/ProjectPagePrint.h"
#include "app/projects/capture/SettingPageRules.h"
#include "app/projects/AnalPrjSettings.h"
#include "platform/MessageBox.h"
#include "platform/wx/Text.h"

#include <wx/bookctrl.h>
#include <wx/docview.h>
#include <wx/menu.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include <algorithm>

namespace {

using platform::wx::FromWx;
using platform::wx::ToWx;

// The note's first page starts below its heading; every page has the
// program's header line.
constexpr int kFirstNoteLine = 650;
// Vertical positions, steps and widths are all in the units of the printout's Text calls, the same
// as those of CharWidthUnits and PageHeightUnits.
constexpr int kNextNoteLine = 300;
constexpr int kLineStep = 100;
constexpr int kPageWidth = 4500;
constexpr int kNoteLeft = 100;

// Prints a fixed copy of the note. OnPreparePrinting must run before the pages are counted or
// drawn, since it fills m_pages and the character width that the other methods use.
class CNotePrintout : public CProjectPagePrintout
{
public:
    CNotePrintout(CString note, CString date, CString time)
        : m_note(std::move(note)), m_date(std::move(date)), m_time(std::move(time))
    {
    }

    // If the page cannot be begun, m_pages stays empty and the printout counts as a single page
    // without note lines.
    void OnPreparePrinting() override
    {
        // The pages are counted with the printer's font and page size.
        if (!BeginPage())
            return;
        // Kept for OnPrintPage, which indents the lines by the same width that the wrapping allows
        // for. With 60 units a character, a line holds (4500 - 100 - 60) / 60 = 72 characters.
        m_charWidth = CharWidthUnits();
        // The first character of a line stands one character right of the
        // left edge of the note.
        const int columns = std::max(1, (kPageWidth - kNoteLeft - m_charWidth) / m_charWidth);
        const int height = PageHeightUnits();
        // A page 6000 units high takes (6000 - 650) / 100 = 53 lines on the first page and (6000 -
        // 300) / 100 = 57 on the others. The minimum of one line keeps a very low page from giving
        // a count of zero or less.
        const int first = std::max(1, (height - kFirstNoteLine) / kLineStep);
        const int next = std::max(1, (height - kNextNoteLine) / kLineStep);
        m_pages = notepage::NotePages(notepage::WrapNote(m_note, columns), first, next);
    }
    void GetPageInfo(int* minPage, int* maxPage, int* pageFrom, int* pageTo) override
    {
        // An empty page list still counts as one page, so the headings are printed. HasPage uses
        // the same minimum and must agree with this count.
        const int count = std::max(1, static_cast<int>(m_pages.size()));
        *minPage = 1;
        *maxPage = count;
        *pageFrom = 1;
        *pageTo = count;
    }
    bool HasPage(int page) override { return page >= 1 && page <= std::max(1, static_cast<int>(m_pages.size())); }
    bool OnPrintPage(int page) override
    {
        if (!BeginPage())
            return false;
        const CTime today = CTime::GetCurrentTime();
        // The header line carries the time of printing; the date and time under the first page's
        // heading are those of the note.
        Text(0, 0, settingpage::PrintHeader(today));
        int y = kNextNoteLine;
        if (page == 1) {
            Text(0, 300, "Notes on Ostrelva Suite ");
            Text(200, 500, "Date : " + m_date);
            Text(1800, 500, "Time : " + m_time);
            y = kFirstNoteLine;
        }
        // A page without lines is still a printed page, so the answer is true. The check also
        // keeps the index below inside m_pages.
        if (page < 1 || static_cast<size_t>(page) > m_pages.size())
            return true;
        // Page numbers start at 1 and the list at 0.
        for (const CString& line : m_pages[static_cast<size_t>(page - 1)]) {
            Text(kNoteLeft + m_charWidth, y, line);
            y += kLineStep;
        }
        return true;
    }

private:
    CString m_note;
    CString m_date;
    CString m_time;
    // Replaced by the measured width in OnPreparePrinting; 60 stands only until then.
    int m_charWidth = 60;
    std::vector<std::vector<CString>> m_pages;
};

} // namespace

// The order here is the order in the menu. The ids are handled by the switch in the page's
// constructor, so a new item needs a case there too.
const std::vector<std::pair<int, const char*>>& CAnalNotePage::ContextMenuItems()
{
    static const std::vector<std::pair<int, const char*>> items = {{wxID_UNDO, "&Undo"},
                                                                   {wxID_CUT, "&Cut"},
                                                                   {wxID_COPY, "C&opy"},
                                                                   {wxID_PASTE, "&Paste"},
                                                                   {wxID_SELECTALL, "&Select All"}};
    return items;
}

CAnalNotePage::CAnalNotePage(wxWindow* parent, wxDocument* doc, CAnalPrjSettings* settings)
    : wxPanel(parent, 313, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL, "CAnalNotePage"), m_pDoc(doc),
      m_pSettings(settings)
{
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    auto* row = new wxBoxSizer(wxHORIZONTAL);
    m_pDate = new wxTextCtrl(this, ID_DATE, wxEmptyString, wxDefaultPosition, wxSize(120, -1), wxTE_READONLY);
    m_pTime = new wxTextCtrl(this, ID_TIME, wxEmptyString, wxDefaultPosition, wxSize(90, -1), wxTE_READONLY);
    row->Add(new wxStaticText(this, wxID_ANY, "Date :"), 0, wxALL | wxALIGN_CENTER_VERTICAL, 4);
    row->Add(m_pDate, 0, wxALL, 2);
    row->Add(new wxStaticText(this, wxID_ANY, "Time :"), 0, wxALL | wxALIGN_CENTER_VERTICAL, 4);
    row->Add(m_pTime, 0, wxALL, 2);
    sizer->Add(row);
    m_pNote = new wxTextCtrl(this, ID_NOTE, ToWx(notepage::NoteOf(*settings)), wxDefaultPosition, wxDefaultSize,
                             wxTE_MULTILINE | wxTE_RICH2 | wxHSCROLL | wxVSCROLL | wxTE_PROCESS_ENTER);
    sizer->Add(m_pNote, 1, wxEXPAND | wxALL, 2);
    SetSizer(sizer);
    // Bound after the control was made with the stored note, so that filling it in does not count
    // as a change by the user.
    m_pNote->Bind(wxEVT_TEXT, &CAnalNotePage::onNoteChanged, this);
    m_pNote->Bind(wxEVT_CONTEXT_MENU, &CAnalNotePage::onContextMenu, this);
    // The context menu is opened on the page itself, so its choices arrive here. Other ids are
    // skipped and go on to the parent windows.
    Bind(wxEVT_MENU, [this](wxCommandEvent& event) {
        switch (event.GetId()) {
        case wxID_UNDO:
            m_pNote->Undo();
            break;
        case wxID_CUT:
            Cut();
            break;
        case wxID_COPY:
            Copy();
            break;
        case wxID_PASTE:
            Paste();
            break;
        case wxID_SELECTALL:
            m_pNote->SetSelection(-1, -1);
            break;
        default:
            event.Skip();
        }
    });
    // Fills both fields at once, without waiting for the page to be shown.
    showTime();
    projectpages::CallWhenShown(this, parent, [this] { OnSetActive(); });
}

CAnalNotePage::~CAnalNotePage() = default;

void CAnalNotePage::showTime()
{
    const CTime time = notepage::NoteTime(*m_pSettings);
    // ChangeValue sets the text without sending a text event, as SetValue would.
    m_pDate->ChangeValue(ToWx(notepage::DateText(time)));
    m_pTime->ChangeValue(ToWx(notepage::TimeText(time)));
}

void CAnalNotePage::OnSetActive()
{
    showTime();
}

void CAnalNotePage::onNoteChanged(wxCommandEvent&)
{
    // The whole text is handed over at each change, with the current time. The callback that marks
    // the project modified does nothing when the page has no document.
    notepage::NoteChanged(*m_pSettings, CString(FromWx(m_pNote->GetValue())),
                          CTime::GetCurrentTime(), [this] {
                              if (m_pDoc)
                                  m_pDoc->Modify(true);
                          });
}

void CAnalNotePage::onContextMenu(wxContextMenuEvent& event)
{
    // Only a click inside the note opens the menu.
    const wxPoint at = event.GetPosition() == wxDefaultPosition ? wxGetMousePosition() : event.GetPosition();
    // The position is in screen coordinates, like the rectangle it is tested against; PopupMenu
    // needs it relative to the page, hence the conversion below. An event without a position, as
    // from the keyboard, uses the mouse's place instead.
    if (!m_pNote->GetScreenRect().Contains(at))
        return;
    wxMenu menu;
    for (const auto& [id, text] : ContextMenuItems())
        menu.Append(id, text);
    // The control decides which items apply at this moment; Select All has no condition and stays
    // enabled.
    menu.Enable(wxID_UNDO, m_pNote->CanUndo());
    menu.Enable(wxID_CUT, m_pNote->CanCut());
    menu.Enable(wxID_COPY, m_pNote->CanCopy());
    menu.Enable(wxID_PASTE, m_pNote->CanPaste());
    PopupMenu(&menu, ScreenToClient(at));
}

void CAnalNotePage::Copy()
{
    if (!m_pNote) {
        AfxMessageBox(kTextInvalid, MB_OK);
        return;
    }
    m_pNote->Copy();
}

void CAnalNotePage::Cut()
{
    if (!m_pNote) {
        AfxMessageBox(kTextInvalid, MB_OK);
        return;
    }
    // The control's text event then brings the shortened note into the settings through
    // onNoteChanged; Paste relies on the same path.
    m_pNote->Cut();
}

void CAnalNotePage::Paste()
{
    if (!m_pNote) {
        AfxMessageBox(kTextInvalid, MB_OK);
        return;
    }
    m_pNote->Paste();
}

// The printout gets its own copies of the texts, so typing after this call does not alter it. The
// date and time are those the fields show.
wxPrintout* CAnalNotePage::MakePrintout()
{
    const CString note(FromWx(m_pNote->GetValue()));
    return new CNotePrintout(note, CString(FromWx(m_pDate->GetValue())),
                             CString(FromWx(m_pTime->GetValue())));
}

void CAnalNotePage::Print()
{
    PrintProjectPage(this, MakePrintout());
}

// Writes the text as it stands in the control, with the time of the export and not that of the
// note's last change.
bool CAnalNotePage::SaveAsText(const CString& path, CString& error)
{
    const CString note(FromWx(m_pNote->GetValue()));
    return notepage::SaveNoteText(path.c_str(), note, CTime::GetCurrentTime(), error);
}
