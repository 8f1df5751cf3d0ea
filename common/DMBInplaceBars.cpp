/*
 * Embeds a drop-menu button in a status bar or a tool bar and keeps it to the right of the item
 * whose identifier is m_nID. The shared template creates the button, places it and reacts to size
 * events, while each bar's InitDropMenuBtn finds the item's rectangle and hands it to
 * PlaceDropMenuBtn. The bar's own window must be created before AddDropMenuBtn, as it becomes the
 * button's parent. The item may be added later: until it is found, InitDropMenuBtn leaves the
 * button where it is.
 */
#include "common/DMBInplaceBars.h"

namespace {

// The embedded button: a drop-menu button without a title, at an empty
// rectangle, with control identifier 0.
CDropMenuBtn* createEmbeddedButton(wxWindow* bar)
{
    auto* button = new CDropMenuBtn(0);
    // Once created, the button is a child window and the bar destroys it. Only when creation fails
    // must it be deleted here.
    if (!button->Create(bar, 0, wxString(), wxPoint(0, 0), wxSize(0, 0))) {
        delete button;
        return nullptr;
    }
    return button;
}

} // namespace

CRect DropMenuBtnPlace(const CRect& item)
{
    // The width is the item's plus 64, after a gap of 8: an item from 10 to 50 puts the button
    // from 58 to 162.
    return CRect(item.right + 8, item.top, item.right + 8 + item.Width() + 64, item.bottom);
}

// --- what both bars share ----------------------------------------------------------------------

template <class Bar>
CDMBInplaceBar<Bar>::CDMBInplaceBar(UINT nID)
    : m_nID(nID)
{
}

template <class Bar>
void CDMBInplaceBar<Bar>::AddDropMenuBtn()
{
    m_pDropMenuBtn = createEmbeddedButton(this);
    this->Bind(wxEVT_SIZE, &CDMBInplaceBar::OnSizeEvent, this);
}

template <class Bar>
void CDMBInplaceBar<Bar>::PlaceDropMenuBtn(const CRect& item)
{
    // Null when the button could not be created; the bar then works on without it.
    if (!m_pDropMenuBtn)
        return;
    const CRect place = DropMenuBtnPlace(item);
    m_pDropMenuBtn->SetSize(place.left, place.top, place.Width(), place.Height());
    m_pDropMenuBtn->Refresh();
}

template <class Bar>
CSize CDMBInplaceBar<Bar>::CalcDynamicLayout(int, DWORD)
{
    // DoGetBestSize is virtual, so the room each bar adds for the button is included.
    const wxSize size = this->DoGetBestSize();
    return CSize(size.x, size.y);
}

template <class Bar>
void CDMBInplaceBar<Bar>::OnSizeEvent(wxSizeEvent& event)
{
    // The bar lays its items out first.
    event.Skip();
    // Deferred to the event loop, so that the bar's own size handling, which Skip lets through,
    // has already moved the items when their rectangles are read.
    this->CallAfter([this] { InitDropMenuBtn(); });
}

// The member definitions are in this source file, so a further bar type needs its own
// instantiation here to link.
template class CDMBInplaceBar<wxStatusBar>;
template class CDMBInplaceBar<wxAuiToolBar>;

// --- status bar --------------------------------------------------------------------------------

CDMBInplaceStatusBar::CDMBInplaceStatusBar(UINT nID)
    : CDMBInplaceBar(nID)
{
}

bool CDMBInplaceStatusBar::Create(wxWindow* parent, wxWindowID id, long style)
{
    if (!wxStatusBar::Create(parent, id, style))
        return false;
    AddDropMenuBtn();
    return true;
}

CDMBInplaceStatusBar::~CDMBInplaceStatusBar() = default;

bool CDMBInplaceStatusBar::SetIndicators(const UINT* ids, int count)
{
    if (count <= 0 || !ids)
        return false;
    // Entry i belongs to field i; CommandToIndex relies on that order and takes the first of equal
    // identifiers.
    m_ids.assign(ids, ids + count);
    SetFieldsCount(count);
    CallAfter([this] { InitDropMenuBtn(); });
    return true;
}

int CDMBInplaceStatusBar::CommandToIndex(UINT id) const
{
    for (size_t i = 0; i < m_ids.size(); ++i)
        if (m_ids[i] == id)
            return static_cast<int>(i);
    return -1;
}

UINT CDMBInplaceStatusBar::GetItemID(int index) const
{
    return index >= 0 && index < static_cast<int>(m_ids.size()) ? m_ids[index] : 0;
}

void CDMBInplaceStatusBar::InitDropMenuBtn()
{
    const int index = CommandToIndex(m_nID);
    if (index < 0)
        return;
    wxRect field;
    if (!GetFieldRect(index, field))
        return;
    PlaceDropMenuBtn(CRect(field.x, field.y, field.x + field.width, field.y + field.height));
}

wxSize CDMBInplaceStatusBar::DoGetBestSize() const
{
    wxSize size = wxStatusBar::DoGetBestSize();
    size.x += kDropMenuBarExtraWidth;
    return size;
}

// --- tool bar ------------------------------------------------------------------------------------

CDMBInplaceToolBar::CDMBInplaceToolBar(UINT nID)
    : CDMBInplaceBar(nID)
{
}

bool CDMBInplaceToolBar::Create(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size, long style)
{
    if (!wxAuiToolBar::Create(parent, id, pos, size, style))
        return false;
    AddDropMenuBtn();
    return true;
}

CDMBInplaceToolBar::~CDMBInplaceToolBar()
{
    // The button still exists here, as child windows are destroyed by the base class destructor,
    // which runs later.
    if (m_pDropMenuBtn)
        m_pDropMenuBtn->ClearMenuObjectElement();
}

bool CDMBInplaceToolBar::Realize()
{
    const bool result = wxAuiToolBar::Realize();
    // The plain bar's size, before the button's room is added to it.
    m_baseSize = GetMinSize();
    if (m_baseSize.x > 0)
        SetMinSize(wxSize(m_baseSize.x + kDropMenuBarExtraWidth, m_baseSize.y));
    // wxWidgets caches the best size, so the old one would stay in use after the tools change.
    InvalidateBestSize();
    // Called directly, as Realize has just laid out the tools.
    InitDropMenuBtn();
    return result;
}

void CDMBInplaceToolBar::InitDropMenuBtn()
{
    if (GetToolIndex(static_cast<int>(m_nID)) == wxNOT_FOUND)
        return;
    const wxRect tool = GetToolRect(static_cast<int>(m_nID));
    PlaceDropMenuBtn(CRect(tool.x, tool.y, tool.x + tool.width, tool.y + tool.height));
}

wxSize CDMBInplaceToolBar::DoGetBestSize() const
{
    // The plain bar's size (not the box of its children, the button among them).
    wxSize size = m_baseSize.x > 0 ? m_baseSize : wxAuiToolBar::DoGetBestSize();
    size.x += kDropMenuBarExtraWidth;
    return size;
}
