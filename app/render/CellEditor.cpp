#include "app/render/CellEditor.h"

#include "app/model/ColourRef.h"
#include "app/model/DisplaySettings.h"
#include "app/render/CellImageCache.h"
#include "app/render/RowControls.h"
#include "app/render/RowIcons.h"
#include "app/render/TraceRowRenderer.h"
#include "common/ResourceImages.h"

#include <algorithm>
#include <map>
#include <span>
#include <wx/dc.h>

namespace {

// Bit widths of the packet fields by field id (HSynch ... Speed).
constexpr int kPacketFieldBitWidths[] = {32, 8, 4, 4, 7, 4, 11, 8192, 7, 1, 7, 1, 1, 2, 5, 16, 1, 10, 1};

// Bit widths of the Transfer Fields cells that can be typed into.
struct TransferFieldBits
{
    int id;
    int bits;
};
constexpr TransferFieldBits kTransferFieldBits[] = {
    {27, 16}, {32, 8}, {33, 1}, {34, 2}, {35, 5}, {36, 8}, {37, 16},
    {38, 8},  {39, 8}, {40, 16}, {41, 16}, {43, 48},
};

// Characters for a bit count in a format: a digit per four bits for the
// decimal and hexadecimal formats, 14 for times, one per bit otherwise.
int charsForBits(int bits, int format, bool binaryFormatsOnly)
{
    if (format == 0 || format == 2 || format == 3)
        return (bits + 3) / 4;
    if (format == 1)
        return 14;
    if (binaryFormatsOnly && (format < 4 || format > 7))
        return -1;
    return bits;
}

inline wxRect wxRectOf(const CRect& r)
{
    return wxRect(r.left, r.top, std::max(0, r.Width()), std::max(0, r.Height()));
}

// One line of text centred in a rectangle, clipped to it. The text's extent
// is measured once here: text layout is what drawing a row costs most.
void drawCentred(wxDC& dc, const CString& text, const CRect& r, wxSize extent = wxDefaultSize)
{
    if (text.IsEmpty() || r.IsRectEmpty())
        return;
    const wxString s(text.c_str());
    if (extent == wxDefaultSize)
        extent = dc.GetTextExtent(s);
    wxDCClipper clip(dc, wxRectOf(r));
    dc.DrawText(s, r.left + (r.Width() - extent.x) / 2, r.top + (r.Height() - extent.y) / 2);
}

} // namespace

std::span<const int> PacketFieldBitWidths()
{
    return kPacketFieldBitWidths;
}

CCellEditor::CCellEditor(CTraceRowRenderer* owner) : m_pOwner(owner)
{
}

CDisplaySettings* CCellEditor::settings() const
{
    return m_pOwner ? m_pOwner->GetDisplaySettings() : nullptr;
}

void CCellEditor::SetCell(const CDisplayCell& cell)
{
    m_cell.CopyFrom(cell);
    m_strHeader = cell.m_strHeader;
}

void CCellEditor::SetPosition(int x, int y)
{
    int cx = 2;
    int rowHeight = CDisplaySettings::kMinRowHeight;
    if (CDisplaySettings* s = settings()) {
        int cy = 0;
        s->GetCharSize(cx, cy);
        s->SetCharSize(cx, cy);
        s->GetCharSize(cx, cy);
        rowHeight = s->m_nRowHeight;
    }
    m_rcCell.left = x;
    m_rcCell.top = y;
    m_rcCell.right = m_cell.GetPixelWidth(cx) + x;
    m_rcCell.bottom = y + (m_bHasHeader ? rowHeight : rowHeight / 2);
    m_rcValue = m_rcCell;
    if (m_bHasHeader) {
        const int middle = (m_rcCell.top + m_rcCell.bottom) / 2;
        m_rcHeader = CRect(m_rcCell.left, m_rcCell.top, m_rcCell.right, middle);
        m_rcValue.top = middle;
    } else {
        m_rcHeader = CRect();
    }
}

void CCellEditor::widenToTexts(wxDC& dc)
{
    // The row window's cache knows the extents of the texts it met.
    CCellImageCache* cache = CCellImageCache::Current();
    auto extent = [&](const CString& text) {
        return cache ? cache->TextExtent(dc, text) : dc.GetTextExtent(wxString(text.c_str()));
    };
    m_szHeader = m_bHasHeader && !m_strHeader.IsEmpty() ? extent(m_strHeader) : wxSize(0, 0);
    m_szValue = m_strValue.IsEmpty() ? wxSize(0, 0) : extent(m_strValue);
    if (m_bHasHeader)
        m_rcHeader.right = m_rcHeader.left + std::max(m_szHeader.x, m_rcHeader.Width());
    m_rcValue.right = m_rcValue.left + std::max(m_szValue.x, m_rcValue.Width());
    // The whole cell widens with either line, so both lines stay as wide.
    const int right = std::max(m_bHasHeader ? m_rcHeader.right : m_rcValue.right, m_rcValue.right);
    m_rcCell.right = right;
    m_rcCell.bottom = m_rcValue.bottom;
    m_rcValue.right = right;
    if (m_bHasHeader)
        m_rcHeader.right = right;
}

void CCellEditor::drawIcon(wxDC& dc, UINT icon, int x, int y) const
{
    if (!icon)
        return;
    rowicons::RegisterRowIcons();
    // Made once from the image resource (the cells draw on the
    // user-interface thread only).
    static std::map<UINT, wxBitmap> bitmaps;
    auto it = bitmaps.find(icon);
    if (it == bitmaps.end())
        it = bitmaps.emplace(icon, framlet::LoadBitmapResource(icon, wxSize(16, 16))).first;
    if (!it->second.IsOk())
        return;
    dc.DrawBitmap(it->second, x, y, true);
    const CRect drawn(x, y, x + it->second.GetWidth(), y + it->second.GetHeight());
    if (drawn.left < m_rcCell.left || drawn.top < m_rcCell.top || drawn.right > m_rcCell.right ||
        drawn.bottom > m_rcCell.bottom)
        m_bDrewOutside = true;
}

void CCellEditor::Draw(wxDC& dc)
{
    if (!m_cell.m_bVisible)
        return;
    widenToTexts(dc);
    const COLORREF valueFill = m_pOwner ? m_pOwner->GetValueColour(m_cell.m_bReadOnly) : 0xFFFFFF;
    CCellImageCache* cache = CCellImageCache::Current();
    if (!cache || !settings()) {
        drawCell(dc, valueFill);
        return;
    }
    // Everything the cell's picture depends on.
    CCellImageCache::SKey key;
    key.header = m_bHasHeader ? m_strHeader.c_str() : "";
    key.value = m_strValue.c_str();
    key.width = m_rcCell.Width();
    key.headerHeight = m_bHasHeader ? m_rcHeader.Height() : 0;
    key.valueHeight = m_rcValue.Height();
    key.kind = m_cell.m_nDrawKind;
    key.hasHeader = m_bHasHeader;
    key.icon = m_nIcon;
    key.secondIcon = m_nSecondIcon;
    key.text = m_cell.m_crText;
    key.background = m_cell.m_crBackground;
    key.valueFill = valueFill;
    cache->Draw(dc, key, m_rcCell, [&](wxDC& target) {
        m_bDrewOutside = false;
        drawCell(target, valueFill);
        return !m_bDrewOutside;
    });
}

void CCellEditor::drawCell(wxDC& dc, COLORREF valueFillColour)
{
    // The screen always draws with colours; printing without colours goes
    // through DrawPlain.
    CDisplaySettings* s = settings();
    const wxColour text = ToWxColour(m_cell.m_crText);
    const wxColour valueFill = ToWxColour(valueFillColour);
    dc.SetPen(*wxTRANSPARENT_PEN);
    // The cells draw in the viewer font; it stays selected for the next
    // cell, since selecting a font again costs as much as a text.
    if (s && dc.GetFont() != s->GetFont())
        dc.SetFont(s->GetFont());

    const BYTE kind = m_cell.m_nDrawKind;
    if (m_bHasHeader) {
        dc.SetBrush(wxBrush(ToWxColour(m_cell.m_crBackground)));
        dc.DrawRectangle(wxRectOf(m_rcHeader));
        dc.SetTextForeground(text);
        CRect textRect = m_rcHeader;
        switch (kind) {
        case 1:
        case 5:
            drawIcon(dc, m_nIcon, (m_rcHeader.left + m_rcHeader.right) / 2 - 12 + 4,
                     (m_rcHeader.top + m_rcHeader.bottom) / 2 - 8);
            textRect = CRect();
            break;
        case 2:
            textRect.right -= 17;
            drawIcon(dc, m_nIcon, m_rcHeader.right - 17, m_rcHeader.bottom - 17);
            break;
        case 7:
            textRect.right -= 33;
            drawIcon(dc, m_nIcon, m_rcHeader.right - 33, m_rcHeader.bottom - 19);
            break;
        case 4:
            if (m_nSecondIcon) {
                drawIcon(dc, m_nSecondIcon, m_rcHeader.right - 28, m_rcHeader.bottom - 17);
                textRect.right -= 18;
            } else {
                drawIcon(dc, 559, m_rcHeader.right - 17, m_rcHeader.bottom - 17);
                textRect.right -= 17;
            }
            break;
        case 6:
            drawIcon(dc, m_nIcon, m_rcHeader.left + 3, m_rcHeader.top + 3);
            textRect.left += 17;
            break;
        default:
            break;
        }
        if (!textRect.IsRectEmpty())
            drawCentred(dc, m_strHeader, textRect, m_szHeader);
    }

    dc.SetBrush(wxBrush(valueFill));
    dc.DrawRectangle(wxRectOf(m_rcValue));
    dc.SetTextForeground(m_bHasHeader ? *wxBLACK : text);
    CRect valueText = m_rcValue;
    switch (kind) {
    case 3:
        valueText.left += 2;
        valueText.right -= 18;
        drawIcon(dc, m_nIcon, m_rcValue.right - 18, m_rcValue.bottom - 18);
        break;
    case 4:
        valueText.right -= 17;
        drawIcon(dc, m_nIcon, m_rcValue.right - 17, m_rcValue.bottom - 17);
        break;
    case 5:
        dc.SetBrush(wxBrush(ToWxColour(m_cell.m_crBackground)));
        dc.DrawRectangle(wxRectOf(CRect(m_rcValue.left + 1, m_rcValue.top + 1, m_rcValue.right - 1,
                                        m_rcValue.bottom - 1)));
        drawIcon(dc, m_nIcon, m_rcValue.left + 2, m_rcValue.top);
        drawIcon(dc, m_nSecondIcon, m_rcValue.left + 34, m_rcValue.top);
        valueText = CRect();
        break;
    default:
        break;
    }
    if (!valueText.IsRectEmpty()) {
        if (!m_strValue.IsEmpty())
            drawCentred(dc, m_strValue, valueText, m_szValue);
    }
    DrawFrame(dc);
}

void CCellEditor::DrawPlain(wxDC& dc)
{
    if (!m_cell.m_bVisible || m_cell.m_nDrawKind >= 5)
        return;
    widenToTexts(dc);
    dc.SetTextForeground(*wxBLACK);
    if (m_bHasHeader && m_cell.m_nDrawKind != 1)
        drawCentred(dc, m_strHeader, m_rcHeader, m_szHeader);
    drawCentred(dc, m_strValue, m_rcValue, m_szValue);
    DrawFramePlain(dc);
}

void CCellEditor::DrawFrame(wxDC& dc) const
{
    const wxPen oldPen = dc.GetPen();
    auto raised = [&](const CRect& r, bool topEdge) {
        dc.SetPen(CDisplaySettings::GetLightPen());
        dc.DrawLine(r.left + 1, r.bottom - 1, r.left + 1, r.top + 1);
        if (topEdge)
            dc.DrawLine(r.left + 1, r.top + 1, r.right - 1, r.top + 1);
        dc.SetPen(CDisplaySettings::GetGreyPen());
        dc.DrawLine(r.left + 1, r.bottom - 1, r.right - 1, r.bottom - 1);
        dc.DrawLine(r.right - 1, r.top + 1, r.right - 1, r.bottom - 1);
    };
    if (m_bHasHeader)
        raised(m_rcHeader, true);
    else {
        dc.SetPen(CDisplaySettings::GetGreyPen());
        dc.DrawLine(m_rcValue.left + 1, m_rcValue.top, m_rcValue.right - 1, m_rcValue.top);
    }
    raised(m_rcValue, m_bHasHeader);
    dc.SetPen(oldPen);
}

void CCellEditor::DrawFramePlain(wxDC& dc) const
{
    const wxPen oldPen = dc.GetPen();
    const wxBrush oldBrush = dc.GetBrush();
    dc.SetPen(*wxBLACK_PEN);
    dc.SetBrush(*wxTRANSPARENT_BRUSH);
    dc.DrawRectangle(wxRectOf(m_rcCell));
    if (m_bHasHeader)
        dc.DrawLine(m_rcCell.left, m_rcValue.top, m_rcCell.right, m_rcValue.top);
    dc.SetPen(oldPen);
    dc.SetBrush(oldBrush);
}

void CCellEditor::BeginEdit(UINT, int x, int y)
{
    CDisplaySettings* s = settings();
    if (!m_pOwner || !s || s->IsTraceMode() || m_cell.m_bReadOnly || !PtInValue(x, y))
        return;
    CRowEditControl* edit = m_pOwner->GetEditControl();
    if (!edit)
        return;
    edit->Place(m_rcValue);
    edit->SetText(m_strValue);
    const int mode = m_pOwner->GetEditMode();
    if (mode == 0 || mode == 1)
        edit->Initialize(mode, m_cell.m_nDataFormat, GetMaxTextLength(255));
    edit->ShowAndFocus();
    if (CRowWindow* owner = m_pOwner->GetOwnerWnd())
        owner->CaptureMouse();
}

BOOL CCellEditor::EndEditAt(int x, int y)
{
    CDisplaySettings* s = settings();
    if (!m_pOwner || !m_cell.m_bVisible || m_cell.m_bReadOnly)
        return FALSE;
    if (s && s->GetViewerKind() != 101 && s->IsFieldHidden(m_cell.GetId()))
        return FALSE;
    if (!PtInValue(x, y))
        return FALSE;
    if (CRowEditControl* edit = m_pOwner->GetEditControl())
        edit->Hide();
    if (CRowWindow* view = m_pOwner->GetViewWnd())
        view->Invalidate();
    if (CRowEditListener* listener = m_pOwner->GetEditListener())
        listener->OnRowEdited(TRUE);
    if (CRowWindow* owner = m_pOwner->GetOwnerWnd())
        owner->ReleaseMouse();
    return TRUE;
}

void CCellEditor::ShowTip(UINT, int x, int y)
{
    if (!m_pOwner || !m_cell.m_bVisible || !m_cell.m_bHasTip)
        return;
    CRowToolTip* tip = m_pOwner->GetToolTip();
    if (!tip)
        return;
    CString text = m_strTip;
    CDisplaySettings* s = settings();
    if (s && s->GetViewerKind() == 100)
        text += CDisplaySettings::GetBitOrderingText(m_cell);
    const CRect& area = m_bHasHeader ? m_rcHeader : m_rcCell;
    if (::PtInRect(&area, CPoint(x, y)))
        tip->ShowTipAt(x, y, text);
}

int CCellEditor::GetMaxTextLength(int format) const
{
    if (format == 255)
        format = m_cell.m_nDataFormat;
    const int id = m_cell.GetId();
    const int flags = m_cell.GetIdFlags();
    if (flags == CDisplayCell::EventTypeFlag && (id == 5 || id == 13))
        return 510;
    if (flags == CDisplayCell::TransferFieldFlag) {
        const auto row = std::find_if(std::begin(kTransferFieldBits), std::end(kTransferFieldBits),
                                      [&](const TransferFieldBits& r) { return r.id == id; });
        if (row == std::end(kTransferFieldBits))
            return -1;
        return charsForBits(id == 27 && format == 0 ? 20 : row->bits, format, false);
    }
    // Fields beyond the width table (the name, times and the like) take no
    // limit, but a time in seconds (format 1) takes its 14 characters.
    if (id < 0 || id >= static_cast<int>(std::size(kPacketFieldBitWidths)))
        return format == 1 ? 14 : -1;
    return charsForBits(kPacketFieldBitWidths[id], format, true);
}
