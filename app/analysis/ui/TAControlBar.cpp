/*
 * Provides the timing view's controls: a bar with zoom, cursor distances and buttons, a button
 * that repeats while held, and two panels that each hold one scroll bar. The panels keep little
 * state of their own; they read the view's configuration, displayer and record, and pass requests
 * back to the view. Button clicks meet in onCommand, which calls the view or flips an option and
 * then brings icons, layout and scroll position back in line. Scroll requests rise from the bars
 * to their panels, which take the thumb's position from the bar itself. The zoom bar's range
 * depends on the record's length, so it has to be set again when that length changes.
 */
#include "app/analysis/ui/TAControlBar.h"

#include "app/analysis/TADocument.h"
#include "app/analysis/ui/TAFileDoc.h"
#include "app/analysis/ui/TASignalDlgs.h"
#include "app/analysis/ui/TAView.h"
#include "app/controls/CommandIds.h"
#include "app/controls/ScrollBarEx.h"
#include "common/ResourceImages.h"
#include "platform/wx/Text.h"

#include <wx/menu.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/utils.h>

#include <algorithm>

namespace {

// The bar's button icons.
enum EBarIcon : UINT
{
    // These values are the keys of kTimingBarImages below; an icon without a row there cannot be
    // found by its number.
    IDI_XY_X = 429,
    IDI_VALUES_OFF = 430,
    IDI_VALUES_ON = 431,
    IDI_GRID_ON = 437,
    IDI_SAMPLE_NEXT = 440,
    IDI_GRID_OFF = 465,
    IDI_SAMPLE_PREVIOUS = 658,
    IDI_SEARCH_NEXT = 677,
    IDI_SEARCH_PREVIOUS = 678,
    IDI_SEARCH = 679,
    IDI_XY_Y = 777,
};
const framlet::ImageResourceEntry kTimingBarImages[] = {
    {IDI_XY_X, "timing/xy-x.png"},
    {IDI_VALUES_OFF, "timing/values-off.png"},
    {IDI_VALUES_ON, "timing/values-on.png"},
    {IDI_GRID_ON, "timing/grid-on.png"},
    {IDI_SAMPLE_NEXT, "timing/sample-next.png"},
    {IDI_GRID_OFF, "timing/grid-off.png"},
    {IDI_SAMPLE_PREVIOUS, "timing/sample-previous.png"},
    {IDI_SEARCH_NEXT, "timing/search-next.png"},
    {IDI_SEARCH_PREVIOUS, "timing/search-previous.png"},
    {IDI_SEARCH, "timing/search.png"},
    {IDI_XY_Y, "timing/xy-y.png"},
};
// Being a namespace-scope object, it is constructed during static initialisation, ahead of the
// windows that ask for these icons.
const framlet::ImageResourceRegistrar kTimingBarImagesRegistrar(kTimingBarImages);

// A button shows its icon; its text only when the icon cannot be read.
// Buttons with icons are made without a text (textOr), and a button keeps
// either its icon or its text for its life.
wxString textOr(UINT icon, const wxString& text)
{
    return framlet::LoadImageResource(icon).IsOk() ? wxString() : text;
}

// Works as the counterpart of textOr: where that left the label empty because the icon loads, the
// bitmap is set here, and where it does not load, the label changes instead, for example from
// "Grid" to "No Grid".
void showIcon(wxButton* button, UINT icon, const wxString& text)
{
    const wxBitmap bitmap = framlet::LoadBitmapResource(icon);
    if (bitmap.IsOk())
        button->SetBitmap(bitmap);
    else
        button->SetLabel(text);
}

// The scroll code of a bar's request.
int scrollCodeOf(wxEventType type)
{
    // The wx event types are objects with values given at run time, not constants, so a switch
    // cannot be used. A type that matches none of the tests yields ScrollEnd.
    if (type == wxEVT_SCROLL_LINEUP)
        return tarules::ScrollLineUp;
    if (type == wxEVT_SCROLL_LINEDOWN)
        return tarules::ScrollLineDown;
    if (type == wxEVT_SCROLL_PAGEUP)
        return tarules::ScrollPageUp;
    if (type == wxEVT_SCROLL_PAGEDOWN)
        return tarules::ScrollPageDown;
    if (type == wxEVT_SCROLL_THUMBTRACK)
        return tarules::ScrollThumbTrack;
    if (type == wxEVT_SCROLL_THUMBRELEASE)
        return tarules::ScrollThumbPosition;
    if (type == wxEVT_SCROLL_TOP)
        return tarules::ScrollTop;
    if (type == wxEVT_SCROLL_BOTTOM)
        return tarules::ScrollBottom;
    return tarules::ScrollEnd;
}

// Scroll events are command events and travel up from a child to its parent, so binding them on a
// panel catches those of the bar inside it. Each of the nine types gets its own copy of f.
void bindScrollEvents(wxEvtHandler* handler, const std::function<void(wxScrollEvent&)>& f)
{
    for (const wxEventTypeTag<wxScrollEvent>& type : {wxEVT_SCROLL_LINEUP, wxEVT_SCROLL_LINEDOWN, wxEVT_SCROLL_PAGEUP, wxEVT_SCROLL_PAGEDOWN,
                             wxEVT_SCROLL_THUMBTRACK, wxEVT_SCROLL_THUMBRELEASE, wxEVT_SCROLL_TOP,
                             wxEVT_SCROLL_BOTTOM, wxEVT_SCROLL_CHANGED})
        handler->Bind(type, f);
}

} // namespace

// --- repeat button ----------------------------------------------------------------------

CTARepeatButton::CTARepeatButton(wxWindow* parent, wxWindowID id, const wxString& label)
    : wxButton(parent, id, label, wxDefaultPosition, wxDefaultSize, wxBU_EXACTFIT), m_timer(this, 0)
{
    Bind(wxEVT_LEFT_DOWN, &CTARepeatButton::onLeftDown, this);
    // The second of two quick presses arrives as a double click and not as a button-down; without
    // this binding it would send no command.
    Bind(wxEVT_LEFT_DCLICK, &CTARepeatButton::onLeftDown, this);
    Bind(wxEVT_LEFT_UP, &CTARepeatButton::onLeftUp, this);
    Bind(wxEVT_TIMER, &CTARepeatButton::onTimer, this);
}

CTARepeatButton::~CTARepeatButton()
{
    m_timer.Stop();
}

// Sends a button event straight to the parent, marked with kPressed. The mark lets onCommand tell
// a press or repeat from the ordinary click that wxButton reports on release. ProcessEvent is
// synchronous, so the command has been carried out when this returns.
void CTARepeatButton::sendCommand()
{
    wxCommandEvent command(wxEVT_BUTTON, GetId());
    command.SetEventObject(this);
    command.SetInt(kPressed);
    GetParent()->GetEventHandler()->ProcessEvent(command);
}

void CTARepeatButton::onLeftDown(wxMouseEvent& event)
{
    sendCommand();
    // Started after the first command has run, so the time that command takes does not use up the
    // delay before the first repeat. Skip then lets the native button handle the press and draw
    // itself pushed.
    m_timer.Start(m_schedule.Press());
    event.Skip();
}

void CTARepeatButton::onLeftUp(wxMouseEvent& event)
{
    m_timer.Stop();
    event.Skip();
}

void CTARepeatButton::onTimer(wxTimerEvent& event)
{
    if (event.GetId() != 0)
        return;
    // The release may have happened where this button did not see it, so the real state of the
    // mouse decides: with the left button up, a tick sends nothing.
    if (!wxGetMouseState().LeftIsDown())
        return;
    sendCommand();
    // The timer runs continuously; it is restarted only when the schedule's Tick answers true,
    // with the interval the schedule then gives. Otherwise the old interval goes on.
    if (m_schedule.Tick())
        m_timer.Start(m_schedule.Interval());
}

// --- control bar ------------------------------------------------------------------------

CTAControlBar::CTAControlBar(wxWindow* parent, CTAView& view)
    : wxPanel(parent, IDD, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL | wxCLIP_CHILDREN), m_view(view)
{
    auto* row = new wxBoxSizer(wxHORIZONTAL);
    // Adds one column to the row: an underlined blue title above its value. The title is also kept
    // in m_labels so that UpdateLabelColours can reach it. The value starts empty but 110 pixels
    // wide, which reserves its room before a distance is shown.
    auto distance = [&](int labelId, const char* label, int valueId) {
        auto* column = new wxBoxSizer(wxVERTICAL);
        auto* title = new wxStaticText(this, labelId, label);
        wxFont underlined = title->GetFont();
        underlined.SetUnderlined(true);
        title->SetFont(underlined);
        title->SetForegroundColour(wxColour(0, 0, 255));
        m_labels.push_back(title);
        auto* value = new wxStaticText(this, valueId, "", wxDefaultPosition, wxSize(110, -1));
        column->Add(title);
        column->Add(value);
        row->Add(column, 0, wxLEFT | wxALIGN_CENTER_VERTICAL, 6);
        return value;
    };

    auto* zoom = new wxBoxSizer(wxVERTICAL);
    auto* zoomLabel = new wxStaticText(this, ID_ZOOM_LABEL, "Zoom");
    zoomLabel->SetForegroundColour(wxColour(0, 0, 255));
    {
        wxFont underlined = zoomLabel->GetFont();
        underlined.SetUnderlined(true);
        zoomLabel->SetFont(underlined);
    }
    m_labels.push_back(zoomLabel);
    m_pZoomBar = new CScrollBarEx(this, ID_ZOOM_BAR, wxDefaultPosition, wxSize(160, -1), wxSB_HORIZONTAL);
    zoom->Add(zoomLabel);
    zoom->Add(m_pZoomBar);
    row->Add(zoom, 0, wxLEFT | wxALIGN_CENTER_VERTICAL, 4);

    m_pXT = distance(ID_XT_LABEL, "[X-T] (XRef-Trig)", ID_XT);
    m_pXY = distance(ID_XY_LABEL, "[X-Y] (XRef-YRef)", ID_XY);
    m_pYT = distance(ID_YT_LABEL, "[Y-T] (YRef-Trig)", ID_YT);

    auto place = [&](wxWindow* w) { row->Add(w, 0, wxLEFT | wxALIGN_CENTER_VERTICAL, 3); };
    // Values, X|Y and Grid are created without their bitmap, because the right one depends on the
    // configuration; UpdateIcons sets it at the end of the constructor.
    m_pValues = addButton(ID_VALUES, textOr(IDI_VALUES_ON, "Values"), "On/Off Showing Signal Values ");
    place(m_pValues);
    m_pXYSwitch = addButton(ID_XY_SWITCH, textOr(IDI_XY_X, "X|Y"), "Switch between X|Y Value");
    place(m_pXYSwitch);
    // Made directly and not through addButton, since that creates a plain wxButton, which would
    // act once per click and not repeat.
    m_pPrevious = new CTARepeatButton(this, ID_PREVIOUS_SAMPLE, textOr(IDI_SAMPLE_PREVIOUS, "<"));
    m_pPrevious->SetToolTip("Previous Sample");
    showIcon(m_pPrevious, IDI_SAMPLE_PREVIOUS, "<");
    place(m_pPrevious);
    m_pNext = new CTARepeatButton(this, ID_NEXT_SAMPLE, textOr(IDI_SAMPLE_NEXT, ">"));
    m_pNext->SetToolTip("Next Sample");
    showIcon(m_pNext, IDI_SAMPLE_NEXT, ">");
    place(m_pNext);
    m_pGrid = addButton(ID_GRID, textOr(IDI_GRID_ON, "Grid"), "Show/hide Grid Lines");
    place(m_pGrid);
    // Next and Previous Search wait for a first match.
    const struct
    {
        int id;
        UINT icon;
        const char* text;
        const char* tip;
    } searches[] = {{ID_SEARCH, IDI_SEARCH, "Search", "Search"},
                    {ID_NEXT_SEARCH, IDI_SEARCH_NEXT, "F3", "Next Search(F3)"},
                    {ID_PREVIOUS_SEARCH, IDI_SEARCH_PREVIOUS, "F4", "Previous Search(F4)"}};
    for (const auto& search : searches) {
        wxButton* button =
            addButton(search.id, textOr(search.icon, search.text), search.tip, search.id == ID_SEARCH);
        showIcon(button, search.icon, search.text);
        place(button);
    }
    place(addButton(ID_GO, "Go", "Go to Cursor/Sample"));
    place(addButton(ID_BOOKMARKS, "Bookmarks", "Show existant Bookmarks"));
    m_pSetup = addButton(ID_SETUP_SCREEN, "Setup Screen", "Setup the view screen");
    place(m_pSetup);

    // The equal stretch spacers above and below keep the row vertically centred in the bar's
    // height.
    auto* outer = new wxBoxSizer(wxVERTICAL);
    outer->AddStretchSpacer();
    outer->Add(row, 0, wxEXPAND);
    outer->AddStretchSpacer();
    SetSizer(outer);
    SetMinSize(wxSize(-1, kHeight));

    // Bound without an id, so it receives the clicks of all the bar's buttons and the marked
    // presses of the repeat buttons; onCommand sorts them by id.
    Bind(wxEVT_BUTTON, &CTAControlBar::onCommand, this);
    // The bar moves its own thumb first; its requests then reach the panel.
    bindScrollEvents(this, [this](wxScrollEvent& e) { onZoomScroll(e); });
    Bind(wxEVT_CONTEXT_MENU, &CTAControlBar::onContextMenu, this);
    // A key pressed while a control of the bar has the focus goes to the
    // view instead, so that the view's keys work from the bar too.
    Bind(wxEVT_CHAR_HOOK, [this](wxKeyEvent& e) {
        if (!m_view.OnKeyDown(e.GetKeyCode()))
            e.Skip();
    });
    m_pZoomBar->Bind(wxEVT_CONTEXT_MENU, &CTAControlBar::onContextMenu, this);
    // The mode is captured by value, so each handler keeps its own number after the loop ends. The
    // index into kZoomCommands is the zoom mode itself, and the context menu's labels follow the
    // same order.
    for (int mode = 0; mode < 4; ++mode)
        Bind(
            wxEVT_MENU, [this, mode](wxCommandEvent&) { m_view.SetZoomMode(mode); },
            commandids::WxId(kZoomCommands[mode]));
    // Has to come after the buttons and the sizer exist, since it sets the bitmaps of three
    // buttons and lays the bar out.
    UpdateIcons();
}

wxButton* CTAControlBar::addButton(int id, const wxString& label, const wxString& tip, bool enabled)
{
    auto* button = new wxButton(this, id, label, wxDefaultPosition, wxDefaultSize, wxBU_EXACTFIT);
    button->SetToolTip(tip);
    button->Enable(enabled);
    return button;
}

// Expects the id of a value, such as ID_XT, not that of its title; any other id gives an empty
// text.
wxString CTAControlBar::GetDistanceText(int id) const
{
    const wxStaticText* text = id == ID_XT ? m_pXT : id == ID_YT ? m_pYT : id == ID_XY ? m_pXY : nullptr;
    return text ? text->GetLabel() : wxString();
}

void CTAControlBar::UpdateCursorTexts()
{
    const CTADoc& doc = m_view.GetRecord();
    const int t = m_view.GetTriggerCursor();
    const int x = m_view.GetXCursor();
    const int y = m_view.GetYCursor();
    const bool clocks = m_view.GetConfig().GetOption(CTAViewerConfig::OptionDiffInClocks) != 0;
    // The distance is a minus b and keeps its sign: with X at 120, Y at 150 and the trigger at
    // 100, X-T is 20, Y-T is 50 and X-Y is -30. Widening to long long before subtracting avoids an
    // int overflow. The time between the two is worked out only when it is to be shown; in clock
    // mode 0.0 stands in for it.
    auto text = [&](int a, int b) {
        return platform::wx::ToWx(tarules::DistanceText(clocks, static_cast<long long>(a) - b,
                                                        clocks ? 0.0 : doc.GetTimeBetween(b, a)));
    };
    const wxString xt = text(x, t), yt = text(y, t), xy = text(x, y);
    // Setting a label repaints it and can resize it, so unchanged texts are left alone while the
    // cursors move.
    if (m_pXT->GetLabel() != xt)
        m_pXT->SetLabel(xt);
    if (m_pYT->GetLabel() != yt)
        m_pYT->SetLabel(yt);
    if (m_pXY->GetLabel() != xy)
        m_pXY->SetLabel(xy);
}

void CTAControlBar::ResetZoomBar()
{
    const int length = m_view.GetRecord().GetDisplayLength();
    // The range is set before the thumb, so the thumb's new position is placed within limits that
    // fit the present length. A record of length 0 leaves the bar disabled.
    m_pZoomBar->SetRange(tarules::kZoomMinimum, tarules::ZoomMaximum(length), tarules::kZoomPage);
    const tarules::SZoom zoom{m_view.GetConfig().GetColumnWidth(), m_view.GetDisplayer().GetSamplesPerColumn()};
    m_pZoomBar->Request(scrollbarex::ERequest::Thumb, tarules::ThumbForZoom(zoom, length));
    m_pZoomBar->Enable(length > 0);
    UpdateLabelColours();
}

void CTAControlBar::FollowZoom()
{
    const int length = m_view.GetRecord().GetDisplayLength();
    const tarules::SZoom zoom{m_view.GetConfig().GetColumnWidth(), m_view.GetDisplayer().GetSamplesPerColumn()};
    // Compares the bar with what ResetZoomBar would set and calls it only on a difference, so it
    // costs little when nothing about the zoom or the length has changed.
    const scrollbarex::SScrollInfo& info = m_pZoomBar->GetScrollInfo();
    if (info.minimum != tarules::kZoomMinimum || info.maximum != tarules::ZoomMaximum(length) ||
        m_pZoomBar->GetScrollPos() != tarules::ThumbForZoom(zoom, length))
        ResetZoomBar();
}

void CTAControlBar::UpdateLabelColours()
{
    // The displayer's colour is a COLORREF, which is split into its three channels for wx. Labels
    // that already have the colour are skipped to avoid needless repaints.
    const COLORREF bar = m_view.GetDisplayer().GetBarColour();
    const wxColour colour(GetRValue(bar), GetGValue(bar), GetBValue(bar));
    for (wxStaticText* label : m_labels)
        if (label->GetBackgroundColour() != colour) {
            label->SetBackgroundColour(colour);
            label->Refresh();
        }
}

void CTAControlBar::UpdateIcons()
{
    const CTAViewerConfig& config = m_view.GetConfig();
    const bool grid = config.GetOption(CTAViewerConfig::OptionShowGrid) != 0;
    showIcon(m_pGrid, grid ? IDI_GRID_ON : IDI_GRID_OFF, grid ? "Grid" : "No Grid");
    // The option holds 1 when X is the working cursor; any other value is shown as Y.
    // OnSetupScreen writes it the same way.
    const bool x = config.GetOption(CTAViewerConfig::OptionWorkingCursor) == 1;
    showIcon(m_pXYSwitch, x ? IDI_XY_X : IDI_XY_Y, x ? "X|y" : "x|Y");
    const bool values = config.GetOption(CTAViewerConfig::OptionShowValues) != 0;
    showIcon(m_pValues, values ? IDI_VALUES_ON : IDI_VALUES_OFF, values ? "Values" : "No Values");
    // A new bitmap or label can change a button's size, so the row is arranged again.
    Layout();
}

void CTAControlBar::toggleOption(int option, bool layout)
{
    CTAViewerConfig& config = m_view.GetConfig();
    // Any nonzero value turns into 0, and 0 into 1; for the working cursor this switches between X
    // and Y.
    config.SetOption(option, config.GetOption(option) ? 0 : 1);
    if (CTADocument* doc = m_view.GetTADocument())
        doc->SetModifiedFlag(TRUE);
    UpdateIcons();
    // Read before the layout is recalculated and written back afterwards, so the diagram stays
    // where the user had scrolled it even if the recalculation moves it.
    const int horz = m_view.GetScrollPosition(wxHORIZONTAL);
    const int vert = m_view.GetScrollPosition(wxVERTICAL);
    if (layout)
        m_view.RecalcLayout();
    m_view.SetScrollPosition(wxHORIZONTAL, horz);
    m_view.SetScrollPosition(wxVERTICAL, vert);
    m_view.Redraw();
}

void CTAControlBar::onCommand(wxCommandEvent& event)
{
    switch (event.GetId()) {
    case ID_GRID:
        toggleOption(CTAViewerConfig::OptionShowGrid, true);
        break;
    case ID_XY_SWITCH:
        toggleOption(CTAViewerConfig::OptionWorkingCursor, false);
        break;
    case ID_VALUES:
        // The value column moves the sample columns: the layout changes.
        toggleOption(CTAViewerConfig::OptionShowValues, true);
        break;
    case ID_SEARCH:
        m_view.OnSearch();
        if (wxWindow* search = FindWindow(ID_SEARCH))
            search->SetFocus();
        break;
    case ID_NEXT_SEARCH:
        m_view.OnSearchNext();
        break;
    case ID_PREVIOUS_SEARCH:
        m_view.OnSearchPrevious();
        break;
    case ID_GO:
        ShowGoMenu();
        break;
    case ID_SETUP_SCREEN:
        OnSetupScreen();
        break;
    case ID_BOOKMARKS:
        m_view.OpenBookmarkDialog(-1);
        break;
    case ID_NEXT_SAMPLE:
    case ID_PREVIOUS_SAMPLE:
        // The sample buttons act on the press and its repeats, not on the
        // click the button reports when it is released. The press counts
        // even when its release has come already (a quick click).
        if (event.GetInt() != CTARepeatButton::kPressed)
            break;
        if (event.GetId() == ID_NEXT_SAMPLE)
            m_view.NextSample();
        else
            m_view.PreviousSample();
        break;
    default:
        // Buttons with other ids are not for this bar, so their events go on to the parent
        // windows.
        event.Skip();
    }
}

void CTAControlBar::EnableSearchSteps(bool next, bool previous)
{
    EnableSearchStep(ID_NEXT_SEARCH, next);
    EnableSearchStep(ID_PREVIOUS_SEARCH, previous);
}

void CTAControlBar::EnableSearchStep(int id, bool enable)
{
    if (wxWindow* button = FindWindow(id))
        button->Enable(enable);
}

void CTAControlBar::ShowGoMenu()
{
    wxWindow* go = FindWindow(ID_GO);
    if (!go)
        return;
    wxMenu menu;
    for (const CTAView::SGoToEntry& entry : CTAView::kGoToEntries)
        menu.Append(commandids::WxId(entry.command), entry.text);
    const wxRect rect = go->GetRect();
    // Shows the menu and waits, returning the chosen id instead of sending a menu event; a
    // dismissed menu gives wxID_NONE and nothing runs. The position is in the panel's client
    // coordinates, as is the rectangle of its child button. WxId and CommandOf convert the command
    // number on the way in and back.
    const int chosen = GetPopupMenuSelectionFromUser(menu, rect.GetBottomLeft());
    if (chosen != wxID_NONE)
        m_view.RunCommand(commandids::CommandOf(chosen));
}

void CTAControlBar::OnSetupScreen()
{
    CTAViewerConfig& config = m_view.GetConfig();
    CTAActiveSignalsDlg dialog(m_view.GetDisplayer(), this);
    const int widthAtOpening = dialog.columnWidth;
    // The copy is taken after the dialog is built and before it is shown, so Cancel takes back
    // whatever ShowModal changed in the configuration. The view's displayer needs no copy here: it
    // is assigned from the dialog only after OK.
    CTAViewerConfig saved;
    saved = config;
    if (dialog.ShowModal() != wxID_OK) {
        // Undoes the list changes the dialog made in the configuration.
        config = saved;
        return;
    }
    const int horz = m_view.GetScrollPosition(wxHORIZONTAL);
    const int vert = m_view.GetScrollPosition(wxVERTICAL);
    // Replaces the whole displayer, so this must come before SetSamplesPerColumn below, whose
    // value it would otherwise overwrite.
    m_view.GetDisplayer() = dialog.GetDisplay();
    config.SetRowHeight(dialog.rowHeight);
    config.SetOption(CTAViewerConfig::OptionShowGrid, dialog.showGrid ? 1 : 0);
    config.SetOption(CTAViewerConfig::OptionShowSamplingClock, dialog.samplingClock ? 1 : 0);
    config.SetOption(CTAViewerConfig::OptionDiffInClocks, static_cast<DWORD>(dialog.differences));
    config.SetOption(CTAViewerConfig::OptionShowValues, dialog.showValues ? 1 : 0);
    // The dialog counts the other way round: its choice 0 is X and is stored as 1, while its
    // choice 1 is Y and is stored as 0.
    config.SetOption(CTAViewerConfig::OptionWorkingCursor, dialog.workingCursor == 0 ? 1 : 0);
    // A changed column width is a pixel width of one sample per column;
    // the zoom bar's thumb follows as its own mapping places it.
    if (dialog.columnWidth != widthAtOpening) {
        // A width below 1 is raised to 1, so a column never shrinks to nothing: 0 becomes 1, while
        // 5 stays 5.
        config.SetColumnWidth(std::max(dialog.columnWidth, 1));
        m_view.GetDisplayer().SetSamplesPerColumn(1);
    }
    UpdateIcons();
    if (CTADocument* doc = m_view.GetTADocument())
        doc->SetModifiedFlag(TRUE);
    m_view.RecalcLayout();
    // Follows the width and displayer changes, from which the thumb's position is computed. The
    // scroll positions are restored after the layout, and the visible cells are computed once they
    // are back.
    ResetZoomBar();
    m_view.SetScrollPosition(wxHORIZONTAL, horz);
    m_view.SetScrollPosition(wxVERTICAL, vert);
    m_view.ComputeVisibleCells();
    m_view.Redraw();
}

void CTAControlBar::onZoomScroll(wxScrollEvent& event)
{
    // The scroll events of any child could arrive here, so the id is checked. The CHANGED event is
    // bound with the others but dropped, so that a scroll which also reports its end does not
    // apply the same thumb twice.
    if (event.GetId() != ID_ZOOM_BAR || event.GetEventType() == wxEVT_SCROLL_CHANGED)
        return;
    m_view.ApplyZoomThumb(m_pZoomBar->GetScrollPos());
    // The focus leaves the zoom bar: to Setup Screen, or to the diagram
    // while Setup Screen is not available.
    if (m_pSetup->IsEnabled())
        m_pSetup->SetFocus();
    else if (m_view.GetDiagram())
        m_view.GetDiagram()->SetFocus();
}

void CTAControlBar::onContextMenu(wxContextMenuEvent& event)
{
    wxPoint at = event.GetPosition();
    const wxRect bar = m_pZoomBar->GetScreenRect();
    // A menu asked for from the keyboard has no mouse position; it opens 5 pixels inside the zoom
    // bar's top left corner. With the mouse, a point outside the zoom bar opens no menu. All these
    // points are in screen coordinates until PopupMenu needs client ones.
    if (at == wxDefaultPosition)
        at = bar.GetTopLeft() + wxPoint(5, 5);
    else if (!bar.Contains(at))
        return;
    wxMenu menu;
    const char* labels[4] = {"Zoom About &X Cursor", "Zoom About &Y Cursor", "Zoom &Between X , Y Cursors",
                             "Zoom &Around"};
    for (int mode = 0; mode < 4; ++mode)
        menu.AppendRadioItem(commandids::WxId(kZoomCommands[mode]), labels[mode]);
    const int current = m_view.GetConfig().GetZoomMode();
    // The range check keeps a mode outside 0 to 3 from indexing past the four commands. The chosen
    // item comes back as a menu event to the handlers bound in the constructor.
    if (current >= 0 && current < 4)
        menu.Check(commandids::WxId(kZoomCommands[current]), true);
    PopupMenu(&menu, ScreenToClient(at));
}

// --- scroll-bar panels ------------------------------------------------------------------

CTAScrollDlg::CTAScrollDlg(wxWindow* parent, CTAView& view, int id, int barId, long style)
    : wxPanel(parent, id), m_view(view), m_bVertical(style == wxSB_VERTICAL)
{
    m_pBar = new CScrollBarEx(this, barId, wxDefaultPosition, wxDefaultSize, style);
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(m_pBar, 1, wxEXPAND);
    SetSizer(sizer);
    // The bar moves its own thumb first; its requests then reach the panel.
    bindScrollEvents(this, [this](wxScrollEvent& e) { onScroll(e); });
}

void CTAScrollDlg::onScroll(wxScrollEvent& event)
{
    const int code = scrollCodeOf(event.GetEventType());
    // The end-of-scroll notice is dropped, since the request before it has already moved the view.
    if (event.GetEventType() == wxEVT_SCROLL_CHANGED)
        return;
    // The position is taken from the bar, not from the event, because the bar has moved its thumb
    // by the time the request arrives; the code tells the view what kind of step it was.
    if (m_bVertical)
        m_view.OnVScroll(code, m_pBar->GetScrollPos());
    else
        m_view.OnHScroll(code, m_pBar->GetScrollPos());
}

// The two numbers are the window ids of the panel and of its bar; the style also decides whether
// onScroll calls the horizontal or the vertical handler of the view.
CTAHorzScrollDlg::CTAHorzScrollDlg(wxWindow* parent, CTAView& view) : CTAScrollDlg(parent, view, 681, 1382, wxSB_HORIZONTAL)
{
}

CTAVertScrollDlg::CTAVertScrollDlg(wxWindow* parent, CTAView& view) : CTAScrollDlg(parent, view, 682, 1636, wxSB_VERTICAL)
{
}
