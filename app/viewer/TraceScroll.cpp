#include "app/viewer/TraceScroll.h"

#include "app/model/DisplaySettings.h"
#include "app/model/USBPacket.h"
#include "app/model/USBSplit.h"
#include "app/model/USBTransaction.h"
#include "app/model/USBTransfer.h"
#include "app/tracedoc/TraceEngine.h"

#include <algorithm>
#include <climits>

using namespace tracescroll;

// --- the bar scale -------------------------------------------------------------------------------

void CScrollBarScale::SetLastItem(LONGLONG last)
{
    m_last = last < 0 ? 0 : last;
}

int CScrollBarScale::GetBarMaximum() const
{
    return static_cast<int>(std::min<LONGLONG>(m_last, kBarLimit));
}

int CScrollBarScale::ToBar(LONGLONG item) const
{
    // One to one, whatever the range: a bar whose range is being changed
    // still maps the values it holds.
    if (!IsScaled())
        return static_cast<int>(item);
    item = std::clamp<LONGLONG>(item, 0, m_last);
    // long double holds every 64-bit product exactly enough to round.
    const long double bar = static_cast<long double>(item) * kBarLimit / static_cast<long double>(m_last);
    return static_cast<int>(bar + 0.5L);
}

LONGLONG CScrollBarScale::ToItem(int bar) const
{
    if (!IsScaled())
        return bar;
    const int top = GetBarMaximum();
    bar = std::clamp(bar, 0, top);
    if (bar == top)
        return m_last;
    return static_cast<LONGLONG>(static_cast<long double>(bar) * static_cast<long double>(m_last) / kBarLimit);
}

// --- the scroller --------------------------------------------------------------------------------

void CTraceScroller::UpdateRange()
{
    SetRange(m_items.LastNumber());
}

void CTraceScroller::SetRange(LONGLONG last)
{
    m_bEmpty = last < 0 ? TRUE : FALSE;
    m_scale.SetLastItem(last);
    SetPosition(m_position);
}

void CTraceScroller::SetPosition(LONGLONG number)
{
    m_position = std::clamp<LONGLONG>(number, 0, m_scale.GetLastItem());
}

BOOL CTraceScroller::sameItem(const CTracePosition& a, const CTracePosition& b) const
{
    return a.GetPage() == b.GetPage() && a.GetIndex() == b.GetIndex() ? TRUE : FALSE;
}

CTraceScroller::SResult CTraceScroller::Scroll(int code, int windowHeight, BOOL hideRepeated, int barTrack,
                                               BOOL dragUnsaved)
{
    if (m_bEmpty)
        return {};
    switch (code) {
    case kLineUp:
        return lineUp();
    case kLineDown:
        return lineDown();
    case kPageUp:
        return pageUp(windowHeight, hideRepeated);
    case kPageDown:
        return pageDown(windowHeight);
    case kThumbTrack:
        // No live tracking while the left button drags over an unsaved
        // trace: the final thumb position moves.
        if (dragUnsaved)
            return {};
        return thumb(barTrack);
    case kThumbPosition:
        return thumb(barTrack);
    case kTop: {
        const SResult result{m_position != 0 || m_firstRowOffset != 0, TRUE, TRUE};
        m_position = 0;
        m_firstRowOffset = 0;
        return result;
    }
    case kBottom:
        return bottom();
    default:
        return {};
    }
}

CTraceScroller::SResult CTraceScroller::lineUp()
{
    if (m_firstRowOffset > 0) {
        --m_firstRowOffset;
        return {TRUE, FALSE, TRUE};
    }
    const CTracePosition first = GetFirstItem();
    const CTracePosition prev = m_items.PrevVisible(first);
    if (first.IsNull() || sameItem(prev, first)) {
        // At the top: only a position inside the first item moves back to 0.
        if (m_position == 0)
            return {};
        m_position = 0;
        return {TRUE, TRUE, TRUE};
    }
    // The last row of the item before comes into view.
    m_position = m_items.NumberOf(prev);
    m_firstRowOffset = std::max(0, m_items.RowCount(prev) - 1);
    return {TRUE, TRUE, TRUE};
}

CTraceScroller::SResult CTraceScroller::lineDown()
{
    const CTracePosition first = GetFirstItem();
    if (first.IsNull())
        return {};
    if (m_firstRowOffset + 1 < m_items.RowCount(first)) {
        ++m_firstRowOffset;
        return {TRUE, FALSE, TRUE};
    }
    const CTracePosition next = m_items.NextVisible(first);
    if (sameItem(next, first))
        return {};
    m_position = m_items.NumberOf(next);
    m_firstRowOffset = 0;
    return {TRUE, TRUE, TRUE};
}

CTraceScroller::SResult CTraceScroller::pageUp(int height, BOOL hide)
{
    const LONGLONG before = m_position;
    const int offsetBefore = m_firstRowOffset;
    CTracePosition pos = GetFirstItem();
    const int h0 = m_items.TopRowsHeight(pos, m_firstRowOffset, hide);
    CTracePosition prev = m_items.PrevVisible(pos);
    if (sameItem(prev, pos) && h0 < height) {
        m_firstRowOffset = 0;
        m_position = 0;
        return {before != 0 || offsetBefore != 0, TRUE, TRUE};
    }
    int acc = 0;
    int h = h0;
    bool havePrev = false;
    for (;;) {
        acc += h;
        if (acc > height - kPageUpMargin)
            break;
        if (havePrev)
            pos = prev;
        prev = m_items.PrevVisible(pos);
        havePrev = true;
        if (sameItem(prev, pos)) {
            m_position = 0;
            m_firstRowOffset = 0;
            return {before != 0 || offsetBefore != 0, TRUE, TRUE};
        }
        h = m_items.Height(prev, hide);
        m_firstRowOffset = 0;
    }
    if (havePrev)
        pos = prev;
    m_position = m_items.NumberOf(pos);
    const int over = (m_firstRowOffset == 0 ? acc : h0) - height;
    m_firstRowOffset = std::max(0, m_items.RowsInHeight(pos, over, hide));
    return {m_position != before || m_firstRowOffset != offsetBefore, TRUE, TRUE};
}

CTraceScroller::SResult CTraceScroller::pageDown(int height)
{
    const LONGLONG before = m_position;
    const int offsetBefore = m_firstRowOffset;
    CTracePosition pos = GetFirstItem();
    const int above = m_items.TopRowsHeight(pos, m_firstRowOffset, FALSE);
    const int rest = m_items.Height(pos, FALSE) - above;
    CTracePosition next = m_items.NextVisible(pos);
    if (sameItem(next, pos) && rest < height) {
        m_firstRowOffset = std::max(0, m_items.RowCount(pos) - 1);
        m_position = m_scale.GetLastItem();
        return {m_position != before || m_firstRowOffset != offsetBefore, TRUE, TRUE};
    }
    int acc = 0;
    int h = rest;
    bool haveNext = false;
    for (;;) {
        acc += h;
        if (acc > height)
            break;
        if (haveNext)
            pos = next;
        next = m_items.NextVisible(pos);
        haveNext = true;
        if (sameItem(next, pos)) {
            // The last item: its last row at the top.
            m_firstRowOffset = std::max(0, m_items.RowCount(pos) - 1);
            m_position = m_scale.GetLastItem();
            return {m_position != before || m_firstRowOffset != offsetBefore, TRUE, TRUE};
        }
        h = m_items.Height(next, FALSE);
        m_firstRowOffset = 0;
    }
    if (haveNext)
        pos = next;
    m_position = m_items.NumberOf(pos);
    const int pixels = m_firstRowOffset == 0 ? h - acc + height : above + height;
    m_firstRowOffset = std::max(0, m_items.RowsInHeight(pos, pixels, FALSE));
    return {m_position != before || m_firstRowOffset != offsetBefore, TRUE, TRUE};
}

CTraceScroller::SResult CTraceScroller::bottom()
{
    const CTracePosition last = m_items.LastVisible();
    m_firstRowOffset = last.IsNull() ? 0 : std::max(0, m_items.RowCount(last) - 1);
    m_position = m_scale.GetLastItem();
    return {TRUE, TRUE, TRUE};
}

CTraceScroller::SResult CTraceScroller::thumb(int barTrack)
{
    LONGLONG item = m_scale.ToItem(barTrack);
    // A thumb dropped on the maximum lands one before it.
    if (item >= m_scale.GetLastItem())
        item = std::max<LONGLONG>(0, m_scale.GetLastItem() - 1);
    const BOOL moved = item != m_position ? TRUE : FALSE;
    m_position = item;
    m_firstRowOffset = 0;
    return {moved, TRUE, FALSE};
}

BOOL CTraceScroller::ShowNumber(LONGLONG number, int rowOffset)
{
    if (number < 0 || number > m_scale.GetLastItem())
        return FALSE;
    m_position = number;
    m_firstRowOffset = rowOffset > 0 ? rowOffset - 1 : 0;
    return TRUE;
}

// --- the items of a trace document ---------------------------------------------------------------

namespace {

CTracePosition topPosition(DWORD mask, int page, int index)
{
    CTracePosition pos;
    pos.Set(page, index, mask);
    return pos;
}

int packetsOf(const CUSBTransaction* x)
{
    return x ? x->GetPacketCount() : 0;
}

int packetsOf(const CUSBSplit* s)
{
    int n = 0;
    for (int i = 0; s && i < s->GetTransactionCount(); ++i)
        n += packetsOf(s->GetTransactionAt(i));
    return n;
}

int packetsOf(const CUSBTransfer* t)
{
    int n = 0;
    for (int i = 0; t && i < t->GetSplitCount(); ++i)
        n += packetsOf(t->GetSplitAt(i));
    return n;
}

int clampToInt(LONGLONG n)
{
    return static_cast<int>(std::clamp<LONGLONG>(n, INT_MIN, INT_MAX));
}

} // namespace

CEngineScrollItems::CEngineScrollItems(CTraceEngine& engine, const CDisplaySettings& settings)
    : m_engine(engine), m_settings(settings)
{
}

DWORD CEngineScrollItems::mask() const
{
    const DWORD m = static_cast<DWORD>(m_settings.m_nVisibleLevels);
    return m == 1 || m == 3 || m == 7 ? m : CTraceEngine::kMaskTransfer;
}

BOOL CEngineScrollItems::filtered() const
{
    return m_engine.IsZuvViewActive();
}

void* CEngineScrollItems::itemAt(const CTracePosition& pos)
{
    if (filtered())
        return m_engine.GetZuvShownItem(pos.GetPage(), pos.GetIndex());
    return m_engine.ItemAt(mask(), pos.GetPage(), pos.GetIndex(), CTraceEngine::HoldBrowse);
}

BOOL CEngineScrollItems::isHidden(const CTracePosition& pos)
{
    // Read from the item words where the view's pages are.
    int viewRow = 0;
    int rows = 0;
    BOOL hidden = FALSE;
    if (filtered() && m_engine.GetZuvItemFacts(pos.GetPage(), pos.GetIndex(), viewRow, rows, hidden))
        return hidden;
    void* item = itemAt(pos);
    if (!item)
        return TRUE;
    switch (mask()) {
    case CTraceEngine::kMaskPacket:
        return static_cast<CUSBPacket*>(item)->IsHidden();
    case CTraceEngine::kMaskTransaction:
        return static_cast<CUSBTransaction*>(item)->IsHidden();
    case CTraceEngine::kMaskSplit:
        return static_cast<CUSBSplit*>(item)->IsHidden();
    default:
        return static_cast<CUSBTransfer*>(item)->IsHidden();
    }
}

int CEngineScrollItems::packetRecords(const CTracePosition& pos)
{
    int viewRow = 0;
    int rows = 0;
    BOOL hidden = FALSE;
    if (filtered() && m_engine.GetZuvItemFacts(pos.GetPage(), pos.GetIndex(), viewRow, rows, hidden))
        return rows;
    void* item = itemAt(pos);
    switch (mask()) {
    case CTraceEngine::kMaskPacket:
        return item ? 1 : 0;
    case CTraceEngine::kMaskTransaction:
        return packetsOf(static_cast<CUSBTransaction*>(item));
    case CTraceEngine::kMaskSplit:
        return packetsOf(static_cast<CUSBSplit*>(item));
    default:
        return packetsOf(static_cast<CUSBTransfer*>(item));
    }
}

CTracePosition CEngineScrollItems::ItemAtNumber(LONGLONG n)
{
    const LONGLONG last = LastNumber();
    if (last < 0)
        return topPosition(mask(), 0, -1);
    const int row = clampToInt(std::clamp<LONGLONG>(n, 0, last));
    CTracePosition at;
    if (filtered())
        m_engine.ZuvPositionFromRowNumber(at, row);
    else
        m_engine.PositionFromRowNumber(at, row, mask());
    CTracePosition pos = topPosition(mask(), at.GetPage(), at.GetIndex());
    if (pos.IsNull() || isHidden(pos)) {
        // The nearest shown item: the one before, else the one after.
        const CTracePosition start = topPosition(mask(), pos.GetPage(), pos.GetIndex() < 0 ? 0 : pos.GetIndex());
        const CTracePosition before = PrevVisible(start);
        if (!before.IsNull() && !isHidden(before))
            return before;
        return NextVisible(pos);
    }
    return pos;
}

LONGLONG CEngineScrollItems::NumberOf(const CTracePosition& pos)
{
    return m_engine.GetRowNumber(topPosition(mask(), pos.GetPage(), pos.GetIndex()), TRUE);
}

CTracePosition CEngineScrollItems::NextVisible(const CTracePosition& pos)
{
    CTracePosition out;
    if (filtered())
        m_engine.NextVisibleZuvTransfer(out, pos.GetPage(), pos.GetIndex());
    else
        m_engine.NextVisibleItem(out, mask(), pos.GetPage(), pos.GetIndex());
    return out;
}

CTracePosition CEngineScrollItems::PrevVisible(const CTracePosition& pos)
{
    CTracePosition out;
    if (filtered())
        m_engine.PreviousVisibleZuvTransfer(out, pos.GetPage(), pos.GetIndex());
    else
        m_engine.PreviousVisibleItem(out, mask(), pos.GetPage(), pos.GetIndex());
    return out;
}

CTracePosition CEngineScrollItems::LastVisible()
{
    CTracePosition out;
    if (filtered())
        m_engine.GetLastVisibleTransfer(out);
    else
        m_engine.GetLastVisibleItem(out, mask());
    return out;
}

LONGLONG CEngineScrollItems::LastNumber()
{
    const CTracePosition last = LastVisible();
    if (last.IsNull())
        return -1;
    return NumberOf(last) + std::max(1, packetRecords(last)) - 1;
}

int CEngineScrollItems::RowCount(const CTracePosition& pos)
{
    void* item = itemAt(pos);
    if (!item)
        return 0;
    switch (mask()) {
    case CTraceEngine::kMaskPacket:
        return static_cast<CUSBPacket*>(item)->GetDataRowCount(&m_settings);
    case CTraceEngine::kMaskTransaction:
        return static_cast<CUSBTransaction*>(item)->GetRowCount(&m_settings);
    case CTraceEngine::kMaskSplit:
        return static_cast<CUSBSplit*>(item)->GetRowCount(&m_settings);
    default:
        return static_cast<CUSBTransfer*>(item)->GetRowCount(&m_settings, nullptr);
    }
}

int CEngineScrollItems::Height(const CTracePosition& pos, BOOL)
{
    void* item = itemAt(pos);
    if (!item)
        return 0;
    switch (mask()) {
    case CTraceEngine::kMaskPacket:
        return static_cast<CUSBPacket*>(item)->GetRowsHeight(&m_settings, FALSE);
    case CTraceEngine::kMaskTransaction:
        return static_cast<CUSBTransaction*>(item)->GetHeight(&m_settings, FALSE);
    case CTraceEngine::kMaskSplit:
        return static_cast<CUSBSplit*>(item)->GetHeight(&m_settings, FALSE);
    default:
        return static_cast<CUSBTransfer*>(item)->GetRowsHeight(&m_settings, 0);
    }
}

int CEngineScrollItems::TopRowsHeight(const CTracePosition& pos, int rows, BOOL)
{
    void* item = itemAt(pos);
    if (!item || rows <= 0)
        return 0;
    int pixels = 0;
    switch (mask()) {
    case CTraceEngine::kMaskPacket:
        static_cast<CUSBPacket*>(item)->AdvanceRows(rows, pixels, &m_settings, FALSE);
        break;
    case CTraceEngine::kMaskTransaction:
        static_cast<CUSBTransaction*>(item)->GetRowOffset(rows, pixels, &m_settings, FALSE);
        break;
    case CTraceEngine::kMaskSplit:
        static_cast<CUSBSplit*>(item)->GetRowOffset(rows, pixels, &m_settings, FALSE);
        break;
    default:
        static_cast<CUSBTransfer*>(item)->GetRowOffset(rows, pixels, &m_settings, FALSE);
        break;
    }
    return pixels;
}

int CEngineScrollItems::RowsInHeight(const CTracePosition& pos, int pixels, BOOL)
{
    void* item = itemAt(pos);
    if (!item || pixels <= 0)
        return 0;
    int rows = 0;
    switch (mask()) {
    case CTraceEngine::kMaskPacket:
        static_cast<CUSBPacket*>(item)->HitTestRows(pixels, rows, &m_settings, FALSE);
        break;
    case CTraceEngine::kMaskTransaction:
        static_cast<CUSBTransaction*>(item)->HitTest(pixels, rows, &m_settings, FALSE);
        break;
    case CTraceEngine::kMaskSplit:
        static_cast<CUSBSplit*>(item)->HitTest(pixels, rows, &m_settings, FALSE);
        break;
    default:
        static_cast<CUSBTransfer*>(item)->HitTest(pixels, rows, &m_settings, FALSE);
        break;
    }
    return rows;
}
