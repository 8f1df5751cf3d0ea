#include "app/sequencer/AnalSeqPage.h"

#include "app/sequencer/MnemonicSet.h"
#include "app/sequencer/SeqTextCtrl.h"
#include "app/sequencer/StateIndexDlg.h"
#include "app/controls/MorvenalFileDialog.h"
#include "app/sequencer/SeqTextOutput.h"
#include "platform/Clipboard.h"
#include "platform/Exceptions.h"
#include "platform/MessageBox.h"
#include "platform/ReplaceFile.h"
#include "platform/wx/Text.h"

#include <wx/bookctrl.h>
#include <wx/button.h>
#include <wx/dcclient.h>
#include <wx/fontdlg.h>
#include <wx/frame.h>
#include <wx/listbox.h>
#include <wx/statusbr.h>
#include <wx/weakref.h>

#include <algorithm>

using namespace seqpage;

namespace {

constexpr int kMarkerWidth = 32;

struct SButton
{
    int id;
    const char* label;
    const char* tip;
};
// In the order of the button column.
constexpr SButton kButtons[6] = {
    {CAnalSeqPage::idAddState, "Add State", "Add State(Ctrl+T)"},
    {CAnalSeqPage::idAddElseIf, "Add Else If", "Add Else If(Ctrl+E)"},
    {CAnalSeqPage::idDelete, "Delete", "Delete(Shift+Del)"},
    {CAnalSeqPage::idDeleteAll, "Delete All", "Delete All(Ctrl+A)"},
    {CAnalSeqPage::idFont, "Font", "Font(Ctrl+F)"},
    {CAnalSeqPage::idFullScreen, "Full View", "Full Screen(Ctrl+U)"},
};

bool isActionsRegion(Region region)
{
    return region == Region::IfActions || region == Region::ElseIfActions || region == Region::ActionKeyword;
}

// The key as the filters judge it.
SKey keyOf(const wxKeyEvent& event)
{
    SKey key;
    key.shift = event.ShiftDown();
    const int code = event.GetKeyCode();
    if (code >= WXK_NUMPAD0 && code <= WXK_NUMPAD9) {
        key.code = '0' + (code - WXK_NUMPAD0);
        key.keypad = true;
        return key;
    }
    switch (code) {
    case WXK_NUMPAD_ADD: key.code = '+'; key.keypad = true; return key;
    case WXK_NUMPAD_SUBTRACT: key.code = '-'; key.keypad = true; return key;
    case WXK_NUMPAD_MULTIPLY: key.code = '*'; key.keypad = true; return key;
    case WXK_NUMPAD_DIVIDE: key.code = '/'; key.keypad = true; return key;
    case WXK_NUMPAD_DECIMAL: key.code = '.'; key.keypad = true; return key;
    case WXK_BACK: key.code = SKey::Back; return key;
    case WXK_DELETE:
    case WXK_NUMPAD_DELETE: key.code = SKey::Delete; return key;
    default: break;
    }
    if (code >= 'a' && code <= 'z')
        key.code = code - 'a' + 'A';
    else if (code >= ' ' && code < 127)
        key.code = code;
    return key;
}

std::tm localNow()
{
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    return local;
}

// The sequencer text, 60 lines a page below the header line.
class CSeqPrintout : public wxPrintout
{
public:
    CSeqPrintout(const wxString& title, const CString& text)
        : wxPrintout(title), m_lines(seqtext::SplitLines(text)), m_today(localNow())
    {
    }
    int PageCount() const { return seqtext::PageCount(static_cast<int>(m_lines.size())); }
    bool HasPage(int page) override { return page >= 1 && page <= PageCount(); }
    void GetPageInfo(int* minPage, int* maxPage, int* from, int* to) override
    {
        *minPage = *from = 1;
        *maxPage = *to = PageCount();
    }
    bool OnPrintPage(int page) override
    {
        wxDC* dc = GetDC();
        if (!dc)
            return false;
        const wxSize size = pageprint::UseSixHundredthsOfAnInch(*this, *dc);
        constexpr int kTextTop = 240;
        dc->SetFont(pageprint::PrintFont());
        int lineHeight = dc->GetCharHeight();
        // Sixty lines of 12 points do not fit every paper: the font is made
        // smaller rather than lines lost off the bottom of the page.
        const int room = size.y - kTextTop;
        if (lineHeight > 0 && room > 0 && lineHeight * seqtext::kLinesPerPage > room) {
            dc->SetFont(pageprint::PrintFont(static_cast<double>(room) / (lineHeight * seqtext::kLinesPerPage)));
            lineHeight = dc->GetCharHeight();
        }
        dc->SetTextForeground(*wxBLACK);
        dc->SetBackgroundMode(wxBRUSHSTYLE_TRANSPARENT);
        dc->DrawText(platform::wx::ToWx(static_cast<const char*>(seqtext::PrintHeader(m_today))), 0, 0);
        const std::vector<CString> lines =
            seqtext::SplitLines(seqtext::CleanText(seqtext::PageText(m_lines, page)));
        int y = kTextTop;
        for (const CString& line : lines) {
            dc->DrawText(platform::wx::ToWx(static_cast<const char*>(line)), 0, y);
            y += lineHeight;
        }
        return true;
    }

private:
    std::vector<CString> m_lines;
    std::tm m_today;
};

bool isOperator(const CString& entry)
{
    return entry == "+" || entry == "*" || entry == "(" || entry == ")" || entry == "!";
}

bool isWholeItemEntry(const CString& entry)
{
    for (const char* name : {"Any_USB_Event", "Every_Event", "Timer1_Elapsed", "Timer2_Elapsed", "Counter1_Zero",
                             "Counter2_Zero", "Timeout"})
        if (entry == name)
            return true;
    return false;
}

} // namespace

CAnalSeqPage::CAnalSeqPage(wxWindow* parent, const SSeqPageSettings& settings)
    : wxPanel(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL | wxCLIP_CHILDREN)
    , m_settings(settings)
{
    m_logic = std::make_unique<CSeqPageLogic>(*settings.sequencer, settings.boardType, settings.setModified);
    m_body = new wxPanel(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL | wxCLIP_CHILDREN);
    m_marker = new wxWindow(m_body, idMarker, wxDefaultPosition, wxSize(kMarkerWidth, 32));
    m_marker->SetBackgroundStyle(wxBG_STYLE_PAINT);
    m_marker->Bind(wxEVT_PAINT, [this](wxPaintEvent&) {
        wxPaintDC dc(m_marker);
        dc.SetBackground(wxBrush(m_marker->GetParent()->GetBackgroundColour()));
        dc.Clear();
        // An arrow pointing at the line of the caret.
        const int y = m_markerY;
        const wxPoint arrow[] = {{6, y + 2}, {20, y + 2}, {20, y - 3}, {29, y + 7}, {20, y + 17}, {20, y + 12}, {6, y + 12}};
        dc.SetPen(wxPen(wxColour(160, 0, 0)));
        dc.SetBrush(wxBrush(wxColour(220, 30, 30)));
        dc.DrawPolygon(7, arrow);
    });
    m_editor = new CSeqTextCtrl(m_body, idEditor);
    m_editor->SetSize(kMarkerWidth, 0, 400, 300);
    if (settings.font.IsOk())
        m_editor->SetEditorFont(settings.font);
    m_list = new wxListBox(m_body, idChoiceList, wxDefaultPosition, wxSize(100, 100), 0, nullptr, wxLB_SINGLE);
    m_list->Hide();
    for (size_t i = 0; i < 6; ++i) {
        m_buttons[i] = new wxButton(m_body, kButtons[i].id, kButtons[i].label);
        m_buttons[i]->SetToolTip(kButtons[i].tip);
    }
    m_body->Bind(wxEVT_BUTTON, [this](wxCommandEvent& event) {
        switch (event.GetId()) {
        case idAddState: AddState(); break;
        case idAddElseIf: AddElseIf(); break;
        case idDelete: Delete(); break;
        case idDeleteAll: DeleteAll(); break;
        case idFont: ChooseFont(); break;
        case idFullScreen: ToggleFullScreen(); break;
        default: event.Skip(); break;
        }
    });
    Bind(wxEVT_SIZE, [this](wxSizeEvent& event) {
        if (!m_fullScreen)
            m_body->SetSize(GetClientSize());
        event.Skip();
    });
    m_body->Bind(wxEVT_SIZE, [this](wxSizeEvent& event) {
        layout();
        event.Skip();
    });
    m_body->Bind(wxEVT_CHAR_HOOK, &CAnalSeqPage::onCharHook, this);
    m_editor->Bind(wxEVT_KEY_DOWN, &CAnalSeqPage::onEditorKeyDown, this);
    m_editor->Bind(wxEVT_KEY_UP, &CAnalSeqPage::onEditorKeyUp, this);
    m_editor->Bind(wxEVT_LEFT_DOWN, [this](wxMouseEvent& event) {
        // The control moves the caret first; the item is entered after.
        hideList();
        event.Skip();
        CallAfter([this] { onEditorClick(); });
    });
    // Double clicks select nothing and open nothing.
    m_editor->Bind(wxEVT_LEFT_DCLICK, [](wxMouseEvent&) {});
    m_editor->Bind(wxEVT_STC_START_DRAG, [](wxStyledTextEvent& event) { event.SetDragText(""); });
    m_list->Bind(wxEVT_LISTBOX_DCLICK, [this](wxCommandEvent&) { applyChoice(); });
    m_list->Bind(wxEVT_KEY_DOWN, [this](wxKeyEvent& event) {
        if (event.GetKeyCode() == WXK_RETURN || event.GetKeyCode() == WXK_NUMPAD_ENTER)
            applyChoice();
        else if (event.GetKeyCode() == WXK_ESCAPE)
            hideList();
        else
            event.Skip();
    });
    refreshNames();
    m_logic->Rebuild();
}

CAnalSeqPage::~CAnalSeqPage()
{
    if (m_fullScreenFrame) {
        // The body lives in the frame while the page fills it: take it back
        // so that it goes with the page.
        m_fullScreenFrame->Unbind(wxEVT_SIZE, &CAnalSeqPage::onFrameSize, this);
        if (!m_fullScreenFrame->IsBeingDeleted())
            m_fullScreenFrame->ShowFullScreen(false);
        m_body->Reparent(this);
    }
}

void CAnalSeqPage::onFrameSize(wxSizeEvent& event)
{
    if (m_fullScreenFrame && m_body->GetParent() == m_fullScreenFrame)
        m_body->SetSize(m_fullScreenFrame->GetClientSize());
    event.Skip();
}

wxButton* CAnalSeqPage::GetButton(int id) const
{
    for (size_t i = 0; i < 6; ++i)
        if (kButtons[i].id == id)
            return m_buttons[i];
    return nullptr;
}

void CAnalSeqPage::layout()
{
    wxSize button(0, 0);
    for (wxButton* b : m_buttons) {
        const wxSize best = b->GetBestSize();
        button.x = std::max(button.x, best.x);
        button.y = std::max(button.y, best.y);
    }
    const wxSize size = m_body->GetClientSize();
    // Not laid out yet: a control squeezed to nothing upsets the toolkit.
    if (size.x < 37 + button.x + 40 || size.y < 60)
        return;
    m_marker->SetSize(0, 0, kMarkerWidth, size.y);
    m_editor->SetSize(kMarkerWidth, 0, std::max(10, size.x - 37 - button.x), size.y);
    for (size_t k = 0; k < 6; ++k)
        m_buttons[k]->SetSize(size.x - button.x, 1 + static_cast<int>(k) * (button.y + 2), button.x, button.y);
}

void CAnalSeqPage::status(const char* text)
{
    auto* frame = wxDynamicCast(wxGetTopLevelParent(this), wxFrame);
    if (frame && frame->GetStatusBar())
        frame->GetStatusBar()->SetStatusText(text, 0);
}

void CAnalSeqPage::refreshNames()
{
    CSeqEventExpr::PatternNames names;
    for (int i = 0; i < 8; ++i) {
        CString name = m_settings.patterns ? m_settings.patterns->GetName(i) : CString();
        names[static_cast<size_t>(i)] = name.IsEmpty() ? FormatString("Name%d", i + 1) : name;
    }
    m_logic->SetPatternNames(names);
}

void CAnalSeqPage::RebuildView()
{
    hideList();
    m_pending = false;
    m_logic->Rebuild();
    redrawAll();
    m_editor->SetModelCaret(0);
    placeMarker(0);
}

void CAnalSeqPage::redrawAll()
{
    m_editor->SetModelText(m_logic->LayoutText(), m_logic->StateNames());
    if (const CSeqStateText* state = m_logic->GetStateText(m_logic->GetCurrentState()))
        if (m_logic->GetCaret().region == Region::None || m_logic->GetCaret().region == Region::StateName)
            placeMarker(state->GetStart());
}

void CAnalSeqPage::placeMarker(int offset)
{
    const CString text = m_editor->GetModelText();
    const SCaret line = ClassifyCaret(text, offset);
    m_markerY = m_editor->PointOfOffset(line.lineStart).y;
    m_marker->Refresh();
}

void CAnalSeqPage::OnSetActive()
{
    hideList();
    CommitPendingEdit();
    refreshNames();
    if (!m_activated) {
        RebuildView();
        m_activated = true;
    } else {
        redrawAll();
    }
    m_editor->Show();
    m_editor->SetFocus();
}

CString CAnalSeqPage::itemText() const
{
    const CString text = m_editor->GetModelText();
    const SCaret caret = ClassifyCaret(text, m_itemStart);
    return text.Mid(caret.start, caret.end - caret.start);
}

BOOL CAnalSeqPage::CommitPendingEdit()
{
    if (!m_pending || m_logic->GetCaret().region == Region::None)
        return TRUE;
    if (m_logic->ApplyFieldText(itemText())) {
        m_pending = false;
        const int caret = m_editor->GetModelCaret();
        redrawAll();
        m_editor->SetModelCaret(caret);
        return TRUE;
    }
    const int code = m_logic->GetError();
    m_logic->ClearError();
    platform::ShowMessageBox(ErrorMessage(code).c_str(), kErrorCaption, MB_OK | MB_ICONERROR);
    m_editor->Show();
    m_editor->SetFocus();
    return FALSE;
}

BOOL CAnalSeqPage::CanLeave()
{
    hideList();
    if (!CommitPendingEdit())
        return FALSE;
    const CString missing = m_logic->FindMissingTarget();
    if (!missing.IsEmpty()) {
        platform::ShowMessageBox(missing.c_str(), "Sequencer", MB_OK | MB_ICONERROR);
        return FALSE;
    }
    status("");
    return TRUE;
}

// ---------------------------------------------------------------------------
// Items

void CAnalSeqPage::enterItem(int offset, bool click, bool openList)
{
    if (m_pending && !CommitPendingEdit()) {
        m_editor->SetModelCaret(m_itemStart);
        return;
    }
    const CString text = m_editor->GetModelText();
    const SCaret caret = m_logic->SetCaret(text, offset);
    status(RegionHint(caret.region));
    placeMarker(caret.lineStart);
    const bool typed = IsTypedRegion(caret.region);
    m_editor->SetReadOnly(!typed);
    m_itemStart = caret.start;
    m_termStart = caret.start;
    m_termEnd = -1;
    m_wholeItem = true;
    m_afterOperand = false;
    m_openParens = 0;
    switch (caret.region) {
    case Region::None:
        if (click)
            m_editor->SetModelCaret(caret.lineStart);
        return;
    case Region::StateName:
        if (click) {
            if (CSeqStateText* state = m_logic->GetStateText(m_logic->GetCurrentState())) {
                state->ToggleExpanded();
                redrawAll();
                m_editor->SetModelCaret(state->GetStart() + 1);
                placeMarker(state->GetStart());
            }
        }
        return;
    case Region::WhileWords:
    case Region::StopWords:
        if (click && m_logic->ApplyFieldText("")) {
            redrawAll();
            m_logic->ResetCaret();
        }
        return;
    default:
        break;
    }
    if (typed) {
        // Typing replaces the whole item.
        m_editor->SetSelection(m_editor->ToPosition(caret.start), m_editor->ToPosition(caret.end));
    }
    if (click && IsConditionRegion(caret.region) && caret.end > caret.start && offset >= caret.start &&
        offset <= caret.end && text.Mid(caret.start, caret.end - caret.start).FindOneOf("()+*!") >= 0) {
        // A click into an expression edits the term under it: a name, or an
        // operator character.
        auto isOperatorChar = [&](int i) { return CString("()+*!").Find(text[i]) >= 0; };
        const int at = std::min(offset, caret.end - 1);
        int from = at;
        int to = at + 1;
        if (!isOperatorChar(at)) {
            while (from > caret.start && !isOperatorChar(from - 1))
                --from;
            while (to < caret.end && !isOperatorChar(to))
                ++to;
        }
        m_termStart = from;
        m_termEnd = to;
        m_editor->SetSelection(m_editor->ToPosition(from), m_editor->ToPosition(to));
        const CString term = text.Mid(from, to - from);
        showList(false, term == "+" || term == "*");
        return;
    }
    if (openList)
        showList(true, false);
}

void CAnalSeqPage::showList(bool wholeItem, bool afterOperand)
{
    m_wholeItem = wholeItem;
    m_afterOperand = afterOperand;
    const CSeqPageLogic::Names entries = m_logic->Choices(wholeItem, afterOperand, m_openParens);
    if (entries.empty()) {
        hideList();
        return;
    }
    wxArrayString items;
    for (const CString& entry : entries)
        items.Add(entry.c_str());
    m_list->Set(items);
    const int n = m_logic->ChoiceWidth(entries, afterOperand);
    const CString text = m_editor->GetModelText();
    const SCaret caret = ClassifyCaret(text, m_itemStart);
    const wxPoint p = m_editor->PointOfOffset(std::max(caret.end, m_termStart)) + m_editor->GetPosition();
    const wxRect editor = m_editor->GetRect();
    const int line = m_editor->TextHeight(0);
    int x = p.x + 5;
    int width = 8 * n + 15;
    if (p.x + 100 > editor.GetRight()) {
        x = p.x - 100;
        width = 8 * n + 20;
    }
    int y = p.y + line + 2;
    int height = 100;
    if (p.y + 120 > editor.GetBottom()) {
        y = p.y - 100;
        height = 95;
    }
    m_list->SetSize(x, y, width, height);
    // The first entry the item's text begins.
    const int termEnd = m_termEnd >= 0 ? m_termEnd : caret.end;
    const CString typed = text.Mid(m_termStart, std::max(0, termEnd - m_termStart));
    m_list->SetSelection(wxNOT_FOUND);
    if (!typed.IsEmpty())
        for (size_t i = 0; i < entries.size(); ++i)
            if (entries[i].Left(typed.GetLength()).CompareNoCase(typed) == 0) {
                m_list->SetSelection(static_cast<int>(i));
                break;
            }
    if (m_list->GetSelection() == wxNOT_FOUND)
        m_list->SetSelection(0);
    m_list->Show();
    m_list->Raise();
}

void CAnalSeqPage::hideList()
{
    if (m_list && m_list->IsShown())
        m_list->Hide();
}

void CAnalSeqPage::applyChoice()
{
    const int selected = m_list->GetSelection();
    hideList();
    if (selected == wxNOT_FOUND)
        return;
    const CString entry(m_list->GetString(static_cast<unsigned>(selected)).ToStdString().c_str());
    if (entry == "(")
        ++m_openParens;
    else if (entry == ")" && m_openParens > 0)
        --m_openParens;
    const Region region = m_logic->GetCaret().region;
    const int start = m_itemStart;
    if (entry == "<Delete>") {
        const bool bits = region == Region::ActionKeyword && m_logic->GetCaret().keyword == "External_Bits";
        CSeqStateText* state = m_logic->GetStateText(m_logic->GetCurrentState());
        if (m_logic->DeleteField() && state && bits)
            state->GetState()->SetExternalBitsValue(0);
        m_pending = false;
        redrawAll();
        m_editor->SetModelCaret(start);
        return;
    }
    const CString text = m_editor->GetModelText();
    const SCaret caret = ClassifyCaret(text, start);
    CString newText = entry;
    const bool condition = IsConditionRegion(region);
    int prefix = 0;
    if (condition && !m_wholeItem && !isWholeItemEntry(entry)) {
        // The entry takes the term's place; what follows the term stays.
        const int termEnd =
            std::clamp(m_termEnd >= 0 ? m_termEnd : m_editor->GetModelCaret(), m_termStart, caret.end);
        prefix = std::max(0, m_termStart - caret.start);
        newText = text.Mid(caret.start, prefix) + entry + text.Mid(termEnd, caret.end - termEnd);
    }
    m_termEnd = -1;
    if (region != Region::StateActions && region != Region::IfActions && region != Region::ElseIfActions)
        m_editor->ReplaceModelRange(caret.start, caret.end, newText);
    if (m_logic->ApplyFieldText(newText)) {
        m_pending = false;
        redrawAll();
    } else {
        m_logic->ClearError();
        m_pending = true;
    }
    const CString after = m_editor->GetModelText();
    const SCaret item = ClassifyCaret(after, start);
    if (condition && !isWholeItemEntry(entry)) {
        // The next term: operators after an operand, operands after an
        // operator.
        m_termStart = std::min(item.end, item.start + prefix + entry.GetLength());
        m_editor->SetModelCaret(m_termStart);
        m_logic->SetCaret(after, start);
        showList(false, !isOperator(entry) || entry == ")");
        return;
    }
    m_editor->SetModelCaret(start);
}

// ---------------------------------------------------------------------------
// Keys and mouse

void CAnalSeqPage::onCharHook(wxKeyEvent& event)
{
    if (event.ControlDown() && !event.AltDown()) {
        switch (event.GetKeyCode()) {
        case 'T': AddState(); return;
        case 'E': AddElseIf(); return;
        case 'F': ChooseFont(); return;
        case 'U': ToggleFullScreen(); return;
        case 'A': DeleteAll(); return;
        case 'C': Copy(); return;
        case 'X': Cut(); return;
        case 'V': Paste(); return;
        default: break;
        }
    }
    if (event.ShiftDown() && !event.ControlDown() && !event.AltDown() &&
        (event.GetKeyCode() == WXK_DELETE || event.GetKeyCode() == WXK_NUMPAD_DELETE)) {
        Cut();
        return;
    }
    event.Skip();
}

void CAnalSeqPage::onEditorKeyDown(wxKeyEvent& event)
{
    const int code = event.GetKeyCode();
    if (event.ControlDown() || event.AltDown()) {
        event.Skip();
        return;
    }
    if (m_list->IsShown()) {
        const int count = static_cast<int>(m_list->GetCount());
        const int selected = m_list->GetSelection();
        int next = -2;
        switch (code) {
        case WXK_UP: next = selected - 1; break;
        case WXK_DOWN: next = std::min(count - 1, selected + 1); break;
        case WXK_PAGEUP: next = std::max(0, selected - 5); break;
        case WXK_PAGEDOWN: next = std::min(count - 1, selected + 5); break;
        case WXK_HOME: next = 0; break;
        case WXK_END: next = count - 1; break;
        case WXK_RETURN:
        case WXK_NUMPAD_ENTER: applyChoice(); return;
        case WXK_ESCAPE: hideList(); return;
        default: break;
        }
        if (next >= 0) {
            m_list->SetSelection(next);
            return;
        }
        if (next == -1) {
            // Above the first entry: the list goes and the caret moves.
            hideList();
            event.Skip();
            return;
        }
    }
    const Region region = m_logic->GetCaret().region;
    switch (code) {
    case WXK_TAB:
        m_buttons[0]->SetFocus();
        return;
    case WXK_ESCAPE:
        if (m_fullScreen)
            ToggleFullScreen();
        return;
    case WXK_RETURN:
    case WXK_NUMPAD_ENTER:
        enterItem(m_editor->GetModelCaret(), false, true);
        return;
    case WXK_UP:
    case WXK_DOWN:
    case WXK_LEFT:
    case WXK_RIGHT:
    case WXK_PAGEUP:
    case WXK_PAGEDOWN:
    case WXK_HOME:
    case WXK_END:
        event.Skip();
        return;
    case WXK_DELETE:
        if (isActionsRegion(region)) {
            if (m_logic->DeleteField()) {
                const int start = m_itemStart;
                redrawAll();
                m_editor->SetModelCaret(start);
            }
            return;
        }
        break;
    default:
        break;
    }
    if (!IsTypedRegion(region)) {
        CSeqStateText* state = m_logic->GetStateText(m_logic->GetCurrentState());
        if (!state)
            return;
        bool changed = false;
        if (code == WXK_NUMPAD_ADD && state->IsExpanded()) {
            state->ToggleExpanded();
            changed = true;
        } else if (code == WXK_NUMPAD_SUBTRACT && !state->IsExpanded()) {
            state->ToggleExpanded();
            changed = true;
        } else if (code == WXK_SPACE && region == Region::StateName) {
            state->ToggleExpanded();
            changed = true;
        } else if (code == WXK_SPACE && (region == Region::WhileWords || region == Region::StopWords)) {
            changed = m_logic->ApplyFieldText("") != FALSE;
            m_logic->ResetCaret();
        }
        if (changed) {
            redrawAll();
            m_editor->SetModelCaret(state->GetStart() + 1);
            placeMarker(state->GetStart());
        }
        return;
    }
    // A typed item: the key may change the item only.
    const CString text = m_editor->GetModelText();
    const SCaret item = ClassifyCaret(text, m_itemStart);
    const int from = m_editor->ToModel(m_editor->GetSelectionStart());
    const int to = m_editor->ToModel(m_editor->GetSelectionEnd());
    if (from < item.start || to > item.end)
        return;
    // A selection within the item goes when the key is typed.
    CString rest = text.Mid(item.start, from - item.start) + text.Mid(to, item.end - to);
    STyping typing = m_logic->TypingFor(rest, from - item.start);
    SKey key = keyOf(event);
    if (from != to && (key.code == SKey::Back || key.code == SKey::Delete)) {
        m_pending = true;
        event.Skip();
        CallAfter([this] { m_editor->Recolour(); });
        return;
    }
    if (!AcceptKey(typing, key))
        return;
    m_pending = true;
    m_termEnd = -1;
    event.Skip();
    CallAfter([this] { m_editor->Recolour(); });
}

void CAnalSeqPage::onEditorKeyUp(wxKeyEvent& event)
{
    event.Skip();
    const int code = event.GetKeyCode();
    if (code == WXK_UP || code == WXK_DOWN) {
        if (!m_list->IsShown())
            caretMoved(false);
        return;
    }
    if (code == WXK_LEFT || code == WXK_RIGHT) {
        caretMoved(true);
        return;
    }
    // Typing a term selects the first entry it begins; a complete term (an
    // entry typed whole, or an operator) closes it and the list offers what
    // may follow.
    const Region region = m_logic->GetCaret().region;
    if (!m_list->IsShown() || !IsConditionRegion(region) || TermCharacter(keyOf(event)).IsEmpty())
        return;
    const CString text = m_editor->GetModelText();
    const int caret = m_editor->GetModelCaret();
    if (caret <= m_termStart)
        return;
    const CString term = text.Mid(m_termStart, caret - m_termStart);
    CString trimmedTerm = term;
    trimmedTerm.Trim(' ');
    if (term == ")" && m_openParens > 0)
        --m_openParens;
    else if (term == "(")
        ++m_openParens;
    const bool termIsOperator = term == "+" || term == "*" || term == "(" || term == "!";
    int found = wxNOT_FOUND;
    for (unsigned i = 0; i < m_list->GetCount() && found == wxNOT_FOUND; ++i)
        if (CString(m_list->GetString(i).ToStdString().c_str()).Left(term.GetLength()).CompareNoCase(term) == 0)
            found = static_cast<int>(i);
    m_list->SetSelection(found);
    if (found == wxNOT_FOUND) {
        if (!termIsOperator && term != ")")
            m_termStart = caret;
        return;
    }
    const CString entry(m_list->GetString(static_cast<unsigned>(found)).ToStdString().c_str());
    if (entry.CompareNoCase(trimmedTerm) != 0 && !termIsOperator)
        return;
    m_termStart = caret;
    m_termEnd = -1;
    if (isWholeItemEntry(entry) || entry.CompareNoCase("Any_USB_Packet") == 0) {
        hideList();
        return;
    }
    m_wholeItem = false;
    showList(false, !termIsOperator);
}

void CAnalSeqPage::caretMoved(bool openList)
{
    const int offset = m_editor->GetModelCaret();
    const SCaret now = ClassifyCaret(m_editor->GetModelText(), offset);
    const SCaret& was = m_logic->GetCaret();
    if (now.region == was.region && now.region != Region::None && now.start == m_itemStart) {
        if (openList)
            hideList();
        return;
    }
    hideList();
    if (m_pending && !CommitPendingEdit()) {
        m_editor->SetModelCaret(m_itemStart);
        return;
    }
    const bool list = openList && now.region != Region::None && now.region != Region::StateName;
    enterItem(offset, false, list);
    if (IsTypedRegion(now.region))
        m_editor->SetModelCaret(std::clamp(offset, m_logic->GetCaret().start, m_logic->GetCaret().end));
}

void CAnalSeqPage::onEditorClick()
{
    const int offset = m_editor->GetModelCaret();
    if (m_pending) {
        // A click into the item under edit selects it again; it is judged
        // when the caret leaves it.
        const SCaret now = ClassifyCaret(m_editor->GetModelText(), offset);
        if (now.region == m_logic->GetCaret().region && now.start == m_itemStart) {
            m_editor->SetSelection(m_editor->ToPosition(now.start), m_editor->ToPosition(now.end));
            return;
        }
    }
    enterItem(offset, true, true);
}

// ---------------------------------------------------------------------------
// Commands

int CAnalSeqPage::AskStateIndex(int proposed)
{
    CStateIndexDlg dialog(this, proposed);
    return dialog.ShowModal() == wxID_OK ? dialog.GetIndex() : -1;
}

void CAnalSeqPage::AddState()
{
    if (!CommitPendingEdit())
        return;
    hideList();
    const int index = m_logic->AddState(*this);
    if (index >= 0) {
        redrawAll();
        const CSeqStateText* state = m_logic->GetStateText(index);
        const int position = m_editor->ToPosition(state->GetStart());
        m_editor->SetFirstVisibleLine(m_editor->LineFromPosition(position));
        m_editor->SetSelection(position, position);
        m_logic->SetCaret(m_editor->GetModelText(), state->GetStart() + 1);
        m_logic->SetCurrentState(index);
    }
    if (const CSeqStateText* state = m_logic->GetStateText(m_logic->GetCurrentState()))
        placeMarker(state->GetStart());
    m_editor->SetFocus();
}

void CAnalSeqPage::AddElseIf()
{
    if (!CommitPendingEdit())
        return;
    const int from = m_editor->GetSelectionStart();
    const int to = m_editor->GetSelectionEnd();
    hideList();
    if (m_logic->AddElseIf()) {
        redrawAll();
        m_editor->SetSelection(from, to);
    }
    m_editor->SetFocus();
}

void CAnalSeqPage::Delete()
{
    if (!CommitPendingEdit())
        return;
    hideList();
    const Region region = m_logic->GetCaret().region;
    const int start = m_itemStart;
    if (m_logic->Delete()) {
        redrawAll();
        if (region == Region::StateName || region == Region::StateActions) {
            if (const CSeqStateText* state = m_logic->GetStateText(m_logic->GetCurrentState())) {
                m_editor->SetModelCaret(state->GetStart() + 1);
                m_logic->SetCaret(m_editor->GetModelText(), state->GetStart() + 1);
                placeMarker(state->GetStart());
            }
        } else {
            m_editor->SetModelCaret(start);
        }
    }
    m_editor->SetFocus();
}

void CAnalSeqPage::DeleteAll()
{
    hideList();
    if (!m_logic->DeleteAll()) {
        m_editor->SetFocus();
        return;
    }
    m_pending = false;
    m_logic->ResetCaret();
    m_editor->SetReadOnly(true);
    redrawAll();
    m_editor->SetModelCaret(0);
    placeMarker(0);
    m_editor->SetFocus();
}

void CAnalSeqPage::ChooseFont()
{
    if (!CommitPendingEdit())
        return;
    hideList();
    wxFontData data;
    data.SetInitialFont(m_editor->GetEditorFont());
    data.EnableEffects(false);
    data.SetAllowSymbols(false);
    wxFontDialog dialog(this, data);
    if (dialog.ShowModal() == wxID_OK) {
        const wxFont chosen = dialog.GetFontData().GetChosenFont();
        if (chosen.IsOk()) {
            const int from = m_editor->GetSelectionStart();
            const int to = m_editor->GetSelectionEnd();
            m_editor->SetEditorFont(chosen);
            m_editor->SetSelection(from, to);
        }
    }
    OnSetActive();
    placeMarker(m_editor->GetModelCaret());
    m_editor->Refresh();
}

void CAnalSeqPage::ToggleFullScreen()
{
    if (!CommitPendingEdit())
        return;
    hideList();
    auto* frame = wxDynamicCast(wxGetTopLevelParent(this), wxTopLevelWindow);
    if (!frame)
        return;
    if (!m_fullScreen) {
        // The page's contents fill the frame, which fills the screen.
        m_hiddenForFullScreen.clear();
        for (wxWindow* child : frame->GetChildren())
            if (child != m_body && !child->IsTopLevel() && child->IsShown()) {
                child->Hide();
                m_hiddenForFullScreen.push_back(child);
            }
        m_body->Reparent(frame);
        m_fullScreen = true;
        frame->ShowFullScreen(true);
        m_body->SetSize(frame->GetClientSize());
        m_fullScreenFrame = frame;
        frame->Bind(wxEVT_SIZE, &CAnalSeqPage::onFrameSize, this);
        m_body->Show();
        m_body->Raise();
    } else {
        m_fullScreen = false;
        frame->Unbind(wxEVT_SIZE, &CAnalSeqPage::onFrameSize, this);
        m_fullScreenFrame = nullptr;
        frame->ShowFullScreen(false);
        m_body->Reparent(this);
        for (wxWindow* child : m_hiddenForFullScreen)
            child->Show();
        m_hiddenForFullScreen.clear();
        m_body->SetSize(GetClientSize());
        frame->Layout();
    }
    layout();
    // The moved controls take the focus once the toolkit has them on screen
    // again: a key still on its way must not meet a control in between.
    wxWeakRef<CAnalSeqPage> alive(this);
    CallAfter([alive] {
        if (alive && alive->m_editor->IsShownOnScreen())
            alive->m_editor->SetFocus();
    });
}

// ---------------------------------------------------------------------------
// Clipboard, print and export

bool CAnalSeqPage::CanCopy() const
{
    return !m_fullScreen && m_logic->GetStateText(m_logic->GetCurrentState()) != nullptr;
}

bool CAnalSeqPage::CanCut() const
{
    return CanCopy();
}

bool CAnalSeqPage::CanPaste() const
{
    return !m_fullScreen && platform::GetClipboard().HasFormat(kClipboardFormat);
}

void CAnalSeqPage::showCurrentState()
{
    const CSeqStateText* state = m_logic->GetStateText(m_logic->GetCurrentState());
    if (!state)
        return;
    const int position = m_editor->ToPosition(state->GetStart());
    m_editor->EnsureVisible(m_editor->LineFromPosition(position));
    m_editor->SetSelection(position, position);
    m_logic->SetCaret(m_editor->GetModelText(), state->GetStart() + 1);
    placeMarker(state->GetStart());
}

void CAnalSeqPage::Copy()
{
    if (m_fullScreen || !CommitPendingEdit())
        return;
    hideList();
    m_logic->CopyState();
    m_editor->SetFocus();
}

void CAnalSeqPage::Cut()
{
    if (m_fullScreen || !CommitPendingEdit())
        return;
    hideList();
    if (m_logic->CutState()) {
        m_pending = false;
        redrawAll();
        showCurrentState();
    }
    m_editor->SetFocus();
}

void CAnalSeqPage::Paste()
{
    if (m_fullScreen || !CommitPendingEdit())
        return;
    hideList();
    if (m_logic->PasteState() == EPaste::Pasted) {
        m_pending = false;
        m_logic->SetCurrentState(m_logic->GetStateTextCount() - 1);
        redrawAll();
        showCurrentState();
    }
    m_editor->SetFocus();
}

void CAnalSeqPage::Print()
{
    if (!CommitPendingEdit())
        return;
    hideList();
    CSeqPrintout printout(platform::wx::ToWx(static_cast<const char*>(platform::GetApplicationTitle())),
                          m_editor->GetModelText());
    const pageprint::EPrintResult result =
        m_print ? m_print(printout) : pageprint::PrintWithToolkit(this, printout, false);
    if (const char* message = pageprint::PrintMessage(result))
        platform::ShowMessageBox(message, nullptr, MB_OK | MB_ICONEXCLAMATION);
    m_editor->SetFocus();
}

void CAnalSeqPage::ExportText(const CString& path)
{
    const CString bytes = seqtext::ExportBytes(m_editor->GetModelText(), localNow());
    CFileException error;
    if (!platform::WriteFileReplacing(path, static_cast<const char*>(bytes), static_cast<size_t>(bytes.GetLength()),
                                      &error))
        AfxThrowFileException(error.m_cause, error.m_lOsError, path);
}

void CAnalSeqPage::Export()
{
    if (!CommitPendingEdit())
        return;
    hideList();
    CMorvenalFileDialog dialog(FALSE, "*.txt", nullptr, OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT,
                               "Text File (*.txt)|*.txt||", this);
    dialog.SetTitle("Export");
    if (dialog.DoModal() != IDOK)
        return;
    try {
        ExportText(dialog.GetPathName());
    } catch (const CFileException& error) {
        platform::ShowMessageBox(error.GetErrorMessage(), nullptr, MB_OK | MB_ICONEXCLAMATION);
    }
    m_editor->SetFocus();
}

bool CAnalSeqPage::CanDoPageCommand(pagecmd::ECommand command) const
{
    switch (command) {
    case pagecmd::Cut:
    case pagecmd::Copy:
        return CanCopy();
    case pagecmd::Paste:
        // Offered whenever the page could take one: asking the system
        // clipboard at every menu update would wait on it.
        return !IsFullScreen();
    case pagecmd::Print:
    case pagecmd::Export:
        return true;
    default:
        return false;
    }
}

void CAnalSeqPage::DoPageCommand(pagecmd::ECommand command)
{
    switch (command) {
    case pagecmd::Cut:
        Cut();
        break;
    case pagecmd::Copy:
        Copy();
        break;
    case pagecmd::Paste:
        Paste();
        break;
    case pagecmd::Print:
        Print();
        break;
    default:
        break;
    }
}

bool CAnalSeqPage::ExportPageText(const CString& path)
{
    if (!CommitPendingEdit())
        return false;
    try {
        ExportText(path);
    } catch (const CFileException&) {
        return false;
    }
    return true;
}

// ---------------------------------------------------------------------------

CAnalSeqPage* AddSequencerPage(wxBookCtrlBase* sheet, const SSeqPageSettings& settings)
{
    auto* page = new CAnalSeqPage(sheet, settings);
    wxWeakRef<CAnalSeqPage> alive(page);
    sheet->Bind(wxEVT_BOOKCTRL_PAGE_CHANGING, [sheet, alive](wxBookCtrlEvent& event) {
        const int old = event.GetOldSelection();
        if (alive && old >= 0 && sheet->GetPage(static_cast<size_t>(old)) == alive.get() && !alive->CanLeave()) {
            event.Veto();
            return;
        }
        event.Skip();
    });
    sheet->Bind(wxEVT_BOOKCTRL_PAGE_CHANGED, [sheet, alive](wxBookCtrlEvent& event) {
        const int now = event.GetSelection();
        if (alive && now >= 0 && sheet->GetPage(static_cast<size_t>(now)) == alive.get())
            alive->OnSetActive();
        event.Skip();
    });
    sheet->AddPage(page, "Sequencer");
    if (sheet->GetCurrentPage() == page)
        page->OnSetActive();
    return page;
}
