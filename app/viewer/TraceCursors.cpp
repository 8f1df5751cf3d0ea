/*
 * Turns a trace position into the item it names and answers from that item: whether it is shown,
 * its time, its packet, and where the X cursor steps next. The visible mask picks the level
 * fetched from the engine, and the position's deeper indices are then followed through child
 * lookups that answer null for anything out of range. While the filter is active, cursors are
 * positions of the filtered view, but stepping walks the whole trace, so positions are converted
 * on the way in and out. A view position must carry kMaskZuv when it is converted, and carries
 * kMaskTransfer while it is stored as a cursor.
 */
#include "app/viewer/TraceCursors.h"

#include "app/model/DisplaySettings.h"
#include "app/model/USBPacket.h"
#include "app/model/USBSplit.h"
#include "app/model/USBTransaction.h"
#include "app/model/USBTransfer.h"
#include "app/tracedoc/TraceEngine.h"
#include "app/tracedoc/TraceNavigator.h"

#include <cmath>
#include <cstdio>

namespace tracecursors {

namespace {

// Not 4, so HoldBitsOfLoadMode turns it into the browsing hold; the cursor lookups here never hold
// pages for searching.
constexpr int kBrowseLoad = 2;

struct SScale
{
    double above;
    double factor;
    const char* prefix;
};

// From the largest unit down; the first whose boundary |d| exceeds wins.
constexpr SScale kScales[] = {
    {1.0, 1.0, " "},
    {0.001, 1e3, " m"},
    {0.000001, 1e6, " u"},
    {0.000000001, 1e9, " n"},
};

struct SLabel
{
    int id;
    const char* caption;
};

constexpr SLabel kLabels[] = {
    {kLabelXT, "X-T : "},
    {kLabelYT, "Y-T : "},
    {kLabelXY, "X-Y : "},
};

// A null owner or an index outside 0 to count - 1 gives nullptr, so lookups can be chained and an
// index of -1 passed down without a test at each level.
template <class T, class Owner>
T* childAt(const Owner* owner, int count, int index, T* (Owner::*at)(int) const)
{
    return owner && index >= 0 && index < count ? (owner->*at)(index) : nullptr;
}

// The count is an argument and is evaluated before childAt can test the owner, so the null test
// has to be made here as well.
CUSBSplit* splitOf(const CUSBTransfer* t, int i)
{
    return childAt(t, t ? t->GetSplitCount() : 0, i, &CUSBTransfer::GetSplitAt);
}

CUSBTransaction* transactionOf(const CUSBSplit* s, int i)
{
    return childAt(s, s ? s->GetTransactionCount() : 0, i, &CUSBSplit::GetTransactionAt);
}

CUSBPacket* packetOf(const CUSBTransaction* x, int i)
{
    return childAt(x, x ? x->GetPacketCount() : 0, i, &CUSBTransaction::GetPacketAt);
}

} // namespace

CString FormatSeconds(double seconds, const char* unit)
{
    // The size alone picks the unit; the sign stays in the printed number. -0.0025 exceeds 0.001
    // in size and prints as "-2.500 mS".
    const double magnitude = std::fabs(seconds);
    // Used when no row matches, that is from 0 up to and including 1 ns: 5e-10 prints as "500.000
    // pS".
    double factor = 1e12;
    const char* prefix = " p";
    // The first match must end the search: 2.5 also exceeds the three smaller boundaries and would
    // otherwise end up in nanoseconds.
    for (const SScale& scale : kScales) {
        if (magnitude > scale.above) {
            factor = scale.factor;
            prefix = scale.prefix;
            break;
        }
    }
    char number[64];
    std::snprintf(number, sizeof number, "%.3f", seconds * factor);
    CString text(number);
    text += prefix;
    text += unit;
    return text;
}

const char* LabelCaption(int label)
{
    for (const SLabel& row : kLabels) {
        if (row.id == label)
            return row.caption;
    }
    return "";
}

CString DifferenceText(int label, const double* first, const double* second)
{
    CString text(LabelCaption(label));
    if (first && second)
        text += FormatSeconds(*first - *second);
    else
        text += "----";
    return text;
}

WORD HoldBitsOfLoadMode(int loadMode)
{
    return loadMode == 4 ? CTraceEngine::HoldSearch : CTraceEngine::HoldBrowse;
}

// The position is unused because a packet has no deeper level; the parameter gives the four time
// functions the same shape.
BOOL GetPacketTime(const CUSBPacket* packet, const CTracePosition&, double& time)
{
    if (!packet)
        return FALSE;
    time = packet->GetTime();
    return TRUE;
}

BOOL GetTransactionTime(const CUSBTransaction* transaction, const CTracePosition& pos, double& time)
{
    if (!transaction)
        return FALSE;
    const int p = pos.GetPacketIndex();
    // Both values mean the transaction's start here. Another negative index falls through to
    // packetOf, which finds nothing, and the answer is FALSE.
    if (p == 0 || p == -1) {
        time = transaction->GetStartTime();
        return TRUE;
    }
    return GetPacketTime(packetOf(transaction, p), pos, time);
}

BOOL GetSplitTime(const CUSBSplit* split, const CTracePosition& pos, double& time)
{
    if (!split)
        return FALSE;
    // The descent stops at the first level whose index is -1, and deeper indices are then ignored:
    // transaction -1 with packet 3 gives the split's start time.
    if (pos.GetTransactionIndex() == -1) {
        time = split->GetStartTime();
        return TRUE;
    }
    return GetTransactionTime(transactionOf(split, pos.GetTransactionIndex()), pos, time);
}

BOOL GetTransferTime(const CUSBTransfer* transfer, const CTracePosition& pos, double& time)
{
    // Of the four time functions only this one looks at the hidden flag; callers that care about
    // hidden splits or transactions must ask IsPositionHidden first.
    if (!transfer || transfer->IsHidden())
        return FALSE;
    if (pos.GetSplitIndex() == -1) {
        time = transfer->GetStartTime();
        return TRUE;
    }
    return GetSplitTime(splitOf(transfer, pos.GetSplitIndex()), pos, time);
}

} // namespace tracecursors

using namespace tracecursors;

CTraceCursors::CTraceCursors(CTraceEngine& engine, CTraceNavigator& navigator, const CDisplaySettings& settings)
    : m_engine(engine), m_navigator(navigator), m_settings(settings)
{
}

BOOL CTraceCursors::IsFilterActive() const
{
    return m_engine.IsZuvViewActive();
}

DWORD CTraceCursors::GetVisibleMask() const
{
    return static_cast<DWORD>(m_settings.m_nVisibleLevels);
}

// With filtered set, page and index count in the filtered view, otherwise in the whole trace. The
// flag must match the position's origin, or the same two numbers name a different transfer.
CUSBTransfer* CTraceCursors::transferAt(int page, int index, int loadMode, BOOL filtered)
{
    const WORD bits = HoldBitsOfLoadMode(loadMode);
    if (!filtered)
        return m_engine.GetTransfer(page, index, bits);
    // Browsing reads the view's item from the item words where the view's
    // pages are (nothing assembled; a hidden item has none).
    if (bits == CTraceEngine::HoldBrowse && m_engine.GetZuvBuilder().IsIndexMode())
        return m_engine.GetZuvShownItem(page, index);
    return m_engine.GetZuvTransfer(page, index, bits);
}

// The result has no type: a caller must cast it by the same visible mask that chose the case here.
// The filter matters at transfer level only; the other levels are read from the whole trace.
void* CTraceCursors::levelItem(const CTracePosition& pos, int loadMode)
{
    const WORD bits = HoldBitsOfLoadMode(loadMode);
    switch (GetVisibleMask()) {
    case CTraceEngine::kMaskTransfer:
        return transferAt(pos.GetPage(), pos.GetTransferIndex(), loadMode, IsFilterActive());
    case CTraceEngine::kMaskSplit:
        return m_engine.GetSplit(pos.GetPage(), pos.GetSplitIndex(), bits);
    case CTraceEngine::kMaskTransaction:
        return m_engine.GetTransaction(pos.GetPage(), pos.GetTransactionIndex(), bits);
    case CTraceEngine::kMaskPacket:
        return m_engine.GetPacket(pos.GetPage(), pos.GetPacketIndex(), bits);
    default:
        return nullptr;
    }
}

BOOL CTraceCursors::transactionHidden(const CUSBTransaction* transaction, const CTracePosition& pos) const
{
    if (!transaction)
        return FALSE;
    if (transaction->IsHidden())
        return TRUE;
    // No packet is named, so the transaction's own flag, already tested, settles it.
    if (pos.GetPacketIndex() == -1)
        return FALSE;
    const CUSBPacket* packet = packetOf(transaction, pos.GetPacketIndex());
    if (!packet)
        return FALSE;
    // A bus event can be filtered out on its own; a packet goes with its
    // transaction.
    return packet->GetEventCode() >= 0 && packet->IsHidden() ? TRUE : FALSE;
}

BOOL CTraceCursors::IsPositionHidden(const CTracePosition& pos, int loadMode, BOOL useFilteredView)
{
    if (pos.IsNull())
        return FALSE;
    // Both must hold: StepXCursor passes FALSE while the filter is active, because the positions
    // it tests there belong to the whole trace.
    const BOOL filtered = IsFilterActive() && useFilteredView;
    // Only whole-trace positions are checked against the engine's page count; a position of the
    // filtered view skips this test.
    if (!filtered && (pos.GetPage() < 0 || pos.GetPage() >= m_engine.GetPageCount()))
        return TRUE;
    const WORD bits = HoldBitsOfLoadMode(loadMode);
    switch (GetVisibleMask()) {
    case CTraceEngine::kMaskTransfer: {
        const CUSBTransfer* transfer = transferAt(pos.GetPage(), pos.GetTransferIndex(), loadMode, filtered);
        if (!transfer || transfer->IsHidden())
            return TRUE;
        // The position names the transfer itself. With a split named, the split's flag decides,
        // and the transaction and packet indices are not looked at under this mask.
        if (pos.GetSplitIndex() < 0)
            return FALSE;
        const CUSBSplit* split = splitOf(transfer, pos.GetSplitIndex());
        return !split || split->IsHidden() ? TRUE : FALSE;
    }
    case CTraceEngine::kMaskSplit: {
        const CUSBSplit* split = m_engine.GetSplit(pos.GetPage(), pos.GetSplitIndex(), bits);
        if (!split)
            return TRUE;
        // Without a transaction the split's own flag is the answer; otherwise the answer comes
        // from the transaction and its packet.
        if (pos.GetTransactionIndex() < 0)
            return split->IsHidden();
        return transactionHidden(transactionOf(split, pos.GetTransactionIndex()), pos);
    }
    case CTraceEngine::kMaskTransaction:
        return transactionHidden(m_engine.GetTransaction(pos.GetPage(), pos.GetTransactionIndex(), bits), pos);
    case CTraceEngine::kMaskPacket: {
        const CUSBPacket* packet = m_engine.GetPacket(pos.GetPage(), pos.GetPacketIndex(), bits);
        return packet && packet->IsHidden() ? TRUE : FALSE;
    }
    default:
        return FALSE;
    }
}

// While the filter is active under the transfer mask, pos must be a position of the view, since
// levelItem reads it as one. An index of -1 at the mask's top level gives FALSE, whereas at a
// deeper level it means the start of the item above.
BOOL CTraceCursors::GetTimeAt(const CTracePosition& pos, double& time)
{
    void* item = levelItem(pos, kBrowseLoad);
    switch (GetVisibleMask()) {
    case CTraceEngine::kMaskTransfer:
        return pos.GetTransferIndex() != -1 && GetTransferTime(static_cast<CUSBTransfer*>(item), pos, time);
    case CTraceEngine::kMaskSplit:
        return pos.GetSplitIndex() != -1 && GetSplitTime(static_cast<CUSBSplit*>(item), pos, time);
    case CTraceEngine::kMaskTransaction:
        return pos.GetTransactionIndex() != -1 &&
               GetTransactionTime(static_cast<CUSBTransaction*>(item), pos, time);
    case CTraceEngine::kMaskPacket:
        return pos.GetPacketIndex() != -1 && GetPacketTime(static_cast<CUSBPacket*>(item), pos, time);
    default:
        return FALSE;
    }
}

// The hidden test comes first because GetTimeAt would still give a time for a hidden split,
// transaction or packet. A null position passes that test, so whether it has a time is left to
// GetTimeAt.
CString CTraceCursors::difference(int label, const CTracePosition& first, const CTracePosition& second)
{
    if (IsPositionHidden(first, kBrowseLoad, TRUE) || IsPositionHidden(second, kBrowseLoad, TRUE))
        return DifferenceText(label, nullptr, nullptr);
    double a = 0.0;
    double b = 0.0;
    if (!GetTimeAt(first, a) || !GetTimeAt(second, b))
        return DifferenceText(label, nullptr, nullptr);
    return DifferenceText(label, &a, &b);
}

// Positive when the X cursor's time is the later one: X at 0.0035 s and the trigger at 0.001 s
// read "X-T : 2.500 mS".
CString CTraceCursors::GetXTText()
{
    return difference(kLabelXT, *m_navigator.GetXCursor(), *m_navigator.GetTriggerCursor());
}

CString CTraceCursors::GetYTText()
{
    return difference(kLabelYT, *m_navigator.GetYCursor(), *m_navigator.GetTriggerCursor());
}

CString CTraceCursors::GetXYText()
{
    return difference(kLabelXY, *m_navigator.GetXCursor(), *m_navigator.GetYCursor());
}

// Unlike the time lookups, an index of -1 at any level gives nullptr here instead of standing for
// the first child. Hidden items are not excluded; a null item passes harmlessly through the
// lookups.
CUSBPacket* CTraceCursors::GetPacketAtPosition(const CTracePosition& pos)
{
    void* item = levelItem(pos, kBrowseLoad);
    switch (GetVisibleMask()) {
    case CTraceEngine::kMaskTransfer: {
        const CUSBSplit* split = splitOf(static_cast<CUSBTransfer*>(item), pos.GetSplitIndex());
        return packetOf(transactionOf(split, pos.GetTransactionIndex()), pos.GetPacketIndex());
    }
    case CTraceEngine::kMaskSplit:
        return packetOf(transactionOf(static_cast<CUSBSplit*>(item), pos.GetTransactionIndex()),
                        pos.GetPacketIndex());
    case CTraceEngine::kMaskTransaction:
        return packetOf(static_cast<CUSBTransaction*>(item), pos.GetPacketIndex());
    case CTraceEngine::kMaskPacket:
        return static_cast<CUSBPacket*>(item);
    default:
        return nullptr;
    }
}

namespace {

// The first packet of the item a position names: the negative indices
// below the mask's top level become 0, and those above it -1 (a position
// converted from another mask may still carry them), so that positions of
// one mask compare by the levels they name.
CTracePosition firstPacketOf(const CTracePosition& pos, DWORD mask)
{
    CTracePosition p = pos;
    // Under the transaction mask, for example, a leftover transfer 7 and split 2 both become -1,
    // while the transaction index stays.
    if (mask != CTraceEngine::kMaskTransfer)
        p.SetTransferIndex(-1);
    if (mask == CTraceEngine::kMaskTransaction || mask == CTraceEngine::kMaskPacket)
        p.SetSplitIndex(-1);
    if (mask == CTraceEngine::kMaskPacket)
        p.SetTransactionIndex(-1);
    // Under the transfer mask, transfer 7 with nothing below it becomes split 0, transaction 0,
    // packet 0. A packet index under the packet mask is left alone, as that is the top level
    // there.
    if (mask == CTraceEngine::kMaskTransfer && p.GetSplitIndex() < 0)
        p.SetSplitIndex(0);
    if ((mask == CTraceEngine::kMaskTransfer || mask == CTraceEngine::kMaskSplit) && p.GetTransactionIndex() < 0)
        p.SetTransactionIndex(0);
    if (mask != CTraceEngine::kMaskPacket && p.GetPacketIndex() < 0)
        p.SetPacketIndex(0);
    return p;
}

} // namespace

// Walks packet rows of the whole trace from the X cursor until one is shown. The cursor is written
// only after a row has been found, so a FALSE return leaves it as it was.
BOOL CTraceCursors::StepXCursor(BOOL forward)
{
    const DWORD mask = GetVisibleMask();
    const BOOL filtered = IsFilterActive();
    CTracePosition p = firstPacketOf(*m_navigator.GetXCursor(), mask);
    if (filtered) {
        // The stored cursor is labelled kMaskTransfer although it counts in the view; the label is
        // changed so that the conversion reads it as a view position.
        p.SetLevelMask(CTraceEngine::kMaskZuv);
        CTracePosition store;
        m_engine.ConvertPosition(store, p, CTraceEngine::kMaskTransfer);
        // The conversion can leave indices negative, so the start is brought to its first packet
        // again before it is compared with the walk's answers.
        p = firstPacketOf(store, mask);
    }
    CTracePosition q;
    for (;;) {
        if (forward)
            m_engine.NextPacketRow(q, p, mask);
        else
            m_engine.PreviousPacketRow(q, p, mask);
        q = firstPacketOf(q, mask);
        // The walk answers its start when nothing lies beyond it; an answer
        // on the wrong side has wrapped round the trace.
        if (forward ? !(p < q) : !(q < p))
            return FALSE;
        // Positions of the walk are whole-trace ones.
        if (!IsPositionHidden(q, kBrowseLoad, filtered ? FALSE : TRUE))
            break;
        // The hidden row becomes the new start. As each answer must lie strictly beyond the last,
        // the loop cannot return to a row it has visited.
        p = q;
    }
    // The row found counts in the whole trace, while the cursor must be a view position here,
    // labelled kMaskTransfer like the other stored cursors.
    if (filtered) {
        q.SetLevelMask(CTraceEngine::kMaskTransfer);
        CTracePosition view;
        m_engine.ConvertPosition(view, q, CTraceEngine::kMaskZuv);
        view.SetLevelMask(CTraceEngine::kMaskTransfer);
        q = view;
    }
    m_navigator.SetXCursor(q);
    return TRUE;
}

// The order matters: the trigger is placed first as a whole-trace position, then converted with
// any cursors already set, and only then copied to the null ones, which thus receive a position of
// the right view.
void CTraceCursors::PlaceOnOpen(int totalRows)
{
    if (m_navigator.GetTriggerCursor()->IsNull() && totalRows != 0) {
        CTracePosition first;
        first.SetPage(0);
        first.SetLevelMask(CTraceEngine::kMaskTransfer);
        first.SetTransferIndex(0);
        first.SetSplitIndex(0);
        first.SetTransactionIndex(0);
        first.SetPacketIndex(0);
        CTracePosition trigger;
        m_navigator.ConvertLevel(trigger, first, GetVisibleMask());
        m_navigator.SetTriggerCursor(trigger);
    }
    if (IsFilterActive())
        EnterFilteredView();
    if (m_navigator.GetXCursor()->IsNull())
        m_navigator.SetXCursor(*m_navigator.GetTriggerCursor());
    if (m_navigator.GetYCursor()->IsNull())
        m_navigator.SetYCursor(*m_navigator.GetTriggerCursor());
}

// Takes each cursor that is not null as a whole-trace position, so it must not run again before
// LeaveFilteredView has undone it. Null cursors stay null.
void CTraceCursors::EnterFilteredView()
{
    // These point at the navigator's own cursors, so assigning through them moves the cursors
    // directly.
    CTracePosition* cursors[] = {m_navigator.GetTriggerCursor(), m_navigator.GetXCursor(), m_navigator.GetYCursor()};
    for (CTracePosition* cursor : cursors) {
        if (cursor->IsNull())
            continue;
        CTracePosition view;
        m_engine.ConvertPosition(view, *cursor, CTraceEngine::kMaskZuv);
        view.SetLevelMask(CTraceEngine::kMaskTransfer);
        *cursor = view;
    }
}

void CTraceCursors::LeaveFilteredView()
{
    CTracePosition* cursors[] = {m_navigator.GetTriggerCursor(), m_navigator.GetXCursor(), m_navigator.GetYCursor()};
    for (CTracePosition* cursor : cursors) {
        if (cursor->IsNull())
            continue;
        // Works on a copy, because the mask has to say kMaskZuv during the conversion.
        CTracePosition view = *cursor;
        view.SetLevelMask(CTraceEngine::kMaskZuv);
        CTracePosition store;
        m_engine.ConvertPosition(store, view, CTraceEngine::kMaskTransfer);
        store.SetLevelMask(CTraceEngine::kMaskTransfer);
        *cursor = store;
    }
}
