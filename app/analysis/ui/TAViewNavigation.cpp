// The timing view's navigation and editing: the mouse on the diagram, the
// signal menu, the commands (signal edits, go-to, search) and the link
// with the packet trace of the same run.
#include "app/analysis/TADocument.h"
#include "app/analysis/TANavigation.h"
#include "app/analysis/ui/TABookmarkDlg.h"
#include "app/analysis/ui/TAControlBar.h"
#include "app/analysis/ui/TAFileDoc.h"
#include "app/analysis/ui/TASearchDlg.h"
#include "app/analysis/ui/TASignalDlgs.h"
#include "app/analysis/ui/TAView.h"
#include "app/controls/CommandIds.h"
#include "platform/MessageBox.h"

#include <wx/menu.h>

#include <algorithm>
#include <climits>

namespace {

// Turns mouse input, menu commands, searches and trace-link messages into changes of the X and Y
// cursors, the selected signal, the signal list and the scroll position. Most handlers map a hit
// cell to a signal or sample through the scroll position, change the state, and then redraw or
// scroll. A press starts the scroll timer, moves reuse the press handler to drag a cursor, and the
// release stops the timer and finishes a signal drop or opens a pending bookmark dialog. Edits of
// the signal list mark the document modified and go through relayout, which keeps the scroll
// positions. Search results are kept as display positions, while the searcher works in sample
// indices.
constexpr const char* kInvalidJump = "Invalid Jump Value";
constexpr const char* kNoMatch = "No match found";
constexpr const char* kPatternNotFound = "Pattern not found.";

} // namespace

// --- mouse -----------------------------------------------------------------------------------

void CTAView::OnButtonDown(const wxPoint& point, bool right)
{
    if (!GetDocument() || !GetDiagram())
        return;
    // A right press ends a drag begun with the left button, so a later left release does not move
    // that signal.
    if (right)
        m_nDragged = -1;
    int row = -1, column = -1;
    m_drawTable.HitTest(row, column, point.x, point.y);
    // Whether the gesture began in the data area is decided at the real press only. OnMouseMove
    // calls this method with m_bMoving set, and the flag must then survive the pointer leaving the
    // area, or scrolling past the edges would stop.
    if (!m_bMoving) {
        const wxSize client = GetDiagram()->GetClientSize();
        const tanav::SArea area = tanav::DataArea(client.x, client.y);
        m_bInData = point.x >= area.left && point.x < area.right && point.y >= area.top && point.y < area.bottom;
    }
    // Below the last row the column is found from x alone.
    if (row == -1)
        m_drawTable.ColumnFromX(column, point.x);
    const int firstRow = GetFirstDataRow();
    const int firstColumn = GetFirstDataColumn();
    const int count = GetDisplayer().GetDisplayedCount();
    const int vert = GetScrollPosition(wxVERTICAL);
    const int selectedBefore = m_nSelected;
    const int cursorBefore = right ? m_nYCursor : m_nXCursor;

    if (!m_bMoving && column == 0 && row >= firstRow) {
        // Rows on screen become list positions by removing the heading rows and adding the scroll
        // offset: with firstRow 3 and vert 10, row 5 is signal 12.
        const int signal = row - firstRow + vert;
        if (signal < count) {
            m_nSelected = m_nDragged = signal;
            if (!right)
                GetDiagram()->SetCursor(wxCursor(wxCURSOR_HAND));
        }
    }
    if (column >= firstColumn) {
        // A column stands for samplesPerColumn() positions, and the cursor lands on the first of
        // them. With firstColumn 1, a scroll of 10 and 8 samples per column, column 4 gives (4 - 1
        // + 10) * 8 = 104. The arithmetic is done in long long so that the product cannot overflow
        // int before it is compared with the length.
        const long long position =
            (static_cast<long long>(column) - firstColumn + GetScrollPosition(wxHORIZONTAL)) * samplesPerColumn();
        // A press past the end of the capture changes neither the cursor nor the selection.
        if (position < GetRecord().GetDisplayLength()) {
            (right ? m_nYCursor : m_nXCursor) = static_cast<int>(position);
            if (row >= firstRow && row - firstRow + vert < count)
                m_nSelected = row - firstRow + vert;
        }
    }
    // Remembered for ShowContextMenu, which enables Set New Bookmark by it. The row above the
    // first signal counts too, and a drag with the right button does not change the answer.
    if (right && !m_bMoving)
        m_bRightInSamples = column >= firstColumn && row >= firstRow - 1;
    // Redrawing only on a real change keeps small moves within one cell from repainting the
    // diagram. The trace follows the X cursor, so the right button, which moves Y, does not notify
    // it.
    if (m_nSelected != selectedBefore || (right ? m_nYCursor : m_nXCursor) != cursorBefore) {
        Redraw();
        if (!right)
            NotifyTraceLink();
    }
    // The timer runs for as long as the button is held; OnScrollTimer does nothing on a tick until
    // OnMouseMove has set a direction. Moves come through here as well, hence the check that it is
    // not already running.
    if (!m_scrollTimer.IsRunning())
        m_scrollTimer.Start(1);
}

void CTAView::OnButtonUp(const wxPoint& point, bool right)
{
    // OnScrollTimer clears this flag and OnMouseMove ignores moves while it is clear, so the
    // release sets it again for the next gesture.
    m_bPainted = true;
    m_nAutoScroll = tanav::AutoNone;
    m_scrollTimer.Stop();
    if (!right && m_nBookmarkOnRelease >= 0 && GetDiagram()) {
        // The position is copied and the member cleared before the dialog is queued, so one double
        // click opens one dialog. CallAfter lets this handler return before the modal loop starts.
        const int position = m_nBookmarkOnRelease;
        m_nBookmarkOnRelease = -1;
        GetDiagram()->CallAfter([this, position] { OpenBookmarkDialog(position); });
    }
    if (right) {
        // A right press only marks its signal; it never carries it on to
        // a later left release.
        m_nDragged = -1;
        return;
    }
    if (m_nDragged < 0)
        return;
    if (GetDiagram())
        GetDiagram()->SetCursor(wxNullCursor);
    int row = -1, column = -1;
    m_drawTable.HitTest(row, column, point.x, point.y);
    const int dragged = m_nDragged;
    // The drag ends here whatever the drop point is, so a release outside the name column simply
    // cancels it.
    m_nDragged = -1;
    if (column != 0 || row < GetFirstDataRow())
        return;
    // The scroll position is read at the release, not at the press, because the view may have
    // scrolled during the drag.
    const int to = row - GetFirstDataRow() + GetScrollPosition(wxVERTICAL);
    // An empty result leaves the selection, the modified flag and the layout untouched.
    if (const std::optional<int> selected = tanav::DropSignal(GetDisplayer(), dragged, to)) {
        m_nSelected = *selected;
        if (CTADocument* doc = GetTADocument())
            doc->SetModifiedFlag(TRUE);
        relayout();
    }
}

void CTAView::OnDoubleClick(const wxPoint& point)
{
    if (!GetDocument() || !GetDiagram())
        return;
    int row = -1, column = -1;
    m_drawTable.HitTest(row, column, point.x, point.y);
    const wxSize client = GetDiagram()->GetClientSize();
    const tanav::SArea area = tanav::DataArea(client.x, client.y);
    const bool inData = point.x >= area.left && point.x < area.right && point.y >= area.top && point.y < area.bottom;
    const int firstRow = GetFirstDataRow();
    // Headings, the marker rows and the space below the last displayed signal do not open the
    // dialog.
    if (!inData || row < firstRow || column < GetFirstDataColumn() ||
        row - firstRow + GetScrollPosition(wxVERTICAL) >= GetDisplayer().GetDisplayedCount())
        return;
    const long long position =
        (static_cast<long long>(column) - GetFirstDataColumn() + GetScrollPosition(wxHORIZONTAL)) * samplesPerColumn();
    if (position >= GetRecord().GetDisplayLength())
        return;
    // The dialog opens once the button is up and the mouse released.
    m_nBookmarkOnRelease = static_cast<int>(position);
}

void CTAView::OnMouseMove(const wxPoint& point, bool left, bool right)
{
    // Until the flag is set again a move is dropped whole, and m_nAutoScroll keeps the direction
    // it had.
    if (!m_bPainted || !GetDiagram())
        return;
    // The direction is worked out afresh on each move, so bringing the pointer back inside the
    // area stops the scrolling.
    m_nAutoScroll = tanav::AutoNone;
    if (!left && !right)
        return;
    if (m_bInData) {
        const wxSize client = GetDiagram()->GetClientSize();
        tanav::SAutoScrollState state;
        state.horizontal = GetScrollPosition(wxHORIZONTAL);
        state.horizontalLimit = GetScrollLimitOf(wxHORIZONTAL);
        state.vertical = GetScrollPosition(wxVERTICAL);
        state.verticalLimit = GetScrollLimitOf(wxVERTICAL);
        state.dragging = m_nDragged >= 0;
        state.headerWidth = tarules::HeaderWidth(GetConfig().GetOption(CTAViewerConfig::OptionShowValues) != 0);
        m_nAutoScroll = tanav::AutoScrollDirection(point.x, point.y, tanav::DataArea(client.x, client.y), state);
        if (m_nAutoScroll != tanav::AutoNone)
            return;
    }
    // While a signal is dragged the cursors stay put; the drop is handled in OnButtonUp.
    if (m_nDragged >= 0)
        return;
    // The cursor follows the pointer.
    m_bMoving = true;
    // With both buttons held the left one wins and the X cursor moves. m_bMoving keeps this call
    // from starting a drag or changing the flags recorded at the press.
    OnButtonDown(point, !left && right);
    m_bMoving = false;
}

void CTAView::OnScrollTimer()
{
    const tanav::SScrollStep step = tanav::AutoScrollStep(static_cast<tanav::EAutoScroll>(m_nAutoScroll));
    if (step.columns == 0 && step.rows == 0)
        return;
    // The next step waits for a mouse move after the next paint.
    m_bPainted = false;
    ScrollByCells(step.columns, step.rows);
}

void CTAView::ShowContextMenu(const wxPoint& point)
{
    wxWindow* diagram = GetDiagram();
    if (!diagram)
        return;
    const int count = GetDisplayer().GetDisplayedCount();
    // With nothing displayed, an index left over from removed signals is reset, so the check below
    // is made on position 0.
    if (count == 0)
        m_nSelected = 0;
    if (!tanav::ValidSelection(m_nSelected, count))
        return;
    wxMenu menu;
    menu.Append(commandids::WxId(ID_INSERT_SIGNAL), "&Insert Signal");
    menu.Append(commandids::WxId(ID_DELETE_SIGNAL), "&Delete Signal");
    wxMenuItem* blank = menu.AppendCheckItem(commandids::WxId(ID_INSERT_BLANK_LINE), "Insert &Blank Line");
    // The pointer may be null, for instance for an empty list; the blank line item is then
    // unticked and greyed.
    const CTASignal* signal = GetDisplayer().GetDisplayedSignal(m_nSelected);
    blank->Check(signal && signal->expanded);
    menu.Append(commandids::WxId(ID_SET_NEW_BOOKMARK), "Set New Bookmark");
    menu.Enable(commandids::WxId(ID_SET_NEW_BOOKMARK), m_bRightInSamples);
    menu.Enable(commandids::WxId(ID_DELETE_SIGNAL), count > 0);
    menu.Enable(commandids::WxId(ID_INSERT_BLANK_LINE), signal != nullptr);
    const wxPoint at = point == wxDefaultPosition ? wxPoint(5, 5) : point;
    // The popup returns the chosen id instead of sending a menu event, so the command is run here
    // directly; wxID_NONE means the menu was dismissed. CommandOf turns the wx id back into the
    // view's command number.
    const int chosen = diagram->GetPopupMenuSelectionFromUser(menu, at);
    if (chosen != wxID_NONE)
        RunCommand(commandids::CommandOf(chosen));
}

// --- commands --------------------------------------------------------------------------------

void CTAView::bindCommands()
{
    // Commands that reach the view through the frame (the Go To menus).
    for (int command : {ID_DELETE_SIGNAL, ID_INSERT_SIGNAL, ID_INSERT_BLANK_LINE, ID_GOTO_X, ID_GOTO_Y,
                        ID_GOTO_TRIGGER, ID_GOTO_NUMBER})
        Bind(
            wxEVT_MENU, [this, command](wxCommandEvent&) { RunCommand(command); }, commandids::WxId(command));
    // File > Print while the window is active; the diagram has no preview.
    Bind(wxEVT_MENU, [this](wxCommandEvent&) { OnFilePrint(); }, wxID_PRINT);
    // A handler that does not call Skip ends the event here, so a preview command goes no further
    // while the next binding keeps the item greyed.
    Bind(wxEVT_MENU, [](wxCommandEvent&) {}, wxID_PREVIEW);
    Bind(wxEVT_UPDATE_UI, [](wxUpdateUIEvent& e) { e.Enable(false); }, wxID_PREVIEW);
}

// Looks the number up in the table of member functions first, then among the control bar's zoom
// commands, where the index of the match is the zoom mode. A new view command needs a row in this
// table, and a binding in bindCommands if it arrives through the frame's menus.
bool CTAView::RunCommand(int command)
{
    static const struct
    {
        int command;
        void (CTAView::*run)();
    } commands[] = {
        {ID_DELETE_SIGNAL, &CTAView::DeleteSignal}, {ID_INSERT_SIGNAL, &CTAView::InsertSignal},
        {ID_INSERT_BLANK_LINE, &CTAView::InsertBlankLine}, {ID_GOTO_X, &CTAView::GoToX},
        {ID_GOTO_Y, &CTAView::GoToY}, {ID_GOTO_TRIGGER, &CTAView::GoToTrigger},
        {ID_GOTO_NUMBER, &CTAView::GoToSampleNumber}, {ID_SET_NEW_BOOKMARK, &CTAView::SetNewBookmark},
    };
    for (const auto& row : commands)
        if (row.command == command) {
            (this->*row.run)();
            return true;
        }
    for (int mode = 0; mode < 4; ++mode)
        if (CTAControlBar::kZoomCommands[mode] == command) {
            SetZoomMode(mode);
            return true;
        }
    return false;
}

void CTAView::relayout()
{
    // Both positions are saved first because RecalcLayout sets the scroll ranges anew. The visible
    // cells are computed again after the positions are restored, since they must match the final
    // scroll offset before the redraw.
    const int horz = GetScrollPosition(wxHORIZONTAL);
    const int vert = GetScrollPosition(wxVERTICAL);
    RecalcLayout();
    SetScrollPosition(wxHORIZONTAL, horz);
    SetScrollPosition(wxVERTICAL, vert);
    ComputeVisibleCells();
    Redraw();
}

void CTAView::DeleteSignal()
{
    CTASampleDisplayer& display = GetDisplayer();
    const int count = display.GetDisplayedCount();
    if (m_nSelected < 0 || m_nSelected >= count)
        return;
    display.RemoveDisplayed(m_nSelected);
    // The count is read again after the removal, so the new selection is chosen against the
    // shortened list.
    m_nSelected = tanav::SelectionAfterDelete(m_nSelected, display.GetDisplayedCount());
    if (CTADocument* doc = GetTADocument())
        doc->SetModifiedFlag(TRUE);
    relayout();
}

void CTAView::InsertSignal()
{
    CTASampleDisplayer& display = GetDisplayer();
    const int count = display.GetDisplayedCount();
    // An empty list must still accept an insertion, so the selection is put on position 0 before
    // it is checked.
    if (count == 0)
        m_nSelected = 0;
    if (!tanav::ValidSelection(m_nSelected, count))
        return;
    CTAInsertSignalDlg dialog(display, m_nSelected, GetFrame());
    // Cancelling, or confirming with nothing chosen, leaves the document unmodified.
    if (dialog.ShowModal() != wxID_OK || dialog.GetChosen().empty())
        return;
    tanav::InsertChosen(display, m_nSelected, dialog.GetChosen());
    if (CTADocument* doc = GetTADocument())
        doc->SetModifiedFlag(TRUE);
    relayout();
}

void CTAView::InsertBlankLine()
{
    CTASampleDisplayer& display = GetDisplayer();
    const CTASignal* shown = display.GetDisplayedSignal(m_nSelected);
    // The configuration stores the flag under the signal's index, not under its row in the
    // displayed list, so both lookups are needed and both must succeed.
    const int index = display.GetDisplayedIndex(m_nSelected);
    if (!shown || index < 0)
        return;
    // The displayer's signals are its own; the flag is kept in the
    // configuration too, so that every window and the next start show it.
    const DWORD expanded = shown->expanded ? 0 : 1;
    const_cast<CTASignal*>(shown)->expanded = expanded;
    GetConfig().SetExpanded(index, expanded);
    if (CTADocument* doc = GetTADocument())
        doc->SetModifiedFlag(TRUE);
    relayout();
}

void CTAView::GoToTrigger()
{
    MakeSampleVisible(GetRecord().GetDisplayTrigger());
}

void CTAView::GoToX()
{
    MakeSampleVisible(m_nXCursor);
}

void CTAView::GoToY()
{
    MakeSampleVisible(m_nYCursor);
}

void CTAView::GoToSampleNumber()
{
    const int t = GetTriggerCursor();
    const int length = GetRecord().GetDisplayLength();
    // The allowed numbers and the later conversion to a position are both derived from the same
    // trigger cursor and capture length, so those two values are read once and shared.
    const tanav::SRange range = tanav::GoToRange(t, length);
    CTAGoToDlg dialog(GetFrame());
    dialog.SetRange(range.minimum, range.maximum);
    if (dialog.ShowModal() != wxID_OK)
        return;
    if (const std::optional<int> position = tanav::GoToPosition(dialog.GetValue(), t, length)) {
        // The cursor is moved before the view scrolls to it, and the linked trace is told last. A
        // value that gives no position changes nothing and only shows the message.
        m_nXCursor = *position;
        MakeSampleVisible(*position);
        NotifyTraceLink();
    } else {
        AfxMessageBox(kInvalidJump, MB_OK);
    }
}

void CTAView::GoToSample(int position)
{
    if (position < 0 || position >= GetRecord().GetDisplayLength()) {
        // The diagram is repainted before the modal message box holds up the caller.
        Redraw();
        AfxMessageBox(kPatternNotFound, MB_OK | MB_ICONINFORMATION);
        return;
    }
    MakeSampleVisible(position);
    if (GetConfig().GetOption(CTAViewerConfig::OptionBookmarkMovesX))
        m_nXCursor = position;
    if (GetConfig().GetOption(CTAViewerConfig::OptionBookmarkMovesY))
        m_nYCursor = position;
    // The cursors are set after MakeSampleVisible, so another redraw is needed to show them at
    // their new place.
    Redraw();
}

void CTAView::OpenBookmarkDialog(int position)
{
    CTABookmarkDlg dialog(*this, position, GetFrame());
    dialog.ShowModal();
}

void CTAView::SetNewBookmark()
{
    // A right press on a sample column puts the Y cursor there, so choosing the command from the
    // signal menu marks the pressed position.
    OpenBookmarkDialog(m_nYCursor);
}

// --- search ----------------------------------------------------------------------------------

void CTAView::OnSearch()
{
    CTADoc& doc = GetRecord();
    CTASearchCriteria& criteria = doc.GetSearchCriteria();
    CTASearchDlg dialog(criteria, doc.GetReportData(), GetFrame());
    // A search from the previous match is offered only while there is one.
    dialog.SetSearchPointerValid(m_nSearchMatch >= 0);
    if (dialog.ShowModal() != wxID_OK)
        return;
    CTAExtractedData& data = doc.GetExtractedData();
    // The criteria belong to the document, so the dialog's choices are read back from the same
    // object. The cursors and the last match go in as display positions, while Find starts from
    // and returns sample indices.
    const int from = tanav::SearchStart(criteria, data, m_nXCursor, m_nYCursor, m_nSearchMatch);
    const int found = doc.GetSearcher().Find(from, criteria.direction == CTASearchCriteria::Backward ? TRUE : FALSE);
    if (found >= 0) {
        // The match is stored twice in different units: searchPointer keeps the sample index,
        // m_nSearchMatch the display position used for drawing and scrolling.
        criteria.searchPointer = found;
        m_nSearchMatch = data.SampleToDisplay(found);
        if (m_pBar)
            m_pBar->EnableSearchSteps(true, true);
        Redraw();
        MakeSampleVisible(m_nSearchMatch);
    } else {
        // Clearing the match also makes searchAgain return at once, in step with the two disabled
        // buttons.
        m_nSearchMatch = -1;
        AfxMessageBox(kNoMatch, MB_OK | MB_ICONEXCLAMATION);
        if (m_pBar)
            m_pBar->EnableSearchSteps(false, false);
        Redraw();
    }
}

void CTAView::searchAgain(bool backward)
{
    // Without an earlier match there is no place to continue from.
    if (m_nSearchMatch < 0)
        return;
    CTADoc& doc = GetRecord();
    CTAExtractedData& data = doc.GetExtractedData();
    const int last = data.DisplayToSample(m_nSearchMatch);
    const int found = doc.GetSearcher().Find(last, backward ? TRUE : FALSE);
    // A result equal to the starting sample means the search did not advance, and it is treated as
    // no match.
    if (found >= 0 && found != last) {
        doc.GetSearchCriteria().searchPointer = found;
        m_nSearchMatch = data.SampleToDisplay(found);
        // After a step backward there is a match ahead again, so the Next button is enabled, and
        // the other way round.
        if (m_pBar)
            m_pBar->EnableSearchStep(backward ? CTAControlBar::ID_NEXT_SEARCH : CTAControlBar::ID_PREVIOUS_SEARCH, true);
        MakeSampleVisible(m_nSearchMatch);
    } else {
        // The last match is kept, so the user can still step the other way; only the exhausted
        // direction is disabled.
        AfxMessageBox(kNoMatch, MB_OK | MB_ICONEXCLAMATION);
        if (m_pBar)
            m_pBar->EnableSearchStep(backward ? CTAControlBar::ID_PREVIOUS_SEARCH : CTAControlBar::ID_NEXT_SEARCH, false);
    }
}

void CTAView::OnSearchNext()
{
    searchAgain(false);
}

void CTAView::OnSearchPrevious()
{
    searchAgain(true);
}

// --- the link with the trace -----------------------------------------------------------------

int CTAView::linkReference()
{
    // Computed once: the capture does not change under the view.
    if (!m_bLinkReferenceKnown) {
        // A separate flag records that the value is known, so any result, even a negative one, is
        // cached and not computed again.
        m_nLinkReference = tanav::LinkReference(GetRecord().GetExtractedData(), GetRecord().GetTriggerItemCode());
        m_bLinkReferenceKnown = true;
    }
    return m_nLinkReference;
}

void CTAView::NotifyTraceLink()
{
    CTADoc& doc = GetRecord();
    // Nothing is sent when the capture has no trigger item code, is not linked to a run, or no
    // sink has been set; calling an empty std::function would throw.
    if (doc.GetTriggerItemCode() == 0 || !doc.IsLinked() || !linkSink())
        return;
    const tanav::STraceLink link = tanav::TraceLinkAt(doc.GetExtractedData(), linkReference(), m_nXCursor);
    BYTE id[16];
    doc.GetLinkId(id);
    linkSink()(id, link.time, link.itemCode);
}

void CTAView::GoToLinkedTime(double time, int itemCode)
{
    CTADoc& doc = GetRecord();
    if (doc.GetTriggerItemCode() == 0)
        return;
    // The inverse of NotifyTraceLink, using the same link reference. This method does not notify
    // the trace itself, so a move that came from there is not sent back.
    m_nXCursor = tanav::LinkedPosition(doc.GetExtractedData(), linkReference(), time, itemCode);
    MakeSampleVisible(m_nXCursor);
}
