/*
 * Keeps a list of transfers and walks the tree below them, from transfers through splits and
 * transactions to packets, to store, search, filter and check it. The list owns its transfers,
 * except in borrowed mode, where it deletes only those handed to it through AddMade. Two things
 * are derived from the tree and must be dropped when it changes: the time-ordered lists, which
 * hold bare pointers into it, and the flat facts, which follow the transfers by index. The Build
 * functions must run before the lookups and counts by time, which otherwise find empty lists.
 * Hidden marks live in the items themselves, and m_bUnmarked remembers that none are set, so that
 * clearing them is not repeated.
 */
#include "app/capture/TransferList.h"

#include "app/capture/SplitsFilterData.h"
#include "app/model/ItemRecycling.h"
#include "app/model/TracePosition.h"
#include "app/model/USBPacket.h"
#include "app/model/USBSplit.h"
#include "app/model/USBTransaction.h"
#include "app/model/USBTransfer.h"
#include "platform/Archive.h"
#include "platform/MessageBox.h"

#include <algorithm>
#include <cstring>

// Three cursors are made here and their number stays fixed, which GetCursor relies on when it
// clamps its index to 0..2.
CTransferList::CTransferList(BYTE speed) : m_nSpeed(speed), m_cursors(3)
{
}

// A borrowed list must not go through RemoveAll, which would delete each transfer in the list,
// including those that belong to someone else.
CTransferList::~CTransferList()
{
    if (m_bBorrowed)
        ReleaseBorrowed();
    else
        RemoveAll();
}

// An index out of range gives the nearest cursor instead of failing: -1 gives cursor 0 and 7 gives
// cursor 2.
CTracePosition& CTransferList::GetCursor(int i)
{
    return m_cursors[static_cast<size_t>(std::clamp(i, 0, 2))];
}

// Adds a transfer this list must delete itself although the list is borrowed. It goes into m_made
// for ReleaseBorrowed and into m_transfers for normal access, so both hold the same pointer.
void CTransferList::AddMade(CUSBTransfer* transfer)
{
    m_made.push_back(transfer);
    m_bUnmarked = false;
    m_transfers.Add(transfer);
}

void CTransferList::ReleaseBorrowed()
{
    // The time lists go first because they point at items of the transfers that are about to be
    // deleted.
    RemoveTimeLists();
    // Only the transfers made here are ours; their splits are the store's.
    for (CUSBTransfer* transfer : m_made) {
        // Detaching must come before the delete, so that the transfer's destructor finds no splits
        // that it would take down with it.
        transfer->DetachSplits();
        delete transfer;
    }
    m_made.clear();
    // Drops the pointers only. Borrowed transfers live on with their owner.
    m_transfers.RemoveAll();
    DropFacts();
}

// Stores or loads the list: a header whose shape depends on m_dwForm, then each transfer in order.
// When loading, m_dwForm must already hold the form the data was written in, since it decides how
// the header is read before any of it is known.
void CTransferList::Serialize(CArchive& ar)
{
    if (ar.IsStoring()) {
        if (m_dwForm == kFormFull) {
            for (const CTracePosition& cursor : m_cursors) {
                // The version is changed on a copy, so storing leaves the live cursor as it was.
                CTracePosition shortForm = cursor;
                shortForm.SetVersion(0);
                shortForm.Serialize(ar);
            }
            ar << m_dwForm << static_cast<DWORD>(GetCount()) << m_nSpeed << m_dwOption << m_nLevelMask;
        } else {
            ar << m_dwForm << static_cast<DWORD>(GetCount());
        }
    } else {
        DropFacts();
        DWORD count = 0;
        if (m_dwForm == kFormFull) {
            for (CTracePosition& cursor : m_cursors) {
                cursor.SetVersion(0);
                cursor.Serialize(ar);
                // Version 0 is set only for reading the cursor; afterwards it works at version 1
                // again.
                cursor.SetVersion(1);
            }
            ar >> m_dwForm >> count >> m_nSpeed >> m_dwOption >> m_nLevelMask;
            // The level mask stands behind the cursors in the header, so it can be handed to them
            // only now.
            for (CTracePosition& cursor : m_cursors)
                cursor.SetLevelMask(m_nLevelMask);
        } else {
            // The short form also starts with the form value. It is read to get past it and then
            // ignored, so m_dwForm keeps its value.
            DWORD kept = 0;
            ar >> kept >> count;
        }
        // A transfer's record takes more than a byte.
        ar.RequireRemaining(count, 1);
        // The count comes from the archive, so it is held against the bytes left before memory is
        // taken for it. Allocating also removes the transfers held so far, and the loop below then
        // fills the new ones.
        AllocateTransfers(static_cast<int>(count));
    }
    for (int i = 0; i < GetCount(); ++i)
        GetAt(i)->Serialize(ar);
}

int CTransferList::CheckLoops(BOOL report)
{
    int transfer = -1;
    int split = -1;
    int transaction = -1;
    int packet = -1;
    return CheckLoops(transfer, split, transaction, packet, report);
}

// Checks that loop starts and ends pair up without nesting, in tree order. Returns the balance: 0
// when they pair up, above 0 for a start that is nested or left open, below 0 for an end without a
// start. The four indexes receive the place of the offending packet and stay untouched when the
// balance is 0.
int CTransferList::CheckLoops(int& transfer, int& split, int& transaction, int& packet, BOOL report)
{
    int balance = 0;
    int at[4] = {-1, -1, -1, -1};
    int lastStart[4] = {-1, -1, -1, -1};
    bool stop = false;
    for (int t = 0; t < GetCount() && !stop; ++t) {
        const CUSBTransfer* x = GetAt(t);
        for (int s = 0; s < x->GetSplitCount() && !stop; ++s) {
            const CUSBSplit* sp = x->GetSplitAt(s);
            for (int r = 0; r < sp->GetTransactionCount() && !stop; ++r) {
                const CUSBTransaction* tr = sp->GetTransactionAt(r);
                for (int p = 0; p < tr->GetPacketCount() && !stop; ++p) {
                    const CUSBPacket* packet = tr->GetPacketAt(p);
                    if (packet->IsLoopStart()) {
                        ++balance;
                        lastStart[0] = t, lastStart[1] = s, lastStart[2] = r, lastStart[3] = p;
                    }
                    if (packet->IsLoopEnd()) {
                        --balance;
                        at[0] = t, at[1] = s, at[2] = r, at[3] = p;
                    }
                    // Tested after both marks of a packet, so one that starts and ends a loop by
                    // itself counts as balanced. Start, start stops at 2 and reports the second
                    // start; an end with no start stops at -1 and reports that end.
                    stop = balance >= 2 || balance < 0;
                }
            }
        }
    }
    // A single start that is never closed gets here with balance 1 after the whole walk, and
    // lastStart still names it.
    const int* where = balance > 0 ? lastStart : balance < 0 ? at : nullptr;
    if (where) {
        transfer = where[0];
        split = where[1];
        transaction = where[2];
        packet = where[3];
    }
    if (balance != 0 && report)
        AfxMessageBox(kTextLoopError, MB_OK | MB_ICONSTOP);
    return balance;
}

CUSBTransfer* CTransferList::GetAt(int i) const
{
    return i >= 0 && i < GetCount() ? m_transfers.GetAt(i) : nullptr;
}

void CTransferList::Add(CUSBTransfer* transfer)
{
    if (!transfer)
        return;
    // The new transfer may carry marks, so the next ApplyFilter that hides nothing has to clear
    // them again. The facts can stay: they cover the front of the list, and GetFacts withholds
    // them until AppendFacts has caught up.
    m_bUnmarked = false;
    m_transfers.Add(transfer);
}

void CTransferList::InsertAt(int i, CUSBTransfer* transfer)
{
    if (!transfer)
        return;
    // An index out of range is moved to the nearer end, unlike in InsertNew, which refuses it and
    // returns nullptr.
    if (i < 0)
        i = 0;
    if (i > GetCount())
        i = GetCount();
    // Facts are matched to transfers by index, and an insertion shifts the transfers behind it.
    DropFacts();
    m_bUnmarked = false;
    m_transfers.InsertAt(i, transfer);
}

CUSBTransfer* CTransferList::AddNew()
{
    auto* transfer = CItemRecycling::MakeTransfer();
    m_bUnmarked = false;
    m_transfers.Add(transfer);
    return transfer;
}

CUSBTransfer* CTransferList::InsertNew(int i)
{
    if (i < 0 || i > GetCount())
        return nullptr;
    auto* transfer = new CUSBTransfer;
    DropFacts();
    m_bUnmarked = false;
    m_transfers.InsertAt(i, transfer);
    return transfer;
}

void CTransferList::RemoveAt(int i)
{
    if (i < 0 || i >= GetCount())
        return;
    // The time lists may point into the transfer being deleted, so they are dropped as a whole and
    // must be built again before the next lookup by time.
    RemoveTimeLists();
    DropFacts();
    delete m_transfers.GetAt(i);
    m_transfers.RemoveAt(i);
}

void CTransferList::RemoveAll()
{
    RemoveTimeLists();
    DropFacts();
    if (CItemRecycling::IsOn()) {
        // A walk's worker: the transfers and the list's room are kept.
        for (int i = 0; i < GetCount(); ++i) {
            CUSBTransfer* transfer = m_transfers.GetAt(i);
            // The transfer is emptied before it is released, so no old splits go with it.
            transfer->RemoveAllSplits();
            CItemRecycling::Release(transfer);
        }
        m_transfers.SetSize(0);
        return;
    }
    for (int i = 0; i < GetCount(); ++i)
        delete m_transfers.GetAt(i);
    m_transfers.RemoveAll();
}

// Replaces the content with n fresh transfers; 0 or less just leaves the list empty.
void CTransferList::AllocateTransfers(int n)
{
    RemoveAll();
    if (n <= 0)
        return;
    m_bUnmarked = false;
    m_transfers.SetSize(n);
    for (int i = 0; i < n; ++i)
        m_transfers.SetAt(i, CItemRecycling::MakeTransfer());
}

// Makes a deep copy of the transfers through Assign. Cursors, speed, option and level mask of this
// list stay as they are.
void CTransferList::Copy(const CTransferList& other)
{
    // Copying onto itself would empty the source in AllocateTransfers before anything was read
    // from it.
    if (&other == this)
        return;
    AllocateTransfers(other.GetCount());
    for (int i = 0; i < other.GetCount(); ++i)
        m_transfers.GetAt(i)->Assign(*other.GetAt(i));
}

// --- flat facts of the items -------------------------------------------------------------

void CTransferList::AppendFacts(int end)
{
    // Continues where the last call stopped, so it can be called as the list grows. With 10
    // transfers and facts for 6, an end of 8 adds transfers 6 and 7; a negative end, or one past
    // the list, means all of it.
    if (end < 0 || end > GetCount())
        end = GetCount();
    if (m_facts.GetTransferCount() == 0)
        m_bFactsTaken = true;
    for (int i = static_cast<int>(m_facts.GetTransferCount()); i < end && m_bFactsTaken; ++i) {
        // A missing transfer leaves the facts short for good (until dropped).
        if (const CUSBTransfer* transfer = GetAt(i))
            m_facts.Append(*transfer);
        else
            m_bFactsTaken = false;
    }
}

// Gives the facts only when they cover the whole list. With facts for 8 of 10 transfers it returns
// nullptr, and callers must be ready to read the items themselves.
const CPageFacts* CTransferList::GetFacts() const
{
    return m_bFactsTaken && m_facts.IsComplete() && m_facts.GetTransferCount() == static_cast<size_t>(GetCount())
               ? &m_facts
               : nullptr;
}

void CTransferList::DropFacts()
{
    m_facts.Clear();
    m_bFactsTaken = false;
}

// --- time-ordered lists ---------------------------------------------------------------

namespace {

// Visits the splits, transactions or packets of transfers from..to in tree
// order.
template <typename Visit>
void forEachSplit(const CTransferList& list, int from, int to, Visit visit)
{
    // Both ends are included and GetAt is not checked for null, so callers must pass a range
    // inside the list. On an empty list the range 0 to -1 visits nothing.
    for (int t = from; t <= to; ++t) {
        const CUSBTransfer* transfer = list.GetAt(t);
        for (int s = 0; s < transfer->GetSplitCount(); ++s)
            visit(transfer->GetSplitAt(s));
    }
}

template <typename Visit>
void forEachTransaction(const CTransferList& list, int from, int to, Visit visit)
{
    forEachSplit(list, from, to, [&](const CUSBSplit* split) {
        for (int x = 0; x < split->GetTransactionCount(); ++x)
            visit(split->GetTransactionAt(x));
    });
}

template <typename Visit>
void forEachPacket(const CTransferList& list, int from, int to, Visit visit)
{
    forEachTransaction(list, from, to, [&](const CUSBTransaction* transaction) {
        for (int p = 0; p < transaction->GetPacketCount(); ++p)
            visit(transaction->GetPacketAt(p));
    });
}

// Puts items in time order; an item goes after the last one whose time is
// strictly smaller, so equal times end in the reverse of visiting order.
template <typename T>
void sortByTime(std::vector<std::pair<double, T*>>& timed, std::vector<T*>& out)
{
    std::vector<size_t> order(timed.size());
    for (size_t i = 0; i < order.size(); ++i)
        order[i] = i;
    // The index breaks ties, which makes the result definite although std::sort is not stable.
    // Times 1.0, 2.0, 2.0 at places 0, 1, 2 come out in the order 0, 2, 1.
    std::sort(order.begin(), order.end(), [&](size_t a, size_t b) {
        if (timed[a].first != timed[b].first)
            return timed[a].first < timed[b].first;
        return a > b;
    });
    out.reserve(order.size());
    for (size_t i : order)
        out.push_back(timed[i].second);
}

} // namespace

void CTransferList::RemoveTimeLists()
{
    // Swapping with an empty vector gives the memory back, which clear() would not do. The items
    // belong to the tree and are not deleted.
    std::vector<CUSBSplit*>().swap(m_splitsByTime);
    std::vector<CUSBTransaction*>().swap(m_transactionsByTime);
    std::vector<CUSBPacket*>().swap(m_packetsByTime);
}

// Makes a range usable as inclusive transfer indexes: with 5 transfers, 7 and 2 become 2 and 4.
// FALSE for a negative end or an empty list. The upper clamp is what lets the full-range builders
// pass GetCount() as the last index.
BOOL CTransferList::clampRange(int& from, int& to) const
{
    if (from < 0 || to < 0 || GetCount() == 0)
        return FALSE;
    if (from > to)
        std::swap(from, to);
    from = std::min(from, GetCount() - 1);
    to = std::min(to, GetCount() - 1);
    return TRUE;
}

void CTransferList::BuildSplitList()
{
    BuildSplitList(0, GetCount());
}

void CTransferList::BuildTransactionList()
{
    BuildTransactionList(0, GetCount());
}

void CTransferList::BuildPacketList()
{
    BuildPacketList(0, GetCount());
}

void CTransferList::BuildSplitList(int from, int to)
{
    // A list already built is kept even when another range is asked for; RemoveTimeLists must be
    // called first to get a new one.
    if (!m_splitsByTime.empty() || !clampRange(from, to))
        return;
    std::vector<std::pair<double, CUSBSplit*>> timed;
    forEachSplit(*this, from, to, [&](CUSBSplit* split) {
        const CUSBTransaction* first = split->GetTransactionAt(0);
        // A split without transactions has no start time and gets -1.0, which puts it ahead of
        // those that start at 0 or later.
        timed.emplace_back(first ? first->GetStartTime() : -1.0, split);
    });
    sortByTime(timed, m_splitsByTime);
}

void CTransferList::BuildTransactionList(int from, int to)
{
    if (!m_transactionsByTime.empty() || !clampRange(from, to))
        return;
    std::vector<std::pair<double, CUSBTransaction*>> timed;
    forEachTransaction(*this, from, to, [&](CUSBTransaction* transaction) {
        timed.emplace_back(transaction->GetStartTime(), transaction);
    });
    sortByTime(timed, m_transactionsByTime);
}

void CTransferList::BuildPacketList(int from, int to)
{
    if (!m_packetsByTime.empty() || !clampRange(from, to))
        return;
    std::vector<std::pair<double, CUSBPacket*>> timed;
    forEachPacket(*this, from, to, [&](CUSBPacket* packet) { timed.emplace_back(packet->GetTime(), packet); });
    sortByTime(timed, m_packetsByTime);
}

// Gives the packet's place in the time list, or -1 when it is not there or the list was not built.
// A binary search finds the first packet of that time, then pointers are compared, since different
// packets can share a time.
int CTransferList::FindPacketByTime(const CUSBPacket* packet) const
{
    if (!packet)
        return -1;
    // The list is sorted by time; packets of one time stand together.
    const double time = packet->GetTime();
    auto at = std::lower_bound(m_packetsByTime.begin(), m_packetsByTime.end(), time,
                               [](const CUSBPacket* p, double t) { return p->GetTime() < t; });
    for (; at != m_packetsByTime.end() && (*at)->GetTime() == time; ++at) {
        if (*at == packet)
            return static_cast<int>(at - m_packetsByTime.begin());
    }
    return -1;
}

CUSBSplit* CTransferList::GetSplitByTime(int i) const
{
    return i >= 0 && i < GetSplitCount() ? m_splitsByTime[static_cast<size_t>(i)] : nullptr;
}

CUSBTransaction* CTransferList::GetTransactionByTime(int i) const
{
    return i >= 0 && i < GetTransactionCount() ? m_transactionsByTime[static_cast<size_t>(i)] : nullptr;
}

CUSBPacket* CTransferList::GetPacketByTime(int i) const
{
    return i >= 0 && i < GetPacketLevelCount() ? m_packetsByTime[static_cast<size_t>(i)] : nullptr;
}

namespace {

template <typename T>
int countVisible(const std::vector<T*>& list, int from)
{
    int count = 0;
    for (size_t i = static_cast<size_t>(std::max(from, 0)); i < list.size(); ++i)
        count += list[i]->IsHidden() ? 0 : 1;
    return count;
}

} // namespace

int CTransferList::CountVisibleTransfers(int from) const
{
    int count = 0;
    for (int i = std::max(from, 0); i < GetCount(); ++i)
        count += GetAt(i)->IsHidden() ? 0 : 1;
    return count;
}

int CTransferList::CountVisibleSplits(int from) const
{
    return countVisible(m_splitsByTime, from);
}

int CTransferList::CountVisibleTransactions(int from) const
{
    return countVisible(m_transactionsByTime, from);
}

int CTransferList::CountVisiblePackets(int from) const
{
    return countVisible(m_packetsByTime, from);
}

// Counts display rows from a place in the time list: none for a hidden packet, two for an expanded
// one, one otherwise. One hidden, one expanded and one plain packet give 3 rows, or 4 with
// bAllExpanded.
int CTransferList::CountPacketRows(int from, BOOL bAllExpanded) const
{
    int rows = 0;
    for (size_t i = static_cast<size_t>(std::max(from, 0)); i < m_packetsByTime.size(); ++i) {
        const CUSBPacket* packet = m_packetsByTime[i];
        if (packet->IsHidden())
            continue;
        rows += (bAllExpanded || packet->IsRowExpanded()) ? 2 : 1;
    }
    return rows;
}

// --- expand states ----------------------------------------------------------------------

int CTransferList::SetTransferExpandFlags(BYTE flags)
{
    for (int t = 0; t < GetCount(); ++t)
        GetAt(t)->ResetExpandState(flags);
    return GetCount();
}

int CTransferList::SetTransferDataExpandFlags(BYTE flags)
{
    for (int t = 0; t < GetCount(); ++t)
        GetAt(t)->ResetDecodingState(flags);
    return GetCount();
}

int CTransferList::SetSplitExpandFlags(BYTE flags)
{
    // The last index is inclusive here, hence the -1. The return value counts transfers, not the
    // splits that were reset.
    forEachSplit(*this, 0, GetCount() - 1, [flags](CUSBSplit* split) { split->ResetExpandState(flags); });
    return GetCount();
}

int CTransferList::SetTransactionExpandFlags(BYTE flags)
{
    forEachTransaction(*this, 0, GetCount() - 1,
                       [flags](CUSBTransaction* transaction) { transaction->ResetExpandState(flags); });
    return GetCount();
}

int CTransferList::SetPacketExpandFlags(BYTE flags)
{
    forEachPacket(*this, 0, GetCount() - 1, [flags](CUSBPacket* packet) { packet->SetViewDefaults(flags); });
    return GetCount();
}

int CTransferList::ResetRowHeights(BYTE flags)
{
    for (int t = 0; t < GetCount(); ++t)
        GetAt(t)->ResetRowHeight(flags);
    return GetCount();
}

// --- view filter ------------------------------------------------------------------------

namespace {

// Packet fields of the device address and endpoint.
constexpr int kFieldAddress = 4;
constexpr int kFieldEndpoint = 5;
// The USB packet identifier of a NAK handshake, 1010 in binary.
constexpr int kNakPid = 10;
constexpr int kTypeLoneItem = 20;
constexpr int kSplitTypePlain = 9;
constexpr int kTransferTypeOther = 4;

BOOL endpointHidden(const CSplitsFilterData& f, int address, int endpoint)
{
    // A negative value means there is no address or endpoint to test, and such an item is not
    // hidden by this rule.
    if (address < 0 || endpoint < 0)
        return FALSE;
    return f.IsEndpointFiltered(static_cast<BYTE>(address), static_cast<BYTE>(endpoint)) ? TRUE : FALSE;
}

void hidePacket(CUSBPacket* packet)
{
    packet->SetHidden(TRUE);
}

// Hides the whole branch, since packets are also counted through the time list, where only their
// own mark is looked at.
void hideTransaction(CUSBTransaction* t)
{
    t->SetHidden(TRUE);
    for (int p = 0; p < t->GetPacketCount(); ++p)
        hidePacket(t->GetPacketAt(p));
}

void hideSplit(CUSBSplit* s)
{
    s->SetHidden(TRUE);
    for (int t = 0; t < s->GetTransactionCount(); ++t)
        hideTransaction(s->GetTransactionAt(t));
}

bool markPacket(const CSplitsFilterData& f, CUSBPacket* packet)
{
    bool hidden = false;
    if (packet->IsPacket()) {
        const int speed = packet->GetSpeed();
        // Only speeds 0 to 2 are put to the speed filter; any other value leaves the decision to
        // the PID.
        hidden = f.IsPacketFiltered(packet->GetPid()) ||
                 (speed >= 0 && speed <= 2 && f.IsSpeedFiltered(static_cast<BYTE>(speed)));
    } else {
        hidden = f.IsBusEventFiltered(packet->GetEventCode()) != 0;
    }
    packet->SetHidden(hidden ? TRUE : FALSE);
    return hidden;
}

// Marks a transaction and returns whether it is hidden. Its address and endpoint, its type or a
// NAK handshake can hide it with all its packets; otherwise it is hidden exactly when each packet
// is, so one without packets is hidden too.
bool markTransaction(const CSplitsFilterData& f, CUSBTransaction* t)
{
    const int type = t->GetType();
    if ((type != kTypeLoneItem &&
         endpointHidden(f, t->GetFieldValue(kFieldAddress), t->GetFieldValue(kFieldEndpoint))) ||
        f.IsTransactionTypeFiltered(static_cast<UINT>(type)) ||
        (t->GetHandshakePid() == kNakPid && f.GetHideNAKedTransactions())) {
        hideTransaction(t);
        return true;
    }
    bool all = true;
    // markPacket stands left of the && so that it runs for each packet. The other way round,
    // packets after the first visible one would keep their old marks.
    for (int p = 0; p < t->GetPacketCount(); ++p)
        all = markPacket(f, t->GetPacketAt(p)) && all;
    t->SetHidden(all ? TRUE : FALSE);
    return all;
}

bool markSplit(const CSplitsFilterData& f, CUSBSplit* s)
{
    if (s->GetType() != kSplitTypePlain &&
        endpointHidden(f, s->GetFieldValue(kFieldAddress), s->GetFieldValue(kFieldEndpoint))) {
        hideSplit(s);
        return true;
    }
    bool all = true;
    for (int t = 0; t < s->GetTransactionCount(); ++t)
        all = markTransaction(f, s->GetTransactionAt(t)) && all;
    s->SetHidden(all ? TRUE : FALSE);
    return all;
}

void markTransfer(const CSplitsFilterData& f, CUSBTransfer* transfer)
{
    // Null for a transfer without splits, which then skips the endpoint test and ends up hidden,
    // because nothing in it is visible.
    const CUSBSplit* first = transfer->GetSplitAt(0);
    if (f.IsPortFiltered(transfer->GetPort()) ||
        (transfer->GetType() != kTransferTypeOther && first &&
         endpointHidden(f, first->GetFieldValue(kFieldAddress), first->GetFieldValue(kFieldEndpoint)))) {
        transfer->SetHidden(TRUE);
        for (int s = 0; s < transfer->GetSplitCount(); ++s)
            hideSplit(transfer->GetSplitAt(s));
        return;
    }
    bool all = true;
    for (int s = 0; s < transfer->GetSplitCount(); ++s)
        all = markSplit(f, transfer->GetSplitAt(s)) && all;
    transfer->SetHidden(all ? TRUE : FALSE);
}

} // namespace

// Marks the items for the filter or, when it hides nothing, clears the marks left from before. The
// clearing walk runs once and is then skipped until an item is added or a filter hides something
// again.
void CTransferList::ApplyFilter(const CSplitsFilterData* filter, const CTraceInventory* inventory, BOOL filteringOn)
{
    const bool hides = FilterHides(filter, inventory, filteringOn);
    markFiltered(filter, hides);
    if (hides || m_bUnmarked)
        return;
    for (int t = 0; t < GetCount(); ++t)
        GetAt(t)->ClearMarks();
    m_bUnmarked = true;
}

// Decides once for a whole pass whether marking is needed at all; the result can be handed to
// ApplyFilterToNewItems. False without a filter or with filtering off, so markFiltered can use the
// filter without a null test.
bool CTransferList::FilterHides(const CSplitsFilterData* filter, const CTraceInventory* inventory, BOOL filteringOn)
{
    return filter && filteringOn && filter->HidesAnythingPresent(FALSE, inventory);
}

void CTransferList::ApplyFilterToNewItems(const CSplitsFilterData* filter, bool hides)
{
    markFiltered(filter, hides);
}

void CTransferList::markFiltered(const CSplitsFilterData* filter, bool hides)
{
    // The filter is remembered by pointer even when it hides nothing.
    m_pFilter = filter;
    if (!hides)
        return;
    m_bUnmarked = false;
    for (int t = 0; t < GetCount(); ++t)
        markTransfer(*filter, GetAt(t));
}

int CTransferList::UpdateDataToggles(int index, int mode)
{
    return ProcessDataToggles(nullptr, TRUE, mode, index);
}

BOOL CTransferList::CheckDataToggles(CTracePosition* position, int from)
{
    // Without the scope flag and without a transfer index there is nothing to check, and that
    // counts as passed. ProcessDataToggles would return 0 for an index of -1, which would read as
    // an error.
    if (!m_bToggleScope && from < 0)
        return TRUE;
    return ProcessDataToggles(position, FALSE, 0, from) ? TRUE : FALSE;
}

// Finds the first item in tree order with a given number. The kind picks the level: 4 transfer, 3
// split, 2 transaction, 1 packet, 0 an item that is not a packet. Indexes below the level found
// are -1, and a number not found gives the position as it was reset.
CTracePosition CTransferList::FindItemByNumber(int kind, int number) const
{
    CTracePosition position;
    position.Reset();
    position.SetLevelMask(15);
    auto found = [&](int t, int s, int x, int p) {
        position.SetTransferIndex(t);
        position.SetSplitIndex(s);
        position.SetTransactionIndex(x);
        position.SetPacketIndex(p);
        return position;
    };
    if (number < 0)
        return position;
    for (int t = 0; t < GetCount(); ++t) {
        const CUSBTransfer* transfer = GetAt(t);
        if (kind == 4 && transfer->GetNumber() == number)
            return found(t, -1, -1, -1);
        for (int s = 0; s < transfer->GetSplitCount(); ++s) {
            const CUSBSplit* split = transfer->GetSplitAt(s);
            if (kind == 3 && split->GetCaptionNumber() == number)
                return found(t, s, -1, -1);
            for (int x = 0; x < split->GetTransactionCount(); ++x) {
                const CUSBTransaction* transaction = split->GetTransactionAt(x);
                if (kind == 2 && transaction->GetCaptionNumber() == number)
                    return found(t, s, x, -1);
                if (kind != 0 && kind != 1)
                    continue;
                for (int p = 0; p < transaction->GetPacketCount(); ++p) {
                    const CUSBPacket* packet = transaction->GetPacketAt(p);
                    const bool isPacket = packet->IsPacket() != FALSE;
                    // True for a packet when kind is 1 and for a non-packet when kind is 0, so the
                    // two are searched apart even where their numbers are equal.
                    if ((kind == 1) == isPacket && packet->GetNameNumber() == number)
                        return found(t, s, x, p);
                }
            }
        }
    }
    return position;
}

namespace {

constexpr int kAddresses = 128;
constexpr int kEndpoints = 16;

enum Direction
{
    Untouched,
    ResyncOnly,
    DataIn,
    DataOut,
    Setup
};

// Which table a split's data uses.
Direction splitDirection(const CUSBSplit* split)
{
    switch (split->GetType()) {
    case CUSBSplit::TypeBulkIn:
    case CUSBSplit::TypeIntIn:
        return DataIn;
    case CUSBSplit::TypeBulkOut:
    case CUSBSplit::TypeIntOut:
        return DataOut;
    case CUSBSplit::TypeSetup:
        return Setup;
    case CUSBSplit::TypeIsoIn:
    case CUSBSplit::TypeIsoOut:
        return ResyncOnly;
    case CUSBSplit::TypePlain:
        break;
    default:
        return Untouched;
    }
    // A plain split does not tell the direction itself, so the type of its first transaction
    // decides.
    const CUSBTransaction* transaction = split->GetTransactionAt(0);
    if (!transaction)
        return Untouched;
    switch (transaction->GetType()) {
    case 0:
    case 6:
    case 10:
    case 21:
    case 24:
        return DataIn;
    case 1:
    case 7:
    case 11:
    case 22:
    case 26:
        return DataOut;
    case 4:
    case 12:
    case 23:
        return Setup;
    case 2:
    case 3:
    case 5:
    case 8:
    case 9:
    case 13:
    case 14:
    case 15:
    case 16:
    case 17:
    case 18:
    case 19:
    case 20:
    case 25:
    case 27:
        return ResyncOnly;
    default:
        return Untouched;
    }
}

// Gives a data packet the PID of the expected toggle; a packet with payload
// gets an open CRC16, which the program builder computes again.
void setToggle(CUSBPacket* packet, int toggle)
{
    const int pid = toggle ? CUSBPacket::PidData1 : CUSBPacket::PidData0;
    packet->SetFieldText(CUSBPacket::FieldPid, FormatString("%d", pid), 0);
    // The check field is the complement of the four PID bits: DATA0 is 3 and gets 12, DATA1 is 11
    // and gets 4.
    packet->SetFieldText(CUSBPacket::FieldCheck, FormatString("%d", 15 - pid), 0);
    if (packet->GetPayloadByteCount() > 0)
        packet->SetFieldText(CUSBPacket::FieldCRC16, "XXXX", 3);
}

} // namespace

// Walks the splits in order and compares each data PID with the toggle expected for its address,
// endpoint and direction. When checking, the first mismatch ends the walk with 0 and its place in
// position. When fixing, mismatches in scope are rewritten, and 0 then means that something was
// changed; 1 means nothing was. Modes 0 and 1 start at DATA0 or DATA1, and mode 2 takes the start
// from the data found.
int CTransferList::ProcessDataToggles(CTracePosition* position, BOOL fix, int mode, int index)
{
    if (!m_bToggleScope && index == -1)
        return 0;
    if (mode < 0 || mode > 2)
        return 0;
    // The facts were taken from packets whose PID may be rewritten below.
    if (fix)
        DropFacts();
    // Transfers out of scope are still walked, because their data moves the expected toggle on;
    // they are just not rewritten.
    auto inScope = [&](int transfer) { return m_bToggleScope || transfer == index; };
    auto report = [&](int transfer, int split, int transaction, int packet) {
        if (position) {
            position->SetTransferIndex(transfer);
            position->SetSplitIndex(split);
            position->SetTransactionIndex(transaction);
            position->SetPacketIndex(packet);
        }
        return 0;
    };

    // 0: DATA0 expected next, 1: DATA1.
    static_assert(kAddresses * kEndpoints == 2048);
    BYTE outTable[kAddresses][kEndpoints];
    BYTE inTable[kAddresses][kEndpoints];
    BYTE seen[kAddresses][kEndpoints];
    std::memset(outTable, mode == 1 ? 1 : 0, sizeof(outTable));
    std::memset(inTable, mode == 1 ? 1 : 0, sizeof(inTable));
    std::memset(seen, 0, sizeof(seen));
    bool resyncIn = mode == 2;
    bool resyncOut = mode == 2;
    bool changed = false;

    for (int t = 0; t < GetCount(); ++t) {
        const CUSBTransfer* transfer = GetAt(t);
        // Every split is walked, however many the transfer holds.
        for (int s = 0; s < transfer->GetSplitCount(); ++s) {
            const CUSBSplit* split = transfer->GetSplitAt(s);
            const int address = split->GetFieldValue(CUSBPacket::FieldAddress);
            const int endpoint = split->GetFieldValue(CUSBPacket::FieldEndpoint);
            // The tables hold addresses 0 to 127 and endpoints 0 to 15 only.
            if (address < 0 || address >= kAddresses || endpoint < 0 || endpoint >= kEndpoints)
                continue;
            if (mode == 2 && !seen[address][endpoint]) {
                seen[address][endpoint] = 1;
                resyncIn = resyncOut = true;
            }
            int transactionIndex = -1;
            int packetIndex = -1;
            const int pid = split->FindDataPid(&transactionIndex, &packetIndex) & 0xFF;
            const CUSBTransaction* transaction = split->GetTransactionAt(transactionIndex);
            // Stays null when the split has no data PID or no such transaction; the comparisons
            // below are then passed over.
            CUSBPacket* packet = pid && transaction ? transaction->GetPacketAt(packetIndex) : nullptr;

            const Direction direction = splitDirection(split);
            if (direction == ResyncOnly) {
                resyncIn = resyncOut = false;
                continue;
            }
            if (direction == Setup) {
                if (packet && pid != CUSBPacket::PidData0) {
                    if (!fix)
                        return report(t, s, transactionIndex, packetIndex);
                    if (inScope(t)) {
                        setToggle(packet, 0);
                        changed = true;
                    }
                }
                // After a SETUP, whose own data is DATA0, both directions of the endpoint go on
                // with DATA1, whatever was expected before.
                outTable[address][endpoint] = inTable[address][endpoint] = 1;
                resyncIn = resyncOut = false;
                continue;
            }
            if (direction != DataIn && direction != DataOut)
                continue;

            BYTE& expected = direction == DataIn ? inTable[address][endpoint] : outTable[address][endpoint];
            bool& resync = direction == DataIn ? resyncIn : resyncOut;
            // Any other data PID ends the walk even when fixing, and packets rewritten earlier
            // keep their new PID.
            if (packet && pid != CUSBPacket::PidData0 && pid != CUSBPacket::PidData1)
                return report(t, s, transactionIndex, packetIndex);
            if (resync) {
                // The PID found is taken as right and sets what follows: after DATA1 comes DATA0,
                // after anything else DATA1.
                if (packet)
                    expected = pid == CUSBPacket::PidData1 ? 0 : 1;
                resync = false;
                continue;
            }
            const int found = pid == CUSBPacket::PidData1 ? 1 : 0;
            if (packet && found != expected) {
                if (!fix)
                    return report(t, s, transactionIndex, packetIndex);
                // The toggle follows the expected sequence, not the one found, so one repeat
                // shifts what comes after it. From mode 0, DATA0, DATA0, DATA1 is rewritten to
                // DATA0, DATA1, DATA0.
                if (inScope(t)) {
                    setToggle(packet, expected);
                    changed = true;
                }
            }
            expected ^= 1;
        }
    }
    return changed ? 0 : 1;
}
