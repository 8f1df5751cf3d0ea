/*
 * Gives a row its shared behaviour: it keeps a set of cells, places them left to right, draws them
 * and finds the one under a point for tips and edits. Layout stores the origin, and the expand
 * box, marks and cells are then placed from it into rectangles that drawing and hit tests read, so
 * placing must come before both. Five fixed cells are members, while further cells are appended to
 * m_cells and owned there. Settings, windows and controls are borrowed pointers; some helpers
 * accept a null one, others need the settings bound first. Questions and notifications go out
 * through the owner window.
 */
#include "app/render/TraceRowRenderer.h"

#include "app/hld/UDDRuntimeErrorDlg.h"
#include "app/model/DisplaySettings.h"
#include "app/model/HLDInterpreter.h"
#include "app/model/ProtocolErrorTexts.h"
#include "app/model/RowNameTables.h"
#include "app/model/USBPacket.h"
#include "app/render/RowControls.h"
#include "app/render/RowIcons.h"
#include "asl/ErrorHandler.h"
#include "common/ResourceImages.h"

#include <wx/dc.h>

#include <algorithm>
#include <climits>

namespace {

constexpr UINT kLoopStartIcon = 149;
constexpr UINT kLoopEndIcon = 150;
constexpr UINT kBookmarkIcon = 155;
constexpr UINT kSelectionIcon = 628;
// The band at the left of the owner window in which no edit starts.
constexpr int kEditMargin = 28;

void drawIconAt(wxDC& dc, UINT icon, const CPoint& at)
{
    // Registration comes before the load on each draw, because the load looks the icon up by its
    // number. An icon that cannot be loaded draws nothing.
    rowicons::RegisterRowIcons();
    const wxBitmap bitmap = framlet::LoadBitmapResource(icon, wxSize(16, 16));
    if (bitmap.IsOk())
        dc.DrawBitmap(bitmap, at.x, at.y, true);
}

} // namespace

CTraceRowRenderer::CTraceRowRenderer()
{
    // The fixed cells are members built without an owner, so each is told here which row it
    // belongs to; AddCell hands the row to a further cell's constructor instead.
    for (CCellEditor* cell : {&m_headerCell, &m_typeCell, &m_compactCell, &m_speedCell, &m_portCell})
        cell->SetOwner(this);
}

CTraceRowRenderer::~CTraceRowRenderer() = default;

CTraceRowRenderer* CTraceRowRenderer::GetRowAtLine(int& line)
{
    const int count = GetRowCount();
    if (line >= 0 && line < count)
        return this;
    line -= count;
    return nullptr;
}

CCellEditor* CTraceRowRenderer::AddCell(BOOL showHeader)
{
    // Each cell is allocated on its own, so a pointer handed out stays valid when the vector
    // grows; it ends with RemoveAllCells or with the row.
    m_cells.push_back(std::make_unique<CCellEditor>(this));
    m_cells.back()->SetHasHeader(showHeader);
    return m_cells.back().get();
}

CCellEditor* CTraceRowRenderer::FindOwnCell(int fieldId) const
{
    return FindCell(fieldId, CDisplayCell::PacketFieldFlag);
}

// Both the id and the flags must match, and the first match in insertion order wins. Only the
// further cells are searched, not the five fixed ones.
CCellEditor* CTraceRowRenderer::FindCell(int fieldId, int idFlags) const
{
    for (const auto& cell : m_cells)
        if (cell->GetCell().GetId() == fieldId && cell->GetCell().GetIdFlags() == idFlags)
            return cell.get();
    return nullptr;
}

void CTraceRowRenderer::SetComboShown(BOOL shown)
{
    m_bListShown = shown;
    if (m_pComboBox)
        m_pComboBox->HideList();
}

int CTraceRowRenderer::Layout(int x, int y, BOOL)
{
    m_ptOrigin = CPoint(x, y);
    return 0;
}

// Besides the cells, the expand box and the anchor line are computed from m_bShowHeaders, so the
// row has to be laid out again for its places to follow a change.
void CTraceRowRenderer::SetShowHeaders(BOOL show)
{
    m_bShowHeaders = show;
    for (CCellEditor* cell : {&m_headerCell, &m_typeCell, &m_compactCell, &m_speedCell, &m_portCell})
        cell->SetHasHeader(show);
    for (auto& cell : m_cells)
        cell->SetHasHeader(show);
}

// The caller's order settles which cell wins where two overlap. Hidden cells are passed over,
// since they may still hold a rectangle from an earlier layout.
CCellEditor* CTraceRowRenderer::fixedCellAt(int x, int y, std::initializer_list<CCellEditor*> order) const
{
    for (CCellEditor* cell : order)
        if (cell->IsVisible() && cell->PtInCell(x, y))
            return cell;
    return nullptr;
}

BOOL CTraceRowRenderer::HitTest(int x, int y, CTraceRowRenderer*& renderer)
{
    m_nHitCode = 0;
    m_strHitText.Empty();
    m_nHitFlag = 0;
    // The row rectangle is narrowed to what the cells really cover: if the row reaches to x 900
    // but its last visible cell ends at 400, a point at 500 misses.
    CRect occupied = m_rcRow;
    const CCellEditor* last = nullptr;
    for (const auto& cell : m_cells)
        if (cell->IsVisible())
            last = cell.get();
    // Only a row without visible further cells falls back to the fixed ones. Here the first
    // visible cell in the list wins, whereas the loop above runs on to the last one.
    if (!last)
        for (const CCellEditor* cell : {&m_speedCell, &m_typeCell, &m_compactCell, &m_headerCell, &m_portCell})
            if (cell->IsVisible()) {
                last = cell;
                break;
            }
    if (last)
        occupied.right = last->GetCellRect().right;
    // The header cell's bottom limits the test to the row's own line, so points on sub-rows below
    // it do not count. The cell must have been placed even if it is hidden.
    occupied.bottom = m_headerCell.GetCellRect().bottom;
    if (::PtInRect(&occupied, CPoint(x, y))) {
        renderer = this;
        return TRUE;
    }
    return FALSE;
}

void CTraceRowRenderer::ShowCellTip(UINT mouseFlags, int x, int y)
{
    if (CCellEditor* cell = fixedCellAt(x, y, {&m_speedCell, &m_typeCell, &m_compactCell, &m_headerCell, &m_portCell})) {
        cell->ShowTip(mouseFlags, x, y);
        return;
    }
    for (auto& cell : m_cells)
        if (cell->IsVisible() && cell->PtInCell(x, y))
            cell->ShowTip(mouseFlags, x, y);
}

// Further cells are tried before the fixed ones, the reverse of ShowCellTip. On a miss the found
// pointer is set to null, not left as it was.
BOOL CTraceRowRenderer::GetCellAt(int x, int y, CCellEditor*& found)
{
    for (auto& cell : m_cells)
        if (cell->IsVisible() && cell->PtInCell(x, y)) {
            found = cell.get();
            return TRUE;
        }
    found = fixedCellAt(x, y, {&m_speedCell, &m_typeCell, &m_compactCell, &m_headerCell, &m_portCell});
    return found ? TRUE : FALSE;
}

void CTraceRowRenderer::notifyOwner(int note, int state)
{
    if (m_pOwnerWnd)
        m_pOwnerWnd->OnRowNote(static_cast<CRowWindow::Note>(note), state);
}

BOOL CTraceRowRenderer::askBookmarkComment(CString& comment)
{
    return m_pOwnerWnd ? m_pOwnerWnd->AskBookmarkComment(comment) : FALSE;
}

void CTraceRowRenderer::showProtocolErrors(ErrorLevel level, const std::vector<WORD>& indices)
{
    if (m_pOwnerWnd)
        m_pOwnerWnd->ShowProtocolErrors(level, indices);
}

void CTraceRowRenderer::showMessage(const CString& text)
{
    if (m_pOwnerWnd)
        m_pOwnerWnd->ShowMessage(text);
}

BOOL CTraceRowRenderer::askRequestValue(const CString& caption, const CString& prompt, int& value)
{
    return m_pOwnerWnd ? m_pOwnerWnd->AskRequestValue(caption, prompt, value) : FALSE;
}

BOOL CTraceRowRenderer::askClassId(int& classId, BOOL& classesChanged)
{
    return m_pOwnerWnd ? m_pOwnerWnd->AskClassId(classId, classesChanged) : FALSE;
}

// Class id 0xFFFF stands for no class here and gets null without the window being asked.
const CExrClassReqCodes* CTraceRowRenderer::findClassCodes(WORD classId) const
{
    return m_pOwnerWnd && classId != 0xFFFF ? m_pOwnerWnd->FindClassCodes(classId) : nullptr;
}

// The settings must be bound and must define the protocol-error cell, as both are used unchecked.
// The error list is fetched through a callback, so it is built only when the error cell was really
// hit.
bool CTraceRowRenderer::pressOwnLine(UINT mouseFlags, int x, int y,
                                     const std::function<std::vector<WORD>()>& errors,
                                     const std::function<void(const std::vector<WORD>&)>& show)
{
    // The id word carries the field id in its low byte and the flags in its high byte: 0x0116
    // splits into id 0x16 (22) and flags 0x0100, the pair FindCell compares.
    const int errorId = m_pSettings->GetProtocolErrorCell()->GetIdWord();
    CCellEditor* errorCell = FindCell(errorId & 0xFF, errorId & 0xFF00);
    if (errorCell && errorCell->IsVisible() && !m_pSettings->IsFieldHidden(kErrorFieldId) &&
        errorCell->PtInCell(x, y)) {
        // Without a show callback the press still counts as taken, so no edit starts on the error
        // cell.
        if (show)
            show(errors());
        return true;
    }
    // The qualified name forces the base version. A plain virtual call would recurse endlessly if
    // a derived BeginCellEdit came here through pressOwnLine.
    CTraceRowRenderer::BeginCellEdit(mouseFlags, x, y);
    if (::PtInRect(&m_rcExpandBox, CPoint(x, y))) {
        ExpandOrCollapse();
        return true;
    }
    return false;
}

// The list is taken by value, so the caller's codes stay as they are. With a first code of 100,
// codes 100 and 103 become 0 and 3; a code below the first would wrap to a large WORD, so callers
// pass only codes of the matching kind.
std::vector<WORD> CTraceRowRenderer::errorListIndices(std::vector<WORD> codes, int firstCode)
{
    for (WORD& c : codes)
        c = static_cast<WORD>(c - firstCode);
    return codes;
}

void CTraceRowRenderer::BeginCellEdit(UINT mouseFlags, int x, int y)
{
    if (!PtInRow(x, y))
        return;
    CRect area;
    if (m_pOwnerWnd)
        area = m_pOwnerWnd->GetClientRect();
    area.left += kEditMargin;
    // The header cell is not a candidate, so a press on it starts no edit. Further cells are tried
    // only when no fixed cell holds the point, and those with field id 7 are passed over.
    CCellEditor* target = fixedCellAt(x, y, {&m_typeCell, &m_compactCell, &m_portCell, &m_speedCell});
    if (!target)
        for (auto& cell : m_cells)
            if (cell->GetCell().GetId() != 7 && cell->IsVisible() && cell->PtInCell(x, y)) {
                target = cell.get();
                break;
            }
    if (!target)
        return;
    // Both corners of the value area must lie in the edit area (the bottom
    // right one is the last pixel inside the value area).
    const CRect& v = target->GetValueRect();
    // A value area that is partly scrolled out or reaches into the left band gets no edit. With a
    // client area starting at 0, a value starting at x 20 is refused and one starting at 28 passes
    // the left edge.
    if (::PtInRect(&area, CPoint(v.left, v.top)) && ::PtInRect(&area, CPoint(v.right - 1, v.bottom - 1)))
        target->BeginEdit(mouseFlags, x, y);
}

void CTraceRowRenderer::EndCellEdit(int x, int y)
{
    if (!PtInRow(x, y))
        return;
    if (CCellEditor* cell = fixedCellAt(x, y, {&m_typeCell, &m_compactCell, &m_portCell, &m_speedCell})) {
        cell->EndEditAt(x, y);
        return;
    }
    // No visibility or position test is made here: each further cell receives the point and
    // handles it itself.
    for (auto& cell : m_cells)
        cell->EndEditAt(x, y);
}

BOOL CTraceRowRenderer::IntersectsRect(int left, int top, int right, int bottom) const
{
    // Touching edges count as an overlap, unlike in PtInRect: a row with bottom 40 intersects a
    // rectangle whose top is 40.
    return !(top > m_rcRow.bottom || bottom < m_rcRow.top || left > m_rcRow.right || right < m_rcRow.left);
}

int CTraceRowRenderer::GetAnchorPoint(const CTracePosition&, int& y)
{
    const int rowHeight = m_pSettings ? m_pSettings->m_nRowHeight : CDisplaySettings::kMinRowHeight;
    // The same half or quarter of the row height is used by LayoutExpandBox and drawTreeLineTo;
    // change them together or the connecting lines no longer meet the boxes.
    y = m_rcRow.top + (m_bShowHeaders ? rowHeight / 2 : rowHeight / 4);
    return 1;
}

BOOL CTraceRowRenderer::IsYInFirstCell(int, int y) const
{
    const CRect& r = m_headerCell.GetCellRect();
    return y >= r.top && y <= r.bottom;
}

BOOL CTraceRowRenderer::IsYInRow(int, int y) const
{
    // The five extra pixels let a y just under the row still belong to it: with bottom 40, y 45 is
    // accepted and 46 is not. The x is ignored.
    return y >= m_rcRow.top && y <= m_rcRow.bottom + 5;
}

BOOL CTraceRowRenderer::PtInRowHeader(int x, int y) const
{
    return m_headerCell.PtInCell(x, y) || m_typeCell.PtInCell(x, y) || m_compactCell.PtInCell(x, y);
}

// The read-only colour is decided first and so wins over the port colours. The port is read back
// from the port cell's text, which fillPortCell sets to "1" or "2"; any other text gives white.
COLORREF CTraceRowRenderer::GetValueColour(BOOL readOnly) const
{
    if (m_pSettings && !m_pSettings->IsTraceMode() && readOnly)
        return m_pSettings->m_crReadOnly;
    const CString& port = m_portCell.GetValueText();
    if (m_pSettings && port == "1")
        return m_pSettings->m_crPort1;
    if (m_pSettings && port == "2")
        return m_pSettings->m_crPort2;
    return 0xFFFFFF;
}

// Needs the origin that Layout stored. With headers, a row height of 40 and y 0, the top is 20 - 6
// = 14 and the bottom 27, so the integer middle is 20, exactly the anchor line.
void CTraceRowRenderer::LayoutExpandBox()
{
    const int rowHeight = m_pSettings ? m_pSettings->m_nRowHeight : CDisplaySettings::kMinRowHeight;
    m_rcExpandBox.left = m_ptOrigin.x;
    m_rcExpandBox.right = m_rcExpandBox.left + 13;
    m_rcExpandBox.top = m_ptOrigin.y + (m_bShowHeaders ? rowHeight / 2 : rowHeight / 4) - 6;
    m_rcExpandBox.bottom = m_rcExpandBox.top + 13;
}

void CTraceRowRenderer::drawBox(wxDC& dc, bool plus) const
{
    const wxBrush old = dc.GetBrush();
    dc.SetBrush(CDisplaySettings::GetWhiteBrush());
    const CRect& r = m_rcExpandBox;
    dc.DrawRectangle(r.left, r.top, r.Width(), r.Height());
    const int x = (r.left + r.right) / 2;
    const int y = (r.top + r.bottom) / 2;
    // DrawLine leaves out its end point, so the strokes run to +4 to be symmetric: around x 106
    // the pixels 103 to 109 are set.
    dc.DrawLine(x - 3, y, x + 4, y);
    if (plus)
        dc.DrawLine(x, y - 3, x, y + 4);
    // The device context is shared with the drawing that follows, so the caller's brush is put
    // back.
    dc.SetBrush(old);
}

void CTraceRowRenderer::DrawPlusBox(wxDC& dc) const
{
    drawBox(dc, true);
}

void CTraceRowRenderer::DrawMinusBox(wxDC& dc) const
{
    drawBox(dc, false);
}

void CTraceRowRenderer::DrawLoopStartMark(wxDC& dc) const
{
    drawIconAt(dc, kLoopStartIcon, m_ptLoopStart);
}

void CTraceRowRenderer::DrawLoopEndMark(wxDC& dc) const
{
    drawIconAt(dc, kLoopEndIcon, m_ptLoopEnd);
}

void CTraceRowRenderer::DrawBookmarkMark(wxDC& dc) const
{
    drawIconAt(dc, kBookmarkIcon, m_ptBookmark);
}

void CTraceRowRenderer::DrawSelectionMark(wxDC& dc) const
{
    drawIconAt(dc, kSelectionIcon, m_ptSelectionMark);
}

void CTraceRowRenderer::DrawDirectionArrow(wxDC& dc, const CRect& rect, BOOL atRight)
{
    const int x = atRight ? rect.right : rect.left;
    const int y = atRight ? rect.bottom : rect.top;
    const int away = atRight ? -1 : 1;
    // The points run from the notch over one barb, the tip and the other barb back to the notch.
    // Pointing right with the tip at x 100, the notch lies at 94 and the barbs at 89, five pixels
    // above and below the line.
    const wxPoint points[5] = {{x + away * 6, y}, {x + away * 11, y - 5}, {x, y}, {x + away * 11, y + 5},
                               {x + away * 6, y}};
    const wxBrush old = dc.GetBrush();
    // The fill takes its colour from the current pen, so the caller has to set the pen first.
    dc.SetBrush(wxBrush(dc.GetPen().GetColour()));
    dc.DrawPolygon(5, points);
    dc.SetBrush(old);
}

const char* CTraceRowRenderer::GetRadixSuffix(int format)
{
    return FormatTag(format);
}

const char* CTraceRowRenderer::GetFormatNote(int format)
{
    return FormatNote(format);
}

std::vector<CCellEditor*> CTraceRowRenderer::editableFurtherCells() const
{
    std::vector<CCellEditor*> cells;
    // Without an owner window the area is practically unbounded to the right and below, so only
    // the left band and the top still exclude cells.
    CRect area = m_pOwnerWnd ? m_pOwnerWnd->GetClientRect() : CRect(0, 0, INT_MAX / 2, INT_MAX / 2);
    area.left += 28;
    for (const auto& cell : m_cells) {
        const CRect& v = cell->GetValueRect();
        if (cell->IsVisible() && !cell->GetCell().m_bReadOnly && v.left >= area.left && v.top >= area.top &&
            v.right <= area.right && v.bottom <= area.bottom)
            cells.push_back(cell.get());
    }
    return cells;
}


void CTraceRowRenderer::fillSpeedCell(int speed)
{
    const CDisplayCell* def = m_pSettings ? m_pSettings->FindCell(18) : nullptr;
    if (!def)
        return;
    static const char* const kLetters[] = {"H", "F", "L"};
    static const char* const kWords[] = {"High", "Full", "Low"};
    m_speedCell.SetCell(*def);
    m_speedCell.SetHeaderText(def->m_strHeader);
    // The range check guards both tables. For another code the cell has already received its
    // definition and header, but no value text or tip is set here.
    if (speed >= 0 && speed <= 2) {
        m_speedCell.SetValueText(kLetters[speed]);
        m_speedCell.SetTipValue(def->m_strTip + kWords[speed]);
    }
}

void CTraceRowRenderer::fillPortCell(int port)
{
    const CDisplayCell* def = m_pSettings ? m_pSettings->FindCell(16) : nullptr;
    if (!def)
        return;
    // GetValueColour compares the cell's text with exactly these two strings to choose the row's
    // colour, so they have to stay in step.
    const CString value = port == 1 ? "1" : "2";
    m_portCell.SetCell(*def);
    m_portCell.SetHeaderText(def->m_strHeader);
    m_portCell.SetValueText(value);
    m_portCell.SetTipValue(def->m_strTip + value);
}

// The inverse of the letters fillSpeedCell writes; both must follow the same order of codes.
int CTraceRowRenderer::SpeedFromText(const CString& text)
{
    return text == "H" ? 0 : text == "F" ? 1 : text == "L" ? 2 : -1;
}

void CTraceRowRenderer::addErrorCell(int level, const std::vector<WORD>& codes)
{
    const CDisplayCell* def = m_pSettings->GetProtocolErrorCell();
    CCellEditor* cell = AddCell(m_bShowHeaders);
    cell->SetCell(*def);
    cell->GetCell().m_nDrawKind = 2;
    constexpr UINT kProtocolErrorIcon = 718;
    cell->SetIcon(kProtocolErrorIcon);
    const CString value =
        ProtocolErrorCellText(static_cast<ErrorLevel>(level), codes.data(), static_cast<int>(codes.size()));
    // Only a single code widens the cell; several codes keep the defined length. The length is a
    // BYTE, hence the cap: a text of 300 characters gives 302, which is stored as 255 and not as a
    // wrapped value.
    if (codes.size() == 1 && cell->GetCell().m_nLength < value.GetLength() + 2)
        cell->GetCell().m_nLength = static_cast<BYTE>(std::min(255, value.GetLength() + 2));
    cell->SetValueText(value);
    cell->SetTipValue(def->m_strTip + value);
}

// The settings are used before the viewer kind is tested, so they must be bound. The early returns
// come before AddCell, so a refused cell leaves no empty one behind in the row.
CCellEditor* CTraceRowRenderer::addInterpretedCell(const CHLDTransferInfo* info, BOOL decodingShown)
{
    const CDisplayCell* def = m_pSettings->GetInterpretedDataCell();
    if (!traceViewer() || !info || !def || !def->m_bVisible)
        return nullptr;
    const CString protocol = info->GetProtocolText();
    if (protocol.IsEmpty())
        return nullptr;
    constexpr UINT kListIcon = 512;
    constexpr UINT kOpenIcon = 575;
    constexpr UINT kInterpretedIcon = 775;
    const CString header = "Interpreted " + protocol + " Data";
    const CString value = info->GetShortCommandName();
    CCellEditor* cell = AddCell(m_bShowHeaders);
    cell->SetCell(*def);
    cell->GetCell().m_nDrawKind = 4;
    // The longer of caption and value sets the width. A four-letter protocol gives a caption of 12
    // + 4 + 5 = 21 characters, so with a shorter value the length is 19; the clamp keeps the
    // result within a BYTE.
    cell->GetCell().m_nLength =
        static_cast<BYTE>(std::clamp(std::max(header.GetLength(), value.GetLength()) - 2, 0, 255));
    cell->SetIcon(decodingShown ? kOpenIcon : kListIcon);
    cell->SetSecondIcon(kInterpretedIcon);
    cell->SetHeaderText(header);
    cell->SetValueText(value);
    cell->SetTipValue(header + value);
    return cell;
}

CCellEditor* CTraceRowRenderer::interpretedCell() const
{
    if (!m_pSettings || !m_pSettings->GetInterpretedDataCell())
        return nullptr;
    // Split the same way as the error cell's id: low byte for the field, high byte for the flags.
    const int id = m_pSettings->GetInterpretedDataCell()->GetIdWord();
    return FindCell(id & 0xFF, id & 0xFF00);
}

bool CTraceRowRenderer::isOnInterpretedCell(int x, int y) const
{
    const CCellEditor* cell = interpretedCell();
    return cell && cell->IsVisible() && cell->PtInCell(x, y);
}

void CTraceRowRenderer::setInterpretedIcon(BOOL decodingShown)
{
    // These two icon numbers must equal those in addInterpretedCell, or the cell would change its
    // look after the first toggle.
    constexpr UINT kListIcon = 512;
    constexpr UINT kOpenIcon = 575;
    if (CCellEditor* cell = interpretedCell())
        cell->SetIcon(decodingShown ? kOpenIcon : kListIcon);
}

int CTraceRowRenderer::viewerKind() const
{
    return m_pSettings ? m_pSettings->GetViewerKind() : 100;
}

int CTraceRowRenderer::rowHeight() const
{
    return m_pSettings ? m_pSettings->m_nRowHeight : CDisplaySettings::kMinRowHeight;
}

// The request goes to m_pViewWnd, which is set separately from the m_pOwnerWnd that receives the
// notifications.
void CTraceRowRenderer::redraw()
{
    if (m_pViewWnd)
        m_pViewWnd->Invalidate();
}

bool CTraceRowRenderer::showScriptErrors(const CErrorHandler& errors)
{
    if (errors.GetNumberOfErrors() <= 0)
        return false;
    CUDDRuntimeErrorDlg dialog(1);
    dialog.SetErrorHandler(&errors);
    // The dialog is handed only the handler's address. DoModal returns once the dialog is closed,
    // so the handler just has to live through this call.
    dialog.DoModal();
    return true;
}

void CTraceRowRenderer::tablesClicked(int answer)
{
    if (answer != 2)
        return;
    // The virtual Layout places the derived row's cells anew from the stored origin, with its
    // indent argument at the default FALSE. It runs before the repaint and the notification so
    // that both find the new places.
    Layout(m_ptOrigin.x, m_ptOrigin.y);
    redraw();
    notifyOwner(CRowWindow::NoteDecodingRows, TRUE);
}

void CTraceRowRenderer::drawSummaryCells(wxDC& dc, bool print)
{
    std::vector<CCellEditor*> cells = {&m_portCell};
    // The condition matches the one in placeSummaryCells; if they differed, the compact cell could
    // be drawn at a stale place or leave a gap.
    if (!print && m_pSettings->m_nViewMode == 1 && !m_bShowHeaders)
        cells.push_back(&m_compactCell);
    cells.insert(cells.end(), {&m_headerCell, &m_typeCell, &m_speedCell});
    for (auto& cell : m_cells)
        cells.push_back(cell.get());
    for (CCellEditor* cell : cells) {
        if (!cell->IsVisible())
            continue;
        if (print)
            cell->DrawPlain(dc);
        else
            cell->Draw(dc);
    }
}

void CTraceRowRenderer::addPacketTimeCell(const CUSBPacket& packet)
{
    const CDisplayCell* def = m_pSettings->FindCell(kStartTimeFieldId);
    if (!def)
        return;
    CCellEditor* cell = AddCell(m_bShowHeaders);
    cell->SetCell(*def);
    const CString value = packet.FormatTime(TRUE);
    cell->SetValueText(value);
    cell->SetTipValue(def->m_strTip + value + "(Second)");
}

bool CTraceRowRenderer::showFixedCellTip(UINT mouseFlags, int x, int y)
{
    for (CCellEditor* cell : {&m_speedCell, &m_typeCell, &m_compactCell, &m_headerCell, &m_portCell}) {
        if (cell == &m_compactCell && m_pSettings->m_nViewMode == 2)
            continue;
        if (cell->IsVisible() && cell->PtInCell(x, y)) {
            cell->ShowTip(mouseFlags, x, y);
            return true;
        }
    }
    return false;
}

// m_rcRow.right only grows here, so a caller that lays out a narrower row must reset it first.
// Hidden cells take no room, and each placed cell starts at the right edge of the one before it.
void CTraceRowRenderer::placeSummaryCells(int x, int y, bool withCompact)
{
    int cursor = x + 51;
    auto place = [&](CCellEditor& cell) {
        if (!cell.IsVisible())
            return;
        cell.SetPosition(cursor, y);
        cursor = cell.GetCellRect().right;
        m_rcRow.right = std::max<int>(m_rcRow.right, cursor);
    };
    place(m_portCell);
    if (withCompact && m_pSettings->m_nViewMode == 1 && !m_bShowHeaders)
        place(m_compactCell);
    place(m_headerCell);
    place(m_typeCell);
    place(m_speedCell);
    for (auto& cell : m_cells)
        place(*cell);
}

void CTraceRowRenderer::drawTreeLineTo(wxDC& dc, const CTraceRowRenderer& row, bool print) const
{
    const int cx = (m_rcExpandBox.left + m_rcExpandBox.right) / 2;
    const CRect r = row.GetRect();
    // Printing uses the half height even for a sub-row without headers: at a row height of 40 the
    // line meets the row 20 pixels below its top, on screen without headers only 10. The sub-row
    // must already have its rectangle.
    const int my = r.top + (print || row.GetShowHeaders() ? rowHeight() / 2 : rowHeight() / 4);
    dc.SetPen(*wxBLACK_PEN);
    dc.DrawLine(cx, m_rcExpandBox.bottom, cx, my);
    dc.DrawLine(cx, my, r.left, my);
}

void CTraceRowRenderer::placeLineMarks(const LineMarks& marks)
{
    // Every mark gets its place first, then those the row does not carry are emptied again. An
    // expanded row loses both loop marks, matching drawItemLine, which draws them only when
    // collapsed.
    placeMarksBeside(m_rcExpandBox, 4, 12);
    if (marks.expanded || !marks.loopStart)
        m_rcLoopStart = CRect();
    if (marks.expanded || !marks.loopEnd)
        m_rcLoopEnd = CRect();
    if (!marks.bookmark)
        m_rcBookmark = CRect();
    // placeMarksBeside already took the points, but from the rectangles before some were emptied,
    // so they are taken once more.
    pointMarksAtPlaces();
}

// With an anchor right edge of 113, a middle of 20, gap 4 and offset 12, loop start covers x 115
// to 131 and y 0 to 16, loop end y 24 to 40, and the bookmark x 125 to 143 and y 11 to 29.
void CTraceRowRenderer::placeMarksBeside(const CRect& anchor, int gap, int bookmarkOffset)
{
    const int right = anchor.right;
    const int middle = (anchor.top + anchor.bottom) / 2;
    m_rcLoopStart = CRect(right + 2, middle - 16 - gap, right + 18, middle - gap);
    m_rcLoopEnd = CRect(right + 2, middle + gap, right + 18, middle + 16 + gap);
    m_rcBookmark = CRect(right + bookmarkOffset, middle - 9, right + bookmarkOffset + 18, middle + 9);
    pointMarksAtPlaces();
}

void CTraceRowRenderer::pointMarksAtPlaces()
{
    m_ptLoopStart = CPoint(m_rcLoopStart.left, m_rcLoopStart.top);
    m_ptLoopEnd = CPoint(m_rcLoopEnd.left, m_rcLoopEnd.top);
    m_ptBookmark = CPoint(m_rcBookmark.left, m_rcBookmark.top);
}

bool CTraceRowRenderer::showMarkTip(int x, int y, const LineMarks& marks, const CString& bookmarkComment)
{
    if (!m_pToolTip)
        return false;
    const CPoint pt(x, y);
    // The bookmark is tested first because its rectangle can overlap the loop icons beside it;
    // where they overlap, its tip wins.
    if (marks.bookmark && ::PtInRect(&m_rcBookmark, pt))
        m_pToolTip->ShowTipAt(x, y, "Bookmark : " + bookmarkComment);
    else if (marks.loopStart && ::PtInRect(&m_rcLoopStart, pt))
        m_pToolTip->ShowTipAt(x, y, "Start Loop");
    else if (marks.loopEnd && ::PtInRect(&m_rcLoopEnd, pt))
        m_pToolTip->ShowTipAt(x, y, "End Loop");
    else
        return false;
    return true;
}

bool CTraceRowRenderer::showFieldCellTip(UINT mouseFlags, int x, int y)
{
    for (auto& cell : m_cells)
        if (cell->IsVisible() && cell->PtInCell(x, y)) {
            cell->ShowTip(mouseFlags, x, y);
            return true;
        }
    return false;
}

void CTraceRowRenderer::drawItemLine(wxDC& dc, const LineMarks& marks, bool toDevice, bool print)
{
    // The boxes take the current pen: cells leave theirs behind.
    dc.SetPen(*wxBLACK_PEN);
    if (marks.expanded) {
        DrawMinusBox(dc);
    } else {
        DrawPlusBox(dc);
        if (marks.loopStart)
            DrawLoopStartMark(dc);
        if (marks.loopEnd)
            DrawLoopEndMark(dc);
    }
    const int my = (m_rcExpandBox.top + m_rcExpandBox.bottom) / 2;
    const int ex = m_rcExpandBox.right;
    dc.SetPen(*wxBLACK_PEN);
    // With box and cells laid out from the same x, the box ends at x + 13 and the cells begin at x
    // + 51. The line runs on to x + 64, under the cells drawn later, while the arrow's right end
    // at 13 + 38 = 51 meets the first cell's edge.
    dc.DrawLine(ex, my, ex + 51, my);
    DrawDirectionArrow(dc, CRect(ex, my, ex + 38, my), toDevice ? TRUE : FALSE);
    if (marks.bookmark)
        DrawBookmarkMark(dc);
    drawSummaryCells(dc, print);
}
