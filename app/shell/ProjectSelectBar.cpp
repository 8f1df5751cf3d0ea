#include "app/shell/ProjectSelectBar.h"

#include "platform/MessageBox.h"

#include <wx/aui/framemanager.h>
#include <wx/bmpbuttn.h>
#include <wx/dcmemory.h>
#include <wx/eventfilter.h>
#include <wx/frame.h>
#include <wx/settings.h>
#include <wx/sizer.h>
#include <wx/statline.h>

#include <algorithm>

namespace {

constexpr int kGlyph = 16;

// The three button images, drawn here: a cross, a pin lying on its side
// (not pinned) and a pin standing in the board (pinned).
enum class EGlyph
{
    Close,
    Unpinned,
    Pinned
};

wxBitmap DrawGlyph(EGlyph glyph)
{
    wxBitmap bitmap(kGlyph, kGlyph);
    wxMemoryDC dc(bitmap);
    dc.SetBackground(wxBrush(wxSystemSettings::GetColour(wxSYS_COLOUR_BTNFACE)));
    dc.Clear();
    const wxColour ink = wxSystemSettings::GetColour(wxSYS_COLOUR_BTNTEXT);
    dc.SetPen(wxPen(ink, 2));
    dc.SetBrush(*wxTRANSPARENT_BRUSH);
    switch (glyph) {
    case EGlyph::Close:
        dc.DrawLine(4, 4, 12, 12);
        dc.DrawLine(12, 4, 4, 12);
        break;
    case EGlyph::Unpinned:
        // Head at the right, needle to the left.
        dc.SetPen(wxPen(ink, 1));
        dc.DrawRectangle(8, 5, 5, 6);
        dc.DrawLine(13, 3, 13, 13);
        dc.DrawLine(8, 8, 2, 8);
        break;
    case EGlyph::Pinned:
        // Head at the top, needle down into the board.
        dc.SetPen(wxPen(ink, 1));
        dc.SetBrush(wxBrush(ink));
        dc.DrawRectangle(5, 3, 6, 5);
        dc.DrawLine(3, 8, 13, 8);
        dc.DrawLine(8, 8, 8, 14);
        break;
    }
    dc.SelectObject(wxNullBitmap);
    return bitmap;
}

// The pointer's moves, presses and wheel turns; its crossings from one
// window to another are not counted (a window manager's frames add several
// at each step).
bool IsMouseEvent(wxEventType type)
{
    return type == wxEVT_LEFT_DOWN || type == wxEVT_LEFT_UP || type == wxEVT_LEFT_DCLICK || type == wxEVT_MOTION ||
           type == wxEVT_RIGHT_DOWN || type == wxEVT_RIGHT_UP || type == wxEVT_RIGHT_DCLICK ||
           type == wxEVT_MIDDLE_DOWN || type == wxEVT_MIDDLE_UP || type == wxEVT_MIDDLE_DCLICK ||
           type == wxEVT_MOUSEWHEEL || type == wxEVT_AUX1_DOWN || type == wxEVT_AUX1_UP ||
           type == wxEVT_AUX2_DOWN || type == wxEVT_AUX2_UP;
}

} // namespace

// The application-wide filter: every event of the program passes through it
// while it is listed. It stays listed (inactive) while its own call is
// running, since the toolkit walks the list on after it returns.
class CProjectSelectBar::CMouseFilter : public wxEventFilter
{
public:
    explicit CMouseFilter(CProjectSelectBar& bar) : m_bar(bar) {}
    ~CMouseFilter() override { Unlist(); }

    int FilterEvent(wxEvent& event) override
    {
        if (!active || !IsMouseEvent(event.GetEventType()))
            return Event_Skip;
        inCall = true;
        const int verdict = m_bar.FilterMouse(event);
        inCall = false;
        if (!active && listed)
            m_bar.CallAfter([this] {
                if (!active)
                    Unlist();
            });
        return verdict;
    }

    void List()
    {
        if (!listed)
            wxEvtHandler::AddFilter(this);
        listed = true;
    }
    void Unlist()
    {
        if (listed)
            wxEvtHandler::RemoveFilter(this);
        listed = false;
    }

    bool active = false;
    bool listed = false;
    bool inCall = false;

private:
    CProjectSelectBar& m_bar;
};

CProjectSelectBar::CProjectSelectBar(wxWindow* frame, wxAuiManager& manager, wxWindow* client, int id)
    : wxPanel(frame, id), m_pFrame(frame), m_manager(manager), m_pClient(client),
      m_filter(std::make_unique<CMouseFilter>(*this))
{
    InitBar();
    m_manager.AddPane(this, wxAuiPaneInfo()
                                .Name(kPaneName)
                                .Left()
                                .CaptionVisible(false)
                                .CloseButton(false)
                                .Floatable(false)
                                .Movable(false)
                                .Hide());
    m_bInAui = true;
    if (m_pClient)
        m_pClient->Bind(wxEVT_SIZE, &CProjectSelectBar::OnClientSize, this);
    m_pFrame->Bind(wxEVT_MOVE, &CProjectSelectBar::OnFrameMove, this);
    m_pFrame->Bind(wxEVT_SHOW, &CProjectSelectBar::OnFrameShow, this);
}

CProjectSelectBar::~CProjectSelectBar()
{
    if (m_pClient)
        m_pClient->Unbind(wxEVT_SIZE, &CProjectSelectBar::OnClientSize, this);
    m_pFrame->Unbind(wxEVT_MOVE, &CProjectSelectBar::OnFrameMove, this);
    m_pFrame->Unbind(wxEVT_SHOW, &CProjectSelectBar::OnFrameShow, this);
    m_filter.reset();
}

void CProjectSelectBar::InitBar()
{
    m_bmpClose = DrawGlyph(EGlyph::Close);
    m_bmpUnpinned = DrawGlyph(EGlyph::Unpinned);
    m_bmpPinned = DrawGlyph(EGlyph::Pinned);
    m_pPin = new wxBitmapButton(this, IDC_PIN, m_bmpUnpinned, wxDefaultPosition, wxDefaultSize, wxBU_EXACTFIT);
    m_pPin->SetToolTip("Pin");
    m_pClose = new wxBitmapButton(this, IDC_CLOSE, m_bmpClose, wxDefaultPosition, wxDefaultSize, wxBU_EXACTFIT);
    m_pClose->SetToolTip("Close");
    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    buttons->AddStretchSpacer();
    buttons->Add(m_pPin, 0, wxRIGHT, 2);
    buttons->Add(m_pClose, 0);
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(buttons, 0, wxEXPAND | wxALL, 3);
    sizer->Add(new wxStaticLine(this), 0, wxEXPAND | wxLEFT | wxRIGHT, 3);
    sizer->Add(new wxStaticLine(this), 0, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, 3);
    SetSizer(sizer);
    // The buttons act once their click is over: docking moves them to
    // another parent.
    m_pPin->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { CallAfter(&CProjectSelectBar::OnPin); });
    m_pClose->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { CallAfter(&CProjectSelectBar::OnClose); });
}

void CProjectSelectBar::SetHostedPane(wxWindow* pane)
{
    if (m_pPane)
        GetSizer()->Detach(m_pPane);
    m_pPane = pane;
    if (pane) {
        GetSizer()->Add(pane, 1, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, 3);
        m_nPaneWidth = pane->GetBestSize().x;
        const int width = m_nPaneWidth + 6;
        SetMinSize(wxSize(width, -1));
        m_manager.GetPane(this).BestSize(width, 400).MinSize(width, 100);
    }
    Layout();
}

wxWindow* CProjectSelectBar::GetOuterWindow() const
{
    return m_bFloating ? static_cast<wxWindow*>(m_pFloat) : const_cast<CProjectSelectBar*>(this);
}

void CProjectSelectBar::SetPinned(bool pinned)
{
    m_rule.SetPinned(pinned);
    m_pPin->SetBitmapLabel(pinned ? m_bmpPinned : m_bmpUnpinned);
    m_pPin->SetToolTip(pinned ? "Unpin" : "Pin");
    m_pPin->Refresh();
}

void CProjectSelectBar::InstallHook()
{
    if (m_filter->active) {
        AfxMessageBox(kHookError, MB_OK);
        return;
    }
    const bool pinned = m_rule.IsPinned();
    m_rule = CAutoHideRule();
    m_rule.SetPinned(pinned);
    m_filter->active = true;
    m_filter->List();
}

void CProjectSelectBar::RemoveHook()
{
    m_filter->active = false;
    // Inside its own call the filter leaves the list once the call is over.
    if (!m_filter->inCall)
        m_filter->Unlist();
}

bool CProjectSelectBar::IsHookInstalled() const
{
    return m_filter && m_filter->active;
}

void CProjectSelectBar::ShowBar(bool show, bool pinned)
{
    SetPinned(pinned);
    m_bShown = show;
    if (show) {
        InstallHook();
        if (pinned)
            Dock();
        else
            Float();
    } else {
        // A hidden bar keeps no filter, so that showing it again installs
        // the one filter afresh.
        RemoveHook();
        HideOuter();
    }
    if (show && m_onShown)
        m_onShown();
}

wxSize CProjectSelectBar::FloatingSize() const
{
    const int height = m_pClient ? m_pClient->GetSize().y : m_pFrame->GetClientSize().y;
    return wxSize(m_nPaneWidth + 6 + 2 * kFloatBorder, std::max(height, 200));
}

void CProjectSelectBar::Float()
{
    if (!m_pFloat) {
        // No caption, no taskbar entry, above the frame.
        m_pFloat = new wxFrame(m_pFrame, wxID_ANY, wxString(), wxDefaultPosition, wxDefaultSize,
                               wxFRAME_FLOAT_ON_PARENT | wxFRAME_NO_TASKBAR | wxFRAME_TOOL_WINDOW | wxBORDER_NONE);
        m_pFloat->SetBackgroundColour(wxSystemSettings::GetColour(wxSYS_COLOUR_BTNSHADOW));
        m_pFloat->SetSizer(new wxBoxSizer(wxVERTICAL));
        // The window system's close hides the bar as its close button does.
        m_pFloat->Bind(wxEVT_CLOSE_WINDOW, [this](wxCloseEvent& event) {
            if (event.CanVeto()) {
                event.Veto();
                OnClose();
            } else {
                event.Skip();
            }
        });
    }
    if (m_bInAui) {
        m_manager.DetachPane(this);
        m_manager.Update();
        m_bInAui = false;
    }
    if (GetParent() != m_pFloat) {
        Reparent(m_pFloat);
        m_pFloat->GetSizer()->Add(this, 1, wxEXPAND | wxALL, kFloatBorder);
    }
    wxWindow::Show(true);
    m_bFloating = true;
    PlaceFloating();
}

wxPoint CProjectSelectBar::FloatingPosition() const
{
    return m_pClient ? m_pClient->GetScreenPosition() : m_pFrame->GetScreenPosition();
}

void CProjectSelectBar::PlaceFloating()
{
    if (!m_bFloating || !m_pFloat || !m_bShown)
        return;
    // A frame not yet on screen has no place to give: the bar is placed
    // and shown once the frame shows.
    if (!m_pFrame->IsShownOnScreen() || (m_pClient && !m_pClient->IsShownOnScreen()))
        return;
    // Nor while the frame closes.
    if (m_pFrame->IsBeingDeleted())
        return;
    m_pFloat->SetSize(wxRect(FloatingPosition(), FloatingSize()));
    m_pFloat->Layout();
    if (!m_pFloat->IsShown())
        m_pFloat->ShowWithoutActivating();
}

void CProjectSelectBar::Dock()
{
    if (m_bFloating || GetParent() != m_pFrame) {
        if (m_pFloat) {
            m_pFloat->GetSizer()->Detach(this);
            m_pFloat->Hide();
        }
        Reparent(m_pFrame);
        m_bFloating = false;
    }
    if (!m_bInAui) {
        const int width = m_nPaneWidth + 6;
        m_manager.AddPane(this, wxAuiPaneInfo()
                                    .Name(kPaneName)
                                    .Left()
                                    .CaptionVisible(false)
                                    .CloseButton(false)
                                    .Floatable(false)
                                    .Movable(false)
                                        .BestSize(width, 400)
                                    .MinSize(width, 100));
        m_bInAui = true;
    }
    m_manager.GetPane(this).Show();
    m_manager.Update();
}

void CProjectSelectBar::HideOuter()
{
    if (m_bFloating) {
        if (m_pFloat)
            m_pFloat->Hide();
    } else if (m_bInAui) {
        m_manager.GetPane(this).Hide();
        m_manager.Update();
    }
}

void CProjectSelectBar::OnPin()
{
    if (!m_bShown)
        return;
    SetPinned(!m_rule.IsPinned());
    if (m_rule.IsPinned()) {
        Dock();
    } else {
        // It floats where it stood: at the documents area's top left once
        // the dock has given its room back.
        Float();
        if (!m_filter->active)
            InstallHook();
    }
}

void CProjectSelectBar::OnClose()
{
    RemoveHook();
    m_bShown = false;
    SetPinned(false);
    HideOuter();
}

void CProjectSelectBar::HideByRule()
{
    RemoveHook();
    m_bShown = false;
    HideOuter();
}

int CProjectSelectBar::FilterMouse(wxEvent& event)
{
    auto* window = wxDynamicCast(event.GetEventObject(), wxWindow);
    auto* mouse = dynamic_cast<wxMouseEvent*>(&event);
    if (!window || !mouse || !m_bShown)
        return wxEventFilter::Event_Skip;
    const wxEventType type = event.GetEventType();
    CAutoHideRule::EMouse kind = type == wxEVT_LEFT_DOWN ? CAutoHideRule::LEFT_PRESS : CAutoHideRule::OTHER;
    bool onBar = false;
    if (type == wxEVT_LEFT_DOWN && m_bFloating && window == m_pFloat) {
        // A press on the floating frame around the bar: its own border.
        kind = CAutoHideRule::BORDER_PRESS;
        onBar = true;
    } else {
        // A window whose top-level window is gone from the screen has no
        // screen position: its events are not inside the bar.
        wxWindow* top = wxGetTopLevelParent(window);
        onBar = top && top->IsShown() && GetScreenRect().Contains(window->ClientToScreen(mouse->GetPosition()));
    }
    switch (m_rule.OnMouse(kind, onBar)) {
    case CAutoHideRule::PASS:
        break;
    case CAutoHideRule::SWALLOW:
        return wxEventFilter::Event_Processed;
    case CAutoHideRule::HIDE_AND_PASS:
        HideByRule();
        break;
    }
    return wxEventFilter::Event_Skip;
}

void CProjectSelectBar::OnClientSize(wxSizeEvent& event)
{
    event.Skip();
    // The floating bar stays over the documents area's top left and runs
    // its height, also when the frame is first laid out or moved; placed
    // once the toolkit's layout is over, when the windows have their place
    // on screen.
    CallAfter(&CProjectSelectBar::PlaceFloating);
}

void CProjectSelectBar::OnFrameMove(wxMoveEvent& event)
{
    event.Skip();
    CallAfter(&CProjectSelectBar::PlaceFloating);
}

void CProjectSelectBar::OnFrameShow(wxShowEvent& event)
{
    event.Skip();
    if (event.IsShown())
        CallAfter(&CProjectSelectBar::PlaceFloating);
}
