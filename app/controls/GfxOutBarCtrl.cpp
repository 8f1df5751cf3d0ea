#include "app/controls/GfxOutBarCtrl.h"

#include <wx/button.h>
#include <wx/dcbuffer.h>
#include <wx/imaglist.h>
#include <wx/renderer.h>
#include <wx/settings.h>
#include <wx/sizer.h>

#include <algorithm>

wxDEFINE_EVENT(EVT_OUTBAR_NOTIFY, wxCommandEvent);

CGfxOutBarCtrl::CGfxOutBarCtrl(wxWindow* parent, int id)
    : wxPanel(parent, id, wxDefaultPosition, wxDefaultSize, wxBORDER_SUNKEN)
{
    m_pItems = new wxPanel(this, wxID_ANY);
    m_pItems->SetBackgroundStyle(wxBG_STYLE_PAINT);
    m_pItems->Bind(wxEVT_PAINT, &CGfxOutBarCtrl::OnPaintItems, this);
    m_pItems->Bind(wxEVT_LEFT_UP, &CGfxOutBarCtrl::OnItemsClick, this);
    SetSizer(new wxBoxSizer(wxVERTICAL));
}

int CGfxOutBarCtrl::AddFolder(const std::string& title, bool tickItems)
{
    SFolder folder;
    folder.title = title;
    folder.tick = tickItems;
    const int index = static_cast<int>(m_folders.size());
    folder.header = new wxButton(this, wxID_ANY, wxString::FromUTF8(title), wxDefaultPosition, wxDefaultSize,
                                 wxBU_EXACTFIT);
    // The label keeps its ampersands as text.
    folder.header->SetLabelText(wxString::FromUTF8(title));
    folder.header->Bind(wxEVT_BUTTON, [this, index](wxCommandEvent&) {
        if (index == m_nOpen)
            return;
        SetSelFolder(index);
        Notify(NOTIFY_FOLDER_CHANGE, index);
    });
    m_folders.push_back(std::move(folder));
    Relayout();
    return index;
}

void CGfxOutBarCtrl::AddItem(int folder, const std::string& text, int image)
{
    if (folder < 0 || folder >= GetFolderCount())
        return;
    m_folders[folder].items.push_back(SItem{text, image, ITEM_UNCHECKED});
    FitLongestEntry();
    m_pItems->Refresh();
}

int CGfxOutBarCtrl::GetItemCount(int folder) const
{
    return folder >= 0 && folder < GetFolderCount() ? static_cast<int>(m_folders[folder].items.size()) : 0;
}

std::string CGfxOutBarCtrl::GetItemText(int folder, int item) const
{
    if (item < 0 || item >= GetItemCount(folder))
        return {};
    return m_folders[folder].items[item].text;
}

std::vector<BYTE> CGfxOutBarCtrl::GetItemStates(int folder) const
{
    std::vector<BYTE> states;
    if (folder >= 0 && folder < GetFolderCount())
        for (const SItem& item : m_folders[folder].items)
            states.push_back(item.state);
    return states;
}

void CGfxOutBarCtrl::SetItemStates(int folder, const std::vector<BYTE>& states)
{
    if (folder < 0 || folder >= GetFolderCount())
        return;
    std::vector<SItem>& items = m_folders[folder].items;
    for (size_t i = 0; i < items.size(); ++i)
        items[i].state = i < states.size() && states[i] <= ITEM_UNCHECKED ? states[i] : static_cast<BYTE>(ITEM_UNCHECKED);
    if (folder == m_nOpen)
        m_pItems->Refresh();
}

void CGfxOutBarCtrl::FitLongestEntry()
{
    int widest = 0;
    for (const SFolder& folder : m_folders)
        for (const SItem& item : folder.items)
            widest = std::max(widest, m_pItems->GetTextExtent(wxString::FromUTF8(item.text)).x);
    m_pItems->SetMinSize(wxSize(kTextIndent + widest + 8, -1));
    InvalidateBestSize();
}

void CGfxOutBarCtrl::SetSelFolder(int folder)
{
    if (folder < 0 || folder >= GetFolderCount() || folder == m_nOpen)
        return;
    m_nOpen = folder;
    Relayout();
}

void CGfxOutBarCtrl::Relayout()
{
    wxSizer* sizer = GetSizer();
    sizer->Clear(false);
    for (int i = 0; i < GetFolderCount(); ++i) {
        sizer->Add(m_folders[i].header, 0, wxEXPAND);
        if (i == m_nOpen)
            sizer->Add(m_pItems, 1, wxEXPAND);
    }
    if (m_folders.empty())
        sizer->Add(m_pItems, 1, wxEXPAND);
    Layout();
    m_pItems->Refresh();
}

wxRect CGfxOutBarCtrl::GetItemRect(int item) const
{
    if (item < 0 || item >= GetItemCount(m_nOpen))
        return {};
    const wxPoint origin = m_pItems->GetPosition();
    return wxRect(origin.x, origin.y + 4 + item * kRowHeight, m_pItems->GetClientSize().x, kRowHeight);
}

wxRect CGfxOutBarCtrl::GetFolderRect(int folder) const
{
    if (folder < 0 || folder >= GetFolderCount())
        return {};
    return m_folders[folder].header->GetRect();
}

void CGfxOutBarCtrl::OnPaintItems(wxPaintEvent&)
{
    wxAutoBufferedPaintDC dc(m_pItems);
    dc.SetBackground(wxBrush(wxSystemSettings::GetColour(wxSYS_COLOUR_WINDOW)));
    dc.Clear();
    if (m_nOpen >= GetFolderCount())
        return;
    const SFolder& folder = m_folders[m_nOpen];
    dc.SetFont(m_pItems->GetFont());
    for (size_t i = 0; i < folder.items.size(); ++i) {
        const SItem& item = folder.items[i];
        const int top = 4 + static_cast<int>(i) * kRowHeight;
        int textX = 6;
        if (folder.tick) {
            int flags = 0;
            if (item.state == ITEM_CHECKED)
                flags |= wxCONTROL_CHECKED;
            if (item.state == ITEM_DISABLED)
                flags |= wxCONTROL_DISABLED;
            wxRendererNative::Get().DrawCheckBox(m_pItems, dc, wxRect(6, top + 4, 16, 16), flags);
            textX = kTextIndent;
        } else if (m_pImages && item.image >= 0 && item.image < m_pImages->GetImageCount()) {
            m_pImages->Draw(item.image, dc, 6, top + 4, wxIMAGELIST_DRAW_TRANSPARENT);
            textX = kTextIndent;
        }
        dc.SetTextForeground(item.state == ITEM_DISABLED && folder.tick
                                 ? wxSystemSettings::GetColour(wxSYS_COLOUR_GRAYTEXT)
                                 : wxSystemSettings::GetColour(wxSYS_COLOUR_WINDOWTEXT));
        dc.DrawText(wxString::FromUTF8(item.text), textX, top + (kRowHeight - dc.GetCharHeight()) / 2);
    }
}

void CGfxOutBarCtrl::OnItemsClick(wxMouseEvent& event)
{
    event.Skip();
    const int y = event.GetPosition().y - 4;
    if (y < 0)
        return;
    const int item = y / kRowHeight;
    if (item < GetItemCount(m_nOpen))
        Notify(NOTIFY_ITEM_CLICK, item);
}

void CGfxOutBarCtrl::Notify(int code, int index)
{
    wxCommandEvent notice(EVT_OUTBAR_NOTIFY, GetId());
    notice.SetEventObject(this);
    notice.SetInt(code);
    notice.SetExtraLong(index);
    ProcessWindowEvent(notice);
}
