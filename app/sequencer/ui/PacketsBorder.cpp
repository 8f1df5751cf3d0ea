/*
 * Shows a column of packet rows in one window and lets the user edit their cells through one edit
 * box and one combo list that the rows share. ConnectRow links a row to these controls; mouse and
 * key events then find the row concerned, keep it in m_pActiveRow and have it open or finish an
 * edit. Rows get their rectangles while they are painted or printed, so hit tests rely on the
 * latest such pass. The cell menu changes the display settings and then has the owner bind its
 * rows again. The last part prints the rows, copies and pastes a packet record and writes the rows
 * as text.
 */
#include "app/sequencer/ui/PacketsBorder.h"

#include "app/controls/NumericEdit.h"
#include "app/model/DisplayCell.h"
#include "app/model/DisplaySettings.h"
#include "app/model/USBPacket.h"
#include "app/render/CellEditor.h"
#include "app/render/PacketRowRenderer.h"
#include "app/search/UserDefinedPacketDlg.h"
#include "app/sequencer/PacketBitFormatter.h"
#include "common/MorvenalEdit.h"
#include "platform/File.h"
#include "platform/MessageBox.h"
#include "platform/ReplaceFile.h"
#include "platform/wx/Text.h"

#include <algorithm>
#include <ctime>
#include <wx/colordlg.h>
#include <wx/dcbuffer.h>
#include <wx/menu.h>
#include <wx/print.h>
#include <wx/dcclient.h>

using packetsborder::EKey;
using packetsborder::EOpen;

namespace {

// Combo choice modes of the rows.
constexpr int kChoiceChanged = 0;
// CloseComboBox passes this when the list is finished with; a choice made while the combo stays
// open passes kChoiceChanged.
constexpr int kChoiceFinal = 2;

// Red is in the lowest byte: 0x0080FF gives red 255, green 128 and blue 0. OnMenuCommand packs a
// chosen colour in the same order.
wxColour FromColorref(unsigned c)
{
    return wxColour(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF);
}

} // namespace

CPacketsBorder::~CPacketsBorder()
{
    m_rowLink.ReleaseMouse();
    m_tip.DestroyWindow();
}

bool CPacketsBorder::Create(wxWindow* parent, wxWindowID id)
{
    // wxWANTS_CHARS lets Tab and Enter reach this window instead of being used up by the dialog's
    // navigation.
    if (!wxWindow::Create(parent, id, wxDefaultPosition, wxDefaultSize, wxBORDER_SIMPLE | wxWANTS_CHARS))
        return false;
    // wxAutoBufferedPaintDC in OnPaint needs this background style.
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    Bind(wxEVT_PAINT, &CPacketsBorder::OnPaint, this);
    Bind(wxEVT_LEFT_DOWN, &CPacketsBorder::OnLeftDown, this);
    Bind(wxEVT_LEFT_DCLICK, &CPacketsBorder::OnLeftDClick, this);
    Bind(wxEVT_MOTION, &CPacketsBorder::OnMotion, this);
    // The keys reach the window from its edit box and list too; some
    // owners (dialogs) give no key hook to their children.
    Bind(wxEVT_CHAR_HOOK, &CPacketsBorder::OnCharHook, this);
    Bind(wxEVT_KEY_DOWN, &CPacketsBorder::OnCharHook, this);
    Bind(wxEVT_CONTEXT_MENU, &CPacketsBorder::OnContextMenu, this);
    // The toolkit has already taken the capture away, so only the flag is cleared; releasing here
    // would give up a capture that is no longer held.
    Bind(wxEVT_MOUSE_CAPTURE_LOST, [this](wxMouseCaptureLostEvent&) { m_rowLink.m_bCaptured = false; });
    // A window going away with the mouse held would leave the toolkit's
    // capture pointing at it.
    Bind(wxEVT_DESTROY, [this](wxWindowDestroyEvent& event) {
        // Destroy events of child windows travel up to this handler as well, and they must not end
        // the capture.
        if (event.GetWindow() == this)
            m_rowLink.ReleaseMouse();
        event.Skip();
    });
    return true;
}

// Both pointers stay the caller's and must outlive their use here. The array needs kRowCount valid
// entries, since the loops use them without a null check. Call this before CreateChildControls and
// ConnectRow, which read the settings.
void CPacketsBorder::SetRows(CPacketRowRenderer** rows, CDisplaySettings* settings)
{
    m_pRows = rows;
    m_pSettings = settings;
}

void CPacketsBorder::CreateChildControls()
{
    // The controls are made once; a second call finds the edit box and leaves everything as it is.
    if (m_editBox.GetControl())
        return;
    m_editBox.Create(this);
    m_editBox.GetControl()->Bind(wxEVT_KEY_DOWN, &CPacketsBorder::OnCharHook, this);
    m_comboList.Create(this, [this](CMorvenalComboBox& combo) { BindCombo(combo); });
    if (m_pSettings) {
        m_editBox.GetControl()->SetFont(m_pSettings->GetFont());
        m_comboList.GetControl()->SetFont(m_pSettings->GetFont());
    }
    m_tip.Create(this);
    m_tip.On(TRUE);
}

// The rows share one edit box, one list and one tip, so m_pActiveRow has to name the row whose
// editor is open.
void CPacketsBorder::ConnectRow(CTraceRowRenderer& row)
{
    row.SetViewWnd(&m_rowLink);
    row.SetOwnerWnd(&m_rowLink);
    row.SetDisplaySettings(m_pSettings);
    row.SetEditControl(&m_editBox);
    row.SetComboBox(&m_comboList);
    row.SetToolTip(&m_tipLink);
}

// The result is empty until SetRows has been called, so loops over it then do nothing.
std::vector<CTraceRowRenderer*> CPacketsBorder::Rows() const
{
    std::vector<CTraceRowRenderer*> rows;
    if (m_pRows)
        for (int i = 0; i < packetsborder::kRowCount; ++i)
            rows.push_back(m_pRows[i]);
    return rows;
}

// --- the rows as they see the window -------------------------------------------------------

CRect CPacketsBorder::CRowLink::GetClientRect() const
{
    const wxSize size = m_window.GetClientSize();
    return CRect(0, 0, size.x, size.y);
}

void CPacketsBorder::CRowLink::CaptureMouse()
{
    // The flag turns repeated requests into one capture, which one release ends.
    if (m_bCaptured)
        return;
    m_window.wxWindow::CaptureMouse();
    m_bCaptured = true;
}

void CPacketsBorder::CRowLink::ReleaseMouse()
{
    if (!m_bCaptured)
        return;
    // The flag is cleared before the toolkit is called, so a nested call returns at once.
    m_bCaptured = false;
    m_window.wxWindow::ReleaseMouse();
}

BOOL CPacketsBorder::CRowLink::AskUserDefinedPattern(CString& bits)
{
    // With the mouse still captured here, the modal dialog would not receive its clicks. The
    // caller's bits change only when the dialog ends with OK.
    ReleaseMouse();
    CPacketBitFormatter formatter;
    CUserDefinedPacketDlg dialog(&m_window, formatter);
    dialog.m_strPattern = bits;
    if (dialog.ShowModal() != wxID_OK)
        return FALSE;
    bits = dialog.m_strPattern;
    return TRUE;
}

// --- painting -------------------------------------------------------------------------------

void CPacketsBorder::MeasureFont()
{
    if (!m_pSettings)
        return;
    // This runs before each paint because PrintPage leaves the printer's character size and row
    // height in the same settings.
    wxClientDC dc(this);
    dc.SetFont(m_pSettings->GetFont());
    const wxSize d = dc.GetTextExtent("D");
    m_pSettings->SetCharSize(d.x, d.y);
    m_pSettings->m_nRowHeight = packetsborder::RowHeightFor(d.y);
}

void CPacketsBorder::PaintRows(wxDC& dc, const wxSize& size)
{
    dc.SetBackground(wxBrush(FromColorref(packetsborder::kBackground)));
    dc.Clear();
    if (!m_pRows || !m_pSettings)
        return;
    dc.SetFont(m_pSettings->GetFont());
    dc.SetPen(*wxBLACK_PEN);
    (void)size;
    int y = 0;
    for (CTraceRowRenderer* row : Rows()) {
        // Layout comes first because it sets the rectangle whose bottom places the next row. A row
        // that ends at 22 puts the next one at 22 plus kRowGap.
        row->Layout(0, y, FALSE);
        row->DrawRow(dc);
        y = row->GetRect().bottom + packetsborder::kRowGap;
    }
}

void CPacketsBorder::Redraw()
{
    MeasureFont();
    Refresh(false);
    // Refresh only marks the window as stale. Update paints it now if it is visible, so the row
    // rectangles are current when this returns.
    Update();
}

void CPacketsBorder::OnPaint(wxPaintEvent&)
{
    wxAutoBufferedPaintDC dc(this);
    MeasureFont();
    PaintRows(dc, GetClientSize());
    // An open combo lies over the rows just drawn, so it is asked to draw itself again.
    if (CMorvenalComboBox* combo = m_comboList.GetControl(); combo && combo->IsShown())
        combo->Refresh();
}

// --- mouse ----------------------------------------------------------------------------------

CPacketRowRenderer* CPacketsBorder::RowAt(const CPoint& point) const
{
    // Without rows nothing can be hit; a point in the gap between two rows also ends in null.
    if (!m_pRows)
        return nullptr;
    for (int i = 0; i < packetsborder::kRowCount; ++i)
        if (m_pRows[i]->PtInRow(point.x, point.y))
            return m_pRows[i];
    return nullptr;
}

void CPacketsBorder::OnLeftDown(wxMouseEvent& event)
{
    event.Skip();
    m_tip.Hide();
    // Open editors are finished before m_pActiveRow changes, since CloseComboBox and CommitEdit
    // report to that row. Done later, the old cell's edit would go to the row just clicked.
    if (m_comboList.IsShown())
        CloseComboBox();
    if (m_editBox.IsShown())
        CommitEdit();
    SetFocus();
    const CPoint point(event.GetX(), event.GetY());
    if (CPacketRowRenderer* row = RowAt(point)) {
        m_pActiveRow = row;
        row->BeginCellEdit(0, point.x, point.y);
    }
    Refresh(false);
}

void CPacketsBorder::OnLeftDClick(wxMouseEvent& event)
{
    // The first click of the pair may have opened an editor through BeginCellEdit, so it is
    // committed before the row handles the double click.
    if (m_editBox.IsShown())
        CommitEdit();
    const CPoint point(event.GetX(), event.GetY());
    if (CPacketRowRenderer* row = RowAt(point)) {
        m_pActiveRow = row;
        row->OnRowDoubleClick(0, point.x, point.y);
    }
    event.Skip();
}

void CPacketsBorder::OnMotion(wxMouseEvent& event)
{
    const CPoint point(event.GetX(), event.GetY());
    if (CPacketRowRenderer* row = RowAt(point))
        row->ShowCellTip(0, point.x, point.y);
    event.Skip();
}

// --- editing --------------------------------------------------------------------------------

void CPacketsBorder::HideEditor()
{
    // Hiding skips EndCellEdit, so the typed text is not handed to the row. CommitEdit is the way
    // to keep it.
    m_editBox.Hide();
    m_rowLink.ReleaseMouse();
}

void CPacketsBorder::CommitEdit()
{
    if (!m_editBox.IsShown())
        return;
    // A read-only box has nothing to store, so it is closed without telling the row.
    if (m_editBox.IsReadOnly()) {
        HideEditor();
        return;
    }
    // The rectangle is read while the box is still open, because the row is told which cell to
    // finish by a point taken from it.
    const CRect box = m_editBox.GetRect();
    if (m_pActiveRow) {
        const CPoint point = rowedit::EditorPoint(box);
        m_pActiveRow->EndCellEdit(point.x, point.y);
    }
    // EndCellEdit may have closed the box already. If there was no active row, nothing else has
    // closed it, so it is hidden here.
    if (m_editBox.IsShown())
        HideEditor();
    Refresh(false);
}

void CPacketsBorder::CloseComboBox()
{
    // The row is given the final choice and then the closing notice while the list is still up;
    // the controls are hidden afterwards.
    if (m_pActiveRow) {
        m_pActiveRow->OnSelectCommand(kChoiceFinal);
        m_pActiveRow->OnComboClosed();
    }
    m_comboList.HideAll();
    Redraw();
}

BOOL CPacketsBorder::MoveField(bool forward)
{
    // Closes the list if it is open and moves on from the place of the open editor. EOpen::None
    // tells Walk that there is no such place. The result is TRUE while the walk stays within the
    // rows and FALSE once it has left them.
    EOpen open = EOpen::None;
    CPoint point;
    if (m_editBox.IsShown()) {
        open = EOpen::EditBox;
        const CRect box = m_editBox.GetRect();
        CCellEditor* cell = nullptr;
        point = packetsborder::EditBoxPoint(
            box, m_pActiveRow && m_pActiveRow->GetCellAt(box.left + 2, box.top + 2, cell));
    } else if (m_comboList.IsShown()) {
        open = EOpen::List;
        // The position is taken before the list is hidden. One unit in from the corner puts the
        // point inside the cell area: a list at 100, 40 gives 101, 41.
        const CRect box = m_comboList.GetRect();
        m_comboList.HideAll();
        SetFocus();
        point = CPoint(box.left + 1, box.top + 1);
    }
    const packetsborder::SWalk walk = packetsborder::Walk(Rows(), forward, open, point);
    // The index fits m_pRows because Rows() keeps the same order. A negative one leaves the active
    // row as it was.
    if (walk.activeRow >= 0)
        m_pActiveRow = m_pRows[walk.activeRow];

    if (!m_editBox.IsShown())
        m_rowLink.ReleaseMouse();
    Refresh(false);
    return walk.stays ? TRUE : FALSE;
}

BOOL CPacketsBorder::NextField()
{
    return MoveField(true);
}

BOOL CPacketsBorder::PreviousField()
{
    return MoveField(false);
}

// This handler serves both the char hook and the key-down event. A key used up in the hook without
// Skip produces no key-down event, so it does not act twice; a skipped key may come through again
// and is judged afresh.
void CPacketsBorder::OnCharHook(wxKeyEvent& event)
{
    if (event.ControlDown() || event.AltDown()) {
        event.Skip();
        return;
    }
    switch (packetsborder::KeyAction(event.GetKeyCode(), event.ShiftDown(), m_editBox.IsShown(),
                                     m_comboList.IsShown())) {
    case EKey::NextField:
    case EKey::PreviousField: {
        // Both Tab cases share this code, and Shift alone decides the direction.
        const bool forward = !event.ShiftDown();
        if (!(forward ? NextField() : PreviousField())) {
            // Tab left the last field: the owner's navigation goes on from
            // this window, once the closed editor has given up the focus.
            CallAfter([this, forward] { FocusSibling(forward); });
        }
        return;
    }
    case EKey::HideEditor:
        HideEditor();
        SetFocus();
        return;
    case EKey::CloseCombo:
        // The list is dropped without OnSelectCommand or OnComboClosed, so the row gets no final
        // choice, unlike in CloseComboBox.
        m_comboList.HideAll();
        SetFocus();
        return;
    case EKey::Swallow:
        // Returning without Skip ends the key here, so neither the controls nor the dialog act on
        // it.
        return;
    case EKey::Commit:
        CommitEdit();
        // The edit box that had the focus is now hidden, so the window takes it back to keep
        // receiving keys.
        SetFocus();
        return;
    case EKey::PassOn:
        event.Skip();
        return;
    }
}

void CPacketsBorder::FocusSibling(bool forward)
{
    wxWindow* parent = GetParent();
    if (!parent)
        return;
    // The owner's controls in tab order, this window among them; the next
    // (previous) one that takes the focus gets it.
    const wxWindowList& siblings = parent->GetChildren();
    std::vector<wxWindow*> order(siblings.begin(), siblings.end());
    const auto self = std::find(order.begin(), order.end(), this);
    if (self == order.end())
        return;
    const size_t n = order.size();
    const size_t at = static_cast<size_t>(self - order.begin());
    // Starting at 1 and stopping before n tries each sibling once and leaves this window out. If
    // none accepts the focus, it stays where it is.
    for (size_t k = 1; k < n; ++k) {
        // The modulo wraps round both ends. With five controls, forward from 4 gives 5 % 5 = 0,
        // and backward from 0 gives (0 + 5 - 1) % 5 = 4. Adding n keeps the unsigned value from
        // going below zero.
        wxWindow* w = order[(forward ? at + k : at + n - k) % n];
        if (w->IsShown() && w->IsEnabled() && w->CanAcceptFocus()) {
            w->SetFocus();
            return;
        }
    }
}

void CPacketsBorder::BindCombo(CMorvenalComboBox& combo)
{
    combo.Bind(wxEVT_KEY_DOWN, &CPacketsBorder::OnCharHook, this);
    combo.Bind(wxEVT_COMBOBOX, [this](wxCommandEvent&) {
        m_bComboChosen = true;
        if (m_pActiveRow) {
            m_pActiveRow->OnSelectCommand(kChoiceChanged);
            Redraw();
        }
    });
    combo.Bind(wxEVT_COMBOBOX_DROPDOWN, [this](wxCommandEvent& event) {
        event.Skip();
        // The dropped state is recorded because the focus handler below relies on it.
        m_comboList.SetDropped(true);
    });
    combo.Bind(wxEVT_COMBOBOX_CLOSEUP, [this](wxCommandEvent& event) {
        event.Skip();
        m_comboList.SetDropped(false);
    });
    combo.Bind(wxEVT_TEXT, [this](wxCommandEvent& event) {
        event.Skip();
        m_comboList.HideList();
    });
    combo.Bind(wxEVT_KILL_FOCUS, [this](wxFocusEvent& event) {
        event.Skip();
        // Dropping the list down can take the focus from the combo, which does not count as
        // leaving the field.
        if (m_comboList.IsDropped())
            return;
        // Closing hides the combo, so it waits until the combo's own focus event is over. By then
        // the list may have been closed or dropped down again, hence the second check.
        CallAfter([this] {
            if (m_comboList.IsShown() && !m_comboList.IsDropped())
                CloseComboBox();
        });
    });
}

// --- the cell menu ---------------------------------------------------------------------------

void CPacketsBorder::OnContextMenu(wxContextMenuEvent& event)
{
    // A menu opened from the keyboard carries no position, so the mouse position is used instead.
    const wxPoint at = event.GetPosition() == wxDefaultPosition ? ScreenToClient(wxGetMousePosition())
                                                                 : ScreenToClient(event.GetPosition());
    CCellEditor* cell = nullptr;
    bool hit = false;
    for (CTraceRowRenderer* row : Rows())
        if (row->GetCellAt(at.x, at.y, cell)) {
            hit = true;
            break;
        }
    if (!hit || !cell || !m_pSettings)
        return;
    m_pMenuCell = cell;
    // When no matching cell is found in the settings, the menu is built from the row's own cell.
    CDisplayCell* shown = packetsborder::ResolveMenuCell(*m_pSettings, cell->GetCell());
    const packetsborder::SMenuModel model = packetsborder::MenuFor(shown ? *shown : cell->GetCell());
    // Tips stay off in this window once a menu was shown.
    m_tip.Hide();
    m_tip.On(FALSE);
    int command = -1;
    // When set, m_chooseCommand answers in place of the popup menu.
    if (m_chooseCommand) {
        command = m_chooseCommand(model);
    } else {
        wxMenu menu;
        menu.Append(packetsborder::kColor, "Co&lor")->Enable(model.color);
        auto* formats = new wxMenu;
        const std::pair<int, const char*> items[] = {{packetsborder::kBinary, "&Binary"},
                                                     {packetsborder::kHex, "&Hex"},
                                                     {packetsborder::kDecimal, "&Decimal"},
                                                     {packetsborder::kAscii, "&ASCII"}};
        for (const auto& [id, text] : items) {
            wxMenuItem* item = formats->AppendRadioItem(id, text);
            item->Enable(model.IsEnabled(id));
        }
        // The toolkit checks the first item of a radio group by itself, so the real choice is set
        // once all four items exist.
        for (const auto& [id, text] : items)
            if (model.IsChecked(id))
                formats->Check(id, true);
        menu.AppendSubMenu(formats, "&Format")->Enable(model.format);
        command = GetPopupMenuSelectionFromUser(menu, at);
    }
    // A dismissed menu returns a negative id, which is dropped here. A format is checked against
    // the model again, as m_chooseCommand could return a disabled one.
    if (command > 0 && (command == packetsborder::kColor || model.IsEnabled(command)))
        OnMenuCommand(command);
}

void CPacketsBorder::OnMenuCommand(int command)
{
    if (!m_pMenuCell || !m_pSettings)
        return;
    CDisplayCell& cell = m_pMenuCell->GetCell();
    if (command == packetsborder::kColor) {
        CDisplayCell* shown = packetsborder::ResolveMenuCell(*m_pSettings, cell);
        // The colour dialog starts from the resolved cell's colour, or from the row cell's own if
        // there is none.
        unsigned colour = shown ? shown->m_crBackground : cell.m_crBackground;
        bool chosen = false;
        if (m_chooseColour) {
            chosen = m_chooseColour(colour);
        } else {
            wxColourData data;
            data.SetColour(FromColorref(colour));
            wxColourDialog dialog(this, &data);
            if (dialog.ShowModal() == wxID_OK) {
                const wxColour c = dialog.GetColourData().GetColour();
                // Packs red into the low byte: red 255, green 128 and blue 0 give 255 + 128 * 256
                // = 33023.
                colour = c.Red() | (c.Green() << 8) | (c.Blue() << 16);
                chosen = true;
            }
        }
        if (!chosen)
            return;
        packetsborder::ApplyColour(*m_pSettings, m_pViewerSettings, cell, colour);
    } else {
        const int format = packetsborder::FormatOfCommand(command);
        if (format < 0)
            return;
        // An open field is committed first, so its text is stored under the format in which it was
        // typed.
        if (m_editBox.IsShown())
            CommitEdit();
        packetsborder::ApplyFormat(*m_pSettings, m_pViewerSettings, cell, format);
    }
    RefreshOwner();
}

void CPacketsBorder::RefreshOwner()
{
    m_pMenuCell = nullptr;  // the rows are rebuilt
    if (m_pOwner)
        m_pOwner->ApplySettingsToRows();
    Redraw();
}

// --- printing --------------------------------------------------------------------------------

namespace {

// The one page of the eight rows.
class CPacketsPrintout : public wxPrintout
{
public:
    // Only a reference is kept, so the border has to outlive the printout; Print meets this with a
    // local object.
    CPacketsPrintout(CPacketsBorder& border, const wxString& title) : wxPrintout(title), m_border(border) {}
    bool HasPage(int page) override { return page == 1; }
    void GetPageInfo(int* minPage, int* maxPage, int* from, int* to) override
    {
        *minPage = *maxPage = *from = *to = 1;
    }
    bool OnPrintPage(int) override
    {
        if (wxDC* dc = GetDC())
            m_border.PrintPage(*dc);
        return true;
    }

private:
    CPacketsBorder& m_border;
};

packetsborder::EPrintResult PrintWithToolkit(wxWindow* parent, wxPrintout& printout)
{
    wxPrintData data;
    if (!data.IsOk())
        return packetsborder::EPrintResult::NoPrinter;
    wxPrintDialogData dialogData(data);
    dialogData.SetMinPage(1);
    dialogData.SetMaxPage(1);
    dialogData.SetFromPage(1);
    dialogData.SetToPage(1);
    wxPrinter printer(&dialogData);
    if (printer.Print(parent, &printout, true))
        return packetsborder::EPrintResult::Printed;
    // Print returns false both when the user cancels and when printing fails, so the last error
    // tells the two apart.
    return wxPrinter::GetLastError() == wxPRINTER_CANCELLED ? packetsborder::EPrintResult::Cancelled
                                                            : packetsborder::EPrintResult::Failed;
}

} // namespace

void CPacketsBorder::Print()
{
    CPacketsPrintout printout(*this, platform::wx::ToWx(static_cast<const char*>(platform::GetApplicationTitle())));
    const packetsborder::EPrintResult result = m_print ? m_print(printout) : PrintWithToolkit(this, printout);
    // A null message means that this result needs no word to the user.
    if (const char* message = packetsborder::PrintMessage(result))
        platform::ShowMessageBox(message, nullptr, MB_OK | MB_ICONEXCLAMATION);
}

void CPacketsBorder::PrintPage(wxDC& dc)
{
    if (!m_pSettings)
        return;
    dc.SetMapMode(wxMM_TEXT);
    // The font is a copy, so the pixel size set for printing leaves the window's font alone.
    wxFont font = m_pSettings->GetFont();
    font.SetPixelSize(wxSize(0, packetsborder::kPrintFontHeight));
    dc.SetFont(font);
    const wxSize d = dc.GetTextExtent("D");
    m_pSettings->SetCharSize(d.x, d.y);
    // Stays so until the window is painted again.
    m_pSettings->m_nRowHeight = packetsborder::PrintRowHeightFor(d.y);
    dc.SetBrush(*wxWHITE_BRUSH);
    dc.SetPen(*wxTRANSPARENT_PEN);
    dc.DrawRectangle(wxPoint(0, 0), GetClientSize());
    dc.SetPen(*wxBLACK_PEN);
    int y = packetsborder::kPrintTop;
    for (CTraceRowRenderer* row : Rows()) {
        // This moves the rows to their places on the page, and RowAt works with these rectangles
        // until the next paint.
        row->Layout(0, y, FALSE);
        static_cast<CPacketRowRenderer*>(row)->DrawRowForPrint(dc, FALSE);
        y = row->GetRect().bottom + packetsborder::kPrintRowGap;
    }
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    dc.SetFont(wxFont(wxFontInfo(12).FaceName("Arial")));
    dc.SetTextForeground(*wxBLACK);
    dc.DrawText(platform::wx::ToWx(static_cast<const char*>(packetsborder::PrintHeadLine(local))), 0, 0);
}

// --- clipboard and text -----------------------------------------------------------------------

void CPacketsBorder::CopyToClipboard()
{
    // Without an active row that has a packet, the clipboard keeps its present contents.
    if (!m_pActiveRow || !m_pActiveRow->GetPacket())
        return;
    platform::GetClipboard().SetData(packetsborder::kClipboardFormat,
                                     packetsborder::PacketRecord(*m_pActiveRow->GetPacket()));
}

void CPacketsBorder::PasteFromClipboard()
{
    platform::IClipboard& clipboard = platform::GetClipboard();
    const std::optional<platform::ClipboardBytes> record = clipboard.GetData(packetsborder::kClipboardFormat);
    if (!record)
        return;
    // Items copied from a trace (a count in front) are not a packet record.
    const bool packetRecord = record->size() >= 4 && (*record)[0] == 0 && (*record)[1] == 0 &&
                              (*record)[2] == 0 && (*record)[3] == 0;
    // The size test comes first, so a shorter record is refused before its bytes are read. A start
    // of 0, 0, 0, 0 is accepted, while 2, 0, 0, 0 is a count of two and is ignored.
    if (packetRecord && m_pActiveRow && m_pActiveRow->GetPacket()) {
        CString error;
        std::unique_ptr<CUSBPacket> packet = packetsborder::ReadPacketRecord(*record, error);
        // A record that cannot be read gives no packet but a message, and the row's packet stays
        // as it was.
        if (!packet) {
            platform::ShowMessageBox(error, nullptr, MB_OK | MB_ICONEXCLAMATION);
        } else if (platform::ShowMessageBox("This will overwrite existing packet.\nAre you sure you want to paste here?",
                                            nullptr, MB_YESNO) == IDYES) {
            *m_pActiveRow->GetPacket() = *packet;
            // The packet was overwritten in place, so pointers to it stay good. Setting the same
            // pointer again has the row take up the new contents.
            m_pActiveRow->SetPacket(m_pActiveRow->GetPacket());
        }
    }
    Redraw();
}

void CPacketsBorder::SaveAsText(const CString& path)
{
    std::vector<const CUSBPacket*> packets;
    // A row without a packet adds a null entry, so the list keeps one place for each row.
    for (CTraceRowRenderer* row : Rows())
        packets.push_back(static_cast<CPacketRowRenderer*>(row)->GetPacket());
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    const CString text = packetsborder::PacketsText(packets, local);
    // Written beside an existing file and renamed over it, so a failed
    // export leaves the old text as it was.
    CFileException error;
    // A failed write leaves here as a file exception with the cause, the system error and the
    // path, so the caller has to be ready to catch it.
    if (!platform::WriteFileReplacing(path, static_cast<const char*>(text), static_cast<size_t>(text.GetLength()),
                                      &error))
        AfxThrowFileException(error.m_cause, error.m_lOsError, path);
}
