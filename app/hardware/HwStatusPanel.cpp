#include "app/hardware/HwStatusPanel.h"

#include "common/ResourceImages.h"

namespace {

const framlet::ImageResourceEntry kStatusImages[] = {
    {CHwStatusPanel::IDI_TRIGGERED, "status-triggered.png"},
    {CHwStatusPanel::IDI_NOT_TRIGGERED, "status-not-triggered.png"},
};
const framlet::ImageResourceRegistrar kStatusImagesRegistrar(kStatusImages);

constexpr COLORREF kTitleColour = RGB(0, 0, 0);
constexpr COLORREF kTextColour = RGB(0, 0, 160);

} // namespace

bool CHwStatusPanel::ThreeLines() const
{
    const int type = m_boardType ? m_boardType() : 3;
    return type == 2 || type == 3;
}

void CHwStatusPanel::SetLines(bool first)
{
    const int count = ThreeLines() ? 3 : 1;
    for (int i = 0; i < count && i < m_list.GetCount(); ++i) {
        UINT icon = 0;
        if (i == 0)
            icon = first || m_list.GetValue(0) != "Triggered" ? IDI_NOT_TRIGGERED : IDI_TRIGGERED;
        if (i >= static_cast<int>(GetLines().size()))
            AddLine(m_list.GetName(i), kTitleColour, m_list.GetValue(i), kTextColour, icon);
        else
            SetLine(i, m_list.GetName(i), kTitleColour, m_list.GetValue(i), kTextColour, icon);
    }
}

void CHwStatusPanel::ShowPanel(wxWindow* parent)
{
    if (!GetHandle() && !Create(parent))
        return;
    if (!m_list.Refresh()) {
        HidePanel();
        return;
    }
    RemoveAllLines();
    SetLines(true);
}

void CHwStatusPanel::UpdatePanel()
{
    if (!m_list.Refresh()) {
        HidePanel();
        return;
    }
    SetLines(false);
    CBalloonTipWnd::RefreshBalloon();
}

void CHwStatusPanel::PopupAt(int x, int y)
{
    if (!m_list.Refresh())
        return;
    SetLines(false);
    if (IsShown()) {
        MoveTo(x, y);
        CBalloonTipWnd::RefreshBalloon();
        return;
    }
    // The lines were just read: showing only paints them.
    m_bUpdating = true;
    ShowAt(x, y);
    m_bUpdating = false;
}

void CHwStatusPanel::HidePanel()
{
    if (GetHandle())
        Hide();
}

void CHwStatusPanel::RefreshBalloon()
{
    if (m_bUpdating || (m_boardBusy && m_boardBusy()))
        return CBalloonTipWnd::RefreshBalloon();
    m_bUpdating = true;
    UpdatePanel();
    m_bUpdating = false;
}
