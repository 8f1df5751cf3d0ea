#include "common/DMBInplaceBars.h"

namespace {

// The embedded button: a drop-menu button without a title, at an empty
// rectangle, with control identifier 0.
CDropMenuBtn* createEmbeddedButton(wxWindow* bar)
{
    auto* button = new CDropMenuBtn(0);
    if (!button->Create(bar, 0, wxString(), wxPoint(0, 0), wxSize(0, 0))) {
        delete button;
        return nullptr;
    }
    return button;
}

void placeButton(CDropMenuBtn* button, const CRect& item)
{
    if (!button)
        return;
    const CRect place = DropMenuBtnPlace(item);
    button->SetSize(place.left, place.top, place.Width(), place.Height());
    button->Refresh();
}

} // namespace

CRect DropMenuBtnPlace(const CRect& item)
{
    return CRect(item.right + 8, item.top, item.right + 8 + item.Width() + 64, item.bottom);
}

// --- status bar --------------------------------------------------------------------------------

CDMBInplaceStatusBar::CDMBInplaceStatusBar(UINT nID)
    : m_nID(nID)
{
}

bool CDMBInplaceStatusBar::Create(wxWindow* parent, wxWindowID id, long style)
{
    if (!wxStatusBar::Create(parent, id, style))
        return false;
    m_pDropMenuBtn = createEmbeddedButton(this);
    Bind(wxEVT_SIZE, &CDMBInplaceStatusBar::OnSizeEvent, this);
    return true;
}

CDMBInplaceStatusBar::~CDMBInplaceStatusBar() = default;

bool CDMBInplaceStatusBar::SetIndicators(const UINT* ids, int count)
{
    if (count <= 0 || !ids)
        return false;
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
    placeButton(m_pDropMenuBtn, CRect(field.x, field.y, field.x + field.width, field.y + field.height));
}

CSize CDMBInplaceStatusBar::CalcDynamicLayout(int, DWORD)
{
    const wxSize size = DoGetBestSize();
    return CSize(size.x, size.y);
}

wxSize CDMBInplaceStatusBar::DoGetBestSize() const
{
    wxSize size = wxStatusBar::DoGetBestSize();
    size.x += kDropMenuBarExtraWidth;
    return size;
}

void CDMBInplaceStatusBar::OnSizeEvent(wxSizeEvent& event)
{
    // The bar sizes its panes first.
    event.Skip();
    CallAfter([this] { InitDropMenuBtn(); });
}

// --- tool bar ------------------------------------------------------------------------------------

CDMBInplaceToolBar::CDMBInplaceToolBar(UINT nID)
    : m_nID(nID)
{
}

bool CDMBInplaceToolBar::Create(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size, long style)
{
    if (!wxAuiToolBar::Create(parent, id, pos, size, style))
        return false;
    m_pDropMenuBtn = createEmbeddedButton(this);
    Bind(wxEVT_SIZE, &CDMBInplaceToolBar::OnSizeEvent, this);
    return true;
}

CDMBInplaceToolBar::~CDMBInplaceToolBar()
{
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
    InvalidateBestSize();
    InitDropMenuBtn();
    return result;
}

void CDMBInplaceToolBar::InitDropMenuBtn()
{
    if (GetToolIndex(static_cast<int>(m_nID)) == wxNOT_FOUND)
        return;
    const wxRect tool = GetToolRect(static_cast<int>(m_nID));
    placeButton(m_pDropMenuBtn, CRect(tool.x, tool.y, tool.x + tool.width, tool.y + tool.height));
}

CSize CDMBInplaceToolBar::CalcDynamicLayout(int, DWORD)
{
    const wxSize size = DoGetBestSize();
    return CSize(size.x, size.y);
}

wxSize CDMBInplaceToolBar::DoGetBestSize() const
{
    // The plain bar's size (not the box of its children, the button among them).
    wxSize size = m_baseSize.x > 0 ? m_baseSize : wxAuiToolBar::DoGetBestSize();
    size.x += kDropMenuBarExtraWidth;
    return size;
}

void CDMBInplaceToolBar::OnSizeEvent(wxSizeEvent& event)
{
    event.Skip();
    CallAfter([this] { InitDropMenuBtn(); });
}
