/*
 * Builds a new exerciser program from a recorded trace in a separate list, which then takes the
 * place of the old program. Import loads the pages in order and hands them to one CWalk, which
 * tests an item, completes it inside the loaded page and adds a copy to the separate list. Runs of
 * SOFs, keep-alives and resets go another way: the builder adds fresh items to that same list, so
 * it must point there during the whole walk. Findings gather in one SResult across the pages.
 * Commit belongs after Import, because the builder stays on the separate list until then.
 */
#include "app/exerciser/ExrProgramImport.h"

#include "app/capture/TransferList.h"
#include "app/exerciser/ExrProgramBuilder.h"
#include "app/model/USBPacket.h"
#include "app/model/USBSplit.h"
#include "app/model/USBTransaction.h"
#include "app/model/USBTransfer.h"

#include <algorithm>
#include <memory>

namespace exrimport {

namespace {

using B = CExrProgramBuilder;
using P = CUSBPacket;

// Transaction types of recorded runs.
constexpr int kSuspendRun = 28;
// The run types get their items from the builder, while kSingle marks a transaction that wraps one
// packet or one bus event.
constexpr int kSofRun = 29;
constexpr int kKeepAliveRun = 30;
constexpr int kResetRun = 31;
constexpr int kSingle = CUSBTransaction::TypeSingle;

constexpr int kEventReset = 6;

// PidPre counts as a handshake because USB gives the ERR handshake the same PID value as the PRE
// token.
bool isHandshakeAfterIn(int pid)
{
    return pid == P::PidNak || pid == P::PidStall || pid == P::PidAck || pid == P::PidPre || pid == P::PidNyet;
}


// Gives -1 for a null pointer and for a bus event, so callers can compare the result with a PID
// without checking first.
int pidOf(const CUSBPacket* p)
{
    return p && p->IsPacket() ? p->GetPid() : -1;
}

// A new packet of the completion: its side, speed and, for data, a CRC16
// of 0.
void shape(CUSBPacket& p, bool host, int speed)
{
    p.SetSpeed(speed);
    p.SetHostPacket(host ? TRUE : FALSE);
    // Tokens and handshakes carry no CRC16, so the field is set for data PIDs alone.
    if (CUSBPacket::IsDataPid(p.GetPid()))
        p.SetFieldValue(P::FieldCRC16, 0);
}

// Writing at the index equal to the packet count makes the transaction one packet longer.
void append(CUSBTransaction& t, int pid, bool host, int speed)
{
    CUSBPacket p(pid, TRUE);
    shape(p, host, speed);
    t.SetPacketAt(t.GetPacketCount(), &p);
}

// Packets from index at onward move up by one, so callers must fetch a later packet by its new
// index afterwards.
void insert(CUSBTransaction& t, int at, int pid, bool host, int speed)
{
    CUSBPacket p(pid, TRUE);
    shape(p, host, speed);
    t.InsertPacketCopyAt(at, &p);
}

// The single record of a transfer that wraps one packet or bus event.
const CUSBPacket* singleRecord(const CUSBTransfer* transfer)
{
    // Looks at the first packet of the first transaction of the first split and returns null as
    // soon as one level is absent or of another kind. It serves both the recorded pages and the
    // list being built, hence the const result that resetRun casts away for its own list.
    const CUSBSplit* s = transfer ? transfer->GetSplitAt(0) : nullptr;
    if (!s || s->GetType() != CUSBSplit::TypePlain)
        return nullptr;
    const CUSBTransaction* t = s->GetTransactionAt(0);
    if (!t || t->GetType() != kSingle)
        return nullptr;
    return t->GetPacketAt(0);
}

bool isHighSpeedReset(const CUSBPacket* p)
{
    return p && !p->IsPacket() && p->GetEventCode() == kEventReset && p->GetSpeed() == P::SpeedHigh;
}

// The first transaction of a plain split, or null.
const CUSBTransaction* plainFirst(const CUSBSplit* split)
{
    return split && split->GetType() == CUSBSplit::TypePlain ? split->GetTransactionAt(0) : nullptr;
}

// One import: the facts, the builder over the new program and the marks.
class CWalk
{
public:
    CWalk(const SProgramFacts& program, CExrProgramBuilder& builder, CTransferList& aside)
        : m_p(program), m_builder(builder), m_aside(aside)
    {
    }

    void Page(int p, CTransferList& page)
    {
        m_page = &page;
        m_pageIndex = p;
        // Either emulation flag selects the split walk, although CanImportSplit applies its
        // stricter rules for emulationProgram alone.
        if (m_p.emulationProgram || m_p.emulationEditor)
            splitWalk();
        else
            transferWalk();
    }

    SResult& Result() { return m_result; }

private:
    enum EOutcome
    {
        Append,
        Consumed
    };

    // --- the transfer-level walk ------------------------------------------------------

    void transferWalk()
    {
        const int n = std::min(m_page->GetCount(), m_p.limits.perPage);
        for (int i = 0; i < n; ++i) {
            // The recorded transfer is changed on the way: its selection is cleared here and
            // takeSplit completes its splits in place before they are copied. The loaded page
            // therefore no longer holds the plain recording after the walk.
            CUSBTransfer* recorded = m_page->GetAt(i);
            if (!recorded)
                continue;
            recorded->SetSelected(FALSE);
            int reason = 0;
            // Tests the first split for the whole transfer. The later splits are checked one by
            // one in takeSplit, for speed and form. Reason 2 is reported to the user, reason 0
            // drops the transfer silently.
            if (!CanImportSplit(recorded->GetSplitAt(0), m_p, reason)) {
                if (reason == 2)
                    m_result.refused = true;
                continue;
            }
            auto made = std::make_unique<CUSBTransfer>();
            made->SetType(recorded->GetType(), FALSE);
            int skip = 0;
            for (int s = 0; s < recorded->GetSplitCount(); ++s) {
                CUSBSplit* split = recorded->GetSplitAt(s);
                if (takeSplit(split, i, false, skip))
                    appendCopy(*made, *split);
            }
            // The transfer stays empty when its splits were turned down or were runs the builder
            // has already added, and an empty one must not enter the program.
            if (made->GetSplitCount() > 0) {
                seen(recorded->GetSpeed());
                // The type is switched to its split form when the first split that was kept is not
                // plain, which can be a later one than the first recorded.
                const CUSBSplit* first = made->GetSplitAt(0);
                if (first->GetType() != CUSBSplit::TypePlain)
                    made->SetType(splitFormOf(made->GetType()), FALSE);
                made->ClearMarks();
                made->SetExpanded(TRUE, TRUE);
                refreshKeepingDurations(*made);
                m_aside.Add(made.release());
            }
            // A reset run may have used up following items of the page. Skipping them here keeps
            // them from being imported a second time.
            i += skip;
        }
    }

    // The builder gives bus events their default lengths; an imported one
    // keeps the length it was recorded with (or merged to).
    void refreshKeepingDurations(CUSBTransfer& transfer)
    {
        // The packet pointers are collected before the refresh and used after it, so this depends
        // on RefreshTransfer keeping the event objects in place. Packets are left out, since their
        // durations are meant to come from the refresh.
        std::vector<std::pair<CUSBPacket*, double>> events;
        for (int s = 0; s < transfer.GetSplitCount(); ++s) {
            const CUSBSplit* split = transfer.GetSplitAt(s);
            for (int x = 0; x < split->GetTransactionCount(); ++x)
                for (CUSBPacket* p : split->GetTransactionAt(x)->GetPackets())
                    if (!p->IsPacket())
                        events.emplace_back(p, p->GetDuration());
        }
        m_builder.RefreshTransfer(&transfer);
        for (const auto& [event, duration] : events)
            event->SetDuration(duration);
    }

    // Type 0 becomes 11, and 5 to 10 move up by 7, so 5 gives 12 and 10 gives 17. Other types,
    // among them those already in split form, come back unchanged.
    static int splitFormOf(int type)
    {
        switch (type) {
        case 0: return 11;
        case 5: return 12;
        case 6: return 13;
        case 7: return 14;
        case 8: return 15;
        case 9: return 16;
        case 10: return 17;
        default: return type;
        }
    }

    // --- the split-level walk ---------------------------------------------------------

    void splitWalk()
    {
        // The list of splits in time order must be built before GetSplitCount and GetSplitByTime
        // are used, here and later in resetRun.
        m_page->BuildSplitList();
        const int n = std::min(m_page->GetSplitCount(), m_p.limits.perPage);
        for (int i = 0; i < n; ++i) {
            CUSBSplit* split = m_page->GetSplitByTime(i);
            if (!split)
                continue;
            split->SetSelected(FALSE);
            int reason = 0;
            if (!CanImportSplit(split, m_p, reason)) {
                if (reason == 2)
                    m_result.refused = true;
                continue;
            }
            int skip = 0;
            if (takeSplit(split, i, true, skip)) {
                // An accepted split gets a transfer of its own with no transfer type, so splits
                // that were recorded as one transfer end up as separate items.
                auto made = std::make_unique<CUSBTransfer>();
                made->SetType(CUSBTransfer::TypeNone, FALSE);
                appendCopy(*made, *split);
                seen(split->GetSpeed());
                made->ClearMarks();
                made->SetExpanded(TRUE, TRUE);
                m_aside.Add(made.release());
            }
            i += skip;
        }
    }

    // --- one split ------------------------------------------------------------------

    // Completes and checks a split; TRUE when a copy of it goes into the
    // program. skip: further items of the page a reset run used.
    bool takeSplit(CUSBSplit* split, int index, bool splitLevel, int& skip)
    {
        // Start/complete-split groups exist on high-speed buses only, so both program and split
        // must be high speed. A group of more than two transactions or one the builder turns down
        // is reported as a speed mismatch as well.
        if (split->GetType() != CUSBSplit::TypePlain) {
            if (m_p.speed != P::SpeedHigh || split->GetSpeed() != P::SpeedHigh ||
                split->GetTransactionCount() > 2 ||
                !m_builder.CanAddSplit(-1, -1, -1, -1, split->GetType())) {
                m_result.speedMismatch = true;
                return false;
            }
            if (m_p.completeSplit)
                m_p.completeSplit(split);
            split->SetPort(1);
            return true;
        }
        CUSBTransaction* t = split->GetTransactionAt(0);
        if (!t)
            return false;
        const int speed = transactionSpeed(*t);
        // True when exactly one side is high speed. A full-speed program (1) with a high-speed
        // item gives true == true and is refused, a high-speed program with a full-speed item
        // gives false == false and is refused too. Full and low speed may mix, because neither is
        // high.
        if ((m_p.speed != P::SpeedHigh) == (speed == P::SpeedHigh)) {
            m_result.speedMismatch = true;
            return false;
        }
        // Consumed means that the run was handled inside complete, so copying the split as well
        // would put it into the program twice.
        if (complete(*t, index, splitLevel, skip) != Append)
            return false;
        for (int k = 0; k < t->GetPacketCount(); ++k) {
            CUSBPacket* p = t->GetPacketAt(k);
            p->SetPort(1);
            p->SetDataExpanded(FALSE);
            // High-speed packets get their raw bytes replaced: five for a SOF and one for the
            // others, as USB 2.0 gives the high-speed SOF a longer end of packet. Full- and
            // low-speed packets keep what they have.
            if (p->IsPacket() && p->GetSpeed() == P::SpeedHigh) {
                if (p->GetPid() == P::PidSof) {
                    const BYTE eop[] = {0xFF, 0xFF, 0xFF, 0xFF, 0xFE};
                    p->SetRawBytes(eop, 5);
                } else {
                    const BYTE eop[] = {0xFE};
                    p->SetRawBytes(eop, 1);
                }
            }
        }
        return true;
    }

    // A preamble is sent at another speed than the low-speed packets it announces, so the packet
    // behind the PRE decides. Without packets the speed stored in the transaction is used.
    static int transactionSpeed(const CUSBTransaction& t)
    {
        const CUSBPacket* first = t.GetPacketAt(0);
        if (pidOf(first) == P::PidPre && t.GetPacketAt(1))
            return t.GetPacketAt(1)->GetSpeed();
        return first ? first->GetSpeed() : t.GetSpeed();
    }

    // Works by packet count: a transaction that already has three or more packets is taken as
    // whole and left alone. Append asks the caller to copy the changed transaction, Consumed says
    // that nothing is left to copy.
    EOutcome complete(CUSBTransaction& t, int index, bool splitLevel, int& skip)
    {
        // Must come before the switch, whose counts take the token to be packet 0; behind a
        // preamble it is packet 1.
        if (pidOf(t.GetPacketAt(0)) == P::PidPre) {
            completePreamble(t);
            return Append;
        }
        const int count = t.GetPacketCount();
        const int speed = transactionSpeed(t);
        const int type = t.GetType();
        const int endpoint = t.GetFieldValue(P::FieldEndpoint);
        switch (type) {
        case CUSBTransaction::TypeAsyncIn:
            if (count == 1) {
                append(t, P::PidData0, false, speed);
                append(t, P::PidAck, true, speed);
            } else if (count == 2) {
                CUSBPacket* second = t.GetPacketAt(1);
                const int pid = pidOf(second);
                // IN, NAK becomes IN, DATA0, ACK. The data packet goes in at index 1, which moves
                // the NAK to index 2, where it is turned into an ACK sent by the host.
                if (isHandshakeAfterIn(pid)) {
                    insert(t, 1, P::PidData0, false, speed);
                    CUSBPacket* handshake = t.GetPacketAt(2);
                    handshake->SetPid(P::PidAck);
                    handshake->SetHostPacket(TRUE);
                } else if (CUSBPacket::IsDataPid(pid) && (splitLevel || endpoint == 0)) {
                    append(t, P::PidAck, true, speed);
                } else if (!splitLevel && endpoint != 0) {
                    t.SetType(CUSBTransaction::TypeIsoIn, FALSE);
                }
            }
            return Append;
        case CUSBTransaction::TypeAsyncOut:
        case CUSBTransaction::TypeSetup:
            if (count == 1) {
                append(t, P::PidData0, true, speed);
                append(t, P::PidAck, false, speed);
            } else if (count == 2) {
                // Same rule as for IN: an OUT with data and no handshake on an endpoint other than
                // 0 becomes isochronous in the transfer walk. A SETUP always gets its ACK, since
                // control transfers are acknowledged.
                if (!splitLevel && type == CUSBTransaction::TypeAsyncOut && endpoint != 0)
                    t.SetType(CUSBTransaction::TypeIsoOut, FALSE);
                else
                    append(t, P::PidAck, false, speed);
            }
            return Append;
        case kSuspendRun:
            m_result.refused = true;
            return Consumed;
        // The builder gets one item for each packet in the run. A SOF it declines is dropped
        // without a report, whereas a declined keep-alive below sets refused.
        case kSofRun:
            for (int k = 0; k < count; ++k)
                if (m_builder.CanAddPacket(-1, -1, -1, -1, P::PidSof))
                    m_builder.AddItem(B::CommandAdd, B::LevelPacket, P::PidSof);
            return Consumed;
        case kKeepAliveRun:
            for (int k = 0; k < count; ++k) {
                if (m_builder.CanAddEvent(-1, -1, -1, -1, B::EventKeepAlive))
                    m_builder.AddItem(B::CommandAdd, B::LevelEvent, B::EventKeepAlive);
                else
                    m_result.refused = true;
            }
            return Consumed;
        case kResetRun:
            resetRun(t, index, splitLevel, skip);
            return Consumed;
        case kSingle:
            if (count == 1 && isHighSpeedReset(t.GetPacketAt(0))) {
                // The chirps that follow a reset are looked up by transfer index. In the split
                // walk index counts splits, so the matching transfer has to be found first.
                const int at = splitLevel ? transferIndexOf(t) : index;
                if (at >= 0) {
                    std::unique_ptr<CUSBPacket> merged(MergeResetChirps(at, *m_page));
                    if (merged)
                        t.SetPacketAt(0, merged.get());
                }
            }
            return Append;
        default:
            return Append;
        }
    }

    // Brings the transaction to PRE, token, PRE, data, handshake. Two packets (PRE, token) get the
    // last three appended. Three packets (PRE, token, handshake) get PRE at 2 and data at 3, which
    // moves the handshake to 4, where it becomes an ACK. Other counts change in type only.
    void completePreamble(CUSBTransaction& t)
    {
        int type = t.GetType();
        if (type == CUSBTransaction::TypeAsyncIn)
            type = CUSBTransaction::TypeAsyncInPre;
        else if (type == CUSBTransaction::TypeAsyncOut)
            type = CUSBTransaction::TypeAsyncOutPre;
        else if (type == CUSBTransaction::TypeSetup)
            type = CUSBTransaction::TypeSetupPre;
        t.SetType(type, FALSE);
        const int speed = transactionSpeed(t);
        const int preSpeed = t.GetPacketAt(0)->GetSpeed();
        // The direction settles both senders: for IN the device sends the data and the host the
        // ACK, for OUT and SETUP it is the other way round.
        const bool in = type == CUSBTransaction::TypeAsyncInPre;
        const int count = t.GetPacketCount();
        if (count == 2) {
            append(t, P::PidPre, true, preSpeed);
            append(t, P::PidData0, !in, speed);
            append(t, P::PidAck, in, speed);
        } else if (count == 3) {
            insert(t, 2, P::PidPre, true, preSpeed);
            insert(t, 3, P::PidData0, !in, speed);
            CUSBPacket* last = t.GetPacketAt(4);
            last->SetPid(P::PidAck);
            last->SetHostPacket(in ? TRUE : FALSE);
        }
    }

    // --- resets ---------------------------------------------------------------------

    // The first transaction of item i of the walk when the item is of a
    // reset run's kind; null otherwise.
    const CUSBTransaction* runItem(int i, bool splitLevel) const
    {
        const CUSBTransaction* t = nullptr;
        if (splitLevel) {
            t = plainFirst(m_page->GetSplitByTime(i));
        } else {
            const CUSBTransfer* transfer = m_page->GetAt(i);
            t = transfer ? plainFirst(transfer->GetSplitAt(0)) : nullptr;
        }
        return t && t->GetType() == kResetRun ? t : nullptr;
    }

    // Replaces a row of reset-run items by one reset event as long as all of them together, and
    // tells the walk through skip how many further items it has used.
    void resetRun(CUSBTransaction& t, int index, bool splitLevel, int& skip)
    {
        // A run that a page boundary cut: the reset the program ends with
        // lasts longer.
        if (index == 0 && m_pageIndex > 0 && !HasResetEvent(&t)) {
            const CUSBPacket* last = singleRecord(m_aside.GetLast());
            if (last && !last->IsPacket() && last->GetEventCode() == kEventReset) {
                CUSBPacket* event = const_cast<CUSBPacket*>(last);
                event->SetDuration(event->GetDuration() + t.GetDuration());
                return;
            }
        }
        const int items = splitLevel ? m_page->GetSplitCount() : m_page->GetCount();
        const int end = std::min(items, m_p.limits.resetRunItems);
        double duration = 0.0;
        int j = index;
        for (; j < end; ++j) {
            // A further item with its own reset event begins a new run and ends this one. The item
            // at index is exempt, since it normally holds the event that starts the run.
            const CUSBTransaction* item = runItem(j, splitLevel);
            if (!item || (j > index && HasResetEvent(item)))
                break;
            duration += item->GetDuration();
        }
        // Reached when index is at or past resetRunItems. With a bound of 10000 and a run at 12000
        // the loop does not turn once, so the item keeps its own length and skip becomes max(0,
        // -1), that is 0.
        if (j == index)
            duration = t.GetDuration();
        // The walk's own ++i steps over the first item, hence the - 1. A run at items 4, 5 and 6
        // leaves j at 7 and skip at 2; the walk goes to 6 and then on to 7.
        skip = std::max(0, j - index - 1);
        if (m_builder.CanAddEvent(-1, -1, -1, -1, kEventReset)) {
            m_builder.AddItem(B::CommandAdd, B::LevelEvent, kEventReset);
            // The builder has just added the event at the end of the list with a default length,
            // so the last transfer is the one to give the summed duration.
            if (CUSBPacket* event = const_cast<CUSBPacket*>(singleRecord(m_aside.GetLast())))
                event->SetDuration(duration);
        }
    }

    // Compares addresses, so t must be the object inside the page and not a copy. Gives -1 when no
    // split of the page starts with it, and the caller then leaves the reset unmerged.
    int transferIndexOf(const CUSBTransaction& t) const
    {
        for (int i = 0; i < m_page->GetCount(); ++i) {
            const CUSBTransfer* transfer = m_page->GetAt(i);
            for (int s = 0; transfer && s < transfer->GetSplitCount(); ++s)
                if (transfer->GetSplitAt(s)->GetTransactionAt(0) == &t)
                    return i;
        }
        return -1;
    }

    static void appendCopy(CUSBTransfer& made, const CUSBSplit& split) { made.SetSplitAt(made.GetSplitCount(), &split); }

    void seen(int speed)
    {
        // Keeps the smallest code, not the slowest speed: with 1 for full and 2 for low, a program
        // holding both ends at 1 and takes full-speed timing. Runs added by the builder are not
        // counted here.
        if (m_result.lowestSpeed < 0 || speed < m_result.lowestSpeed)
            m_result.lowestSpeed = speed;
    }

    const SProgramFacts& m_p;
    CExrProgramBuilder& m_builder;
    CTransferList& m_aside;
    CTransferList* m_page = nullptr;
    int m_pageIndex = 0;
    SResult m_result;
};

} // namespace

SLimits LimitsFor(int interfaceKind)
{
    // Kind 3 raises the pages and the items per page. The bounds on total transfers and reset-run
    // items stay at their defaults for it.
    SLimits limits;
    if (interfaceKind == 3) {
        limits.pages = 40;
        limits.perPage = 40000;
    }
    return limits;
}

CString SResult::Message() const
{
    // The speed mismatch hides the refusal when both have occurred.
    if (speedMismatch)
        return kSpeedMismatch;
    if (refused)
        return kRefused;
    return CString();
}

CString SResult::PagesMessage() const
{
    CString text;
    for (int page : leftOutPages) {
        CString line;
        // Pages are counted from 0 inside and from 1 for the user, so index 0 reads as page 1.
        line.Format(kPageLeftOut, page + 1);
        if (!text.IsEmpty())
            text += "\n";
        text += line;
    }
    return text;
}

bool CanImportSplit(const CUSBSplit* split, const SProgramFacts& program, int& reason)
{
    reason = 0;
    if (!split)
        return false;
    if (split->GetTransactionCount() > 2) {
        reason = 2;
        return false;
    }
    const bool emulation = program.emulationProgram;
    // A split group passes here for any host program. Whether its speed fits is settled later in
    // takeSplit, which reports it as a mismatch.
    if (split->GetType() != CUSBSplit::TypePlain) {
        if (emulation)
            reason = 2;
        return !emulation;
    }
    const CUSBTransaction* t = split->GetTransactionAt(0);
    if (!t)
        return false;
    const CUSBPacket* record = t->GetPacketAt(0);
    if (t->GetType() != kSingle) {
        // A host program takes any transaction that is not a single record, run types included;
        // complete decides later what becomes of those.
        if (!emulation)
            return true;
        if (!record)
            return false;
        const int pid = pidOf(record);
        if (pid == P::PidSplit || pid == P::PidPre) {
            reason = 2;
            return false;
        }
        return true;
    }
    if (!record)
        return false;
    if (record->IsPacket()) {
        const int pid = record->GetPid();
        // Of the packets standing alone, these three kinds can be program items. A lone token of
        // another kind is refused here, while one inside an IN, OUT or SETUP transaction is
        // completed.
        if (pid == P::PidSof || pid == P::PidPre || pid == P::PidUserDefined)
            return true;
        reason = 2;
        return false;
    }
    switch (record->GetEventCode()) {
    case B::EventResume:
    case B::EventBusReset:
        return true;
    case B::EventDisconnect:
    case B::EventConnect:
        // An emulation program leaves these out with reason still 0, so the user gets no message
        // about them.
        return !emulation;
    case B::EventKeepAlive:
        // Keep-alives are low-speed bus signalling, so a high-speed program has no place for them.
        if (program.speed != P::SpeedHigh && !emulation)
            return true;
        reason = 2;
        return false;
    case B::EventBusIdle:
        // A plain idle goes into a host program; one that carries the HNP
        // mark does not, as the paste refuses it too.
        if (!emulation && !record->IsHNP())
            return true;
        reason = 2;
        return false;
    default:
        reason = 2;
        return false;
    }
}

bool HasResetEvent(const CUSBTransaction* transaction)
{
    if (!transaction || transaction->GetType() != kResetRun)
        return false;
    for (const CUSBPacket* p : transaction->GetPackets())
        if (!p->IsPacket() && p->GetEventCode() == kEventReset)
            return true;
    return false;
}

CUSBPacket* MergeResetChirps(int index, const CTransferList& page)
{
    const CUSBPacket* reset = singleRecord(page.GetAt(index));
    if (!reset || reset->IsPacket() || reset->GetEventCode() != kEventReset)
        return nullptr;
    // The recorded event stays as it is; the longer duration goes into the copy. A reset without
    // chirps behind it still returns a copy, with its own duration.
    auto* copy = new CUSBPacket;
    *copy = *reset;
    const CUSBPacket* last = nullptr;
    int counted = 0;
    for (int i = index + 1; i < page.GetCount(); ++i) {
        const CUSBPacket* e = singleRecord(page.GetAt(i));
        if (!e || e->IsPacket() || e->GetSpeed() != P::SpeedHigh)
            break;
        const int code = e->GetEventCode();
        // Code 28 is accepted as the second event after the reset and at no other place. Codes 26
        // and 27 may come in any number and order.
        if (!(code == 26 || code == 27 || (code == 28 && counted == 1)))
            break;
        last = e;
        ++counted;
    }
    // Measured from start to end, so gaps between the events are included: a reset at 100 and a
    // last event at 400 lasting 50 give 400 - 100 + 50 = 350.
    if (last)
        copy->SetDuration((last->GetTime() - reset->GetTime()) + last->GetDuration());
    return copy;
}

SResult Import(IPages& pages, const SProgramFacts& program, CExrProgramBuilder& builder, CTransferList& aside)
{
    builder.SetTransferList(&aside);
    builder.SetInsertPosition(-1, -1, -1, -1, -1);
    CWalk walk(program, builder, aside);
    // Pages past the limit are not loaded at all. The caller can learn of them beforehand through
    // IsTooLarge.
    const int count = std::min(pages.GetPageCount(), program.limits.pages);
    int recorded = 0;
    for (int p = 0; p < count; ++p) {
        CTransferList* page = pages.LoadPage(p);
        if (!page)
            page = pages.LoadPage(p);  // once more, then the page is left out
        if (!page) {
            walk.Result().leftOutPages.push_back(p);
            continue;
        }
        if (page->GetCount() == 0) {
            pages.ReleasePage(p);
            continue;
        }
        // Checked between pages, so a page that has been begun is walked in full. With a limit of
        // 30000 and 10000 transfers on each page, the fourth page is released unused and the
        // import ends.
        if (recorded >= program.limits.totalTransfers) {
            pages.ReleasePage(p);
            break;
        }
        // Counts what the page holds, not what was accepted from it, so refused transfers use up
        // the total as well.
        recorded += page->GetCount();
        walk.Page(p, *page);
        pages.ReleasePage(p);
    }
    // A high-speed program always takes high-speed timing. Otherwise the lowest code seen decides,
    // and if nothing was copied (-1) the mode from before the import stays.
    SResult result = walk.Result();
    result.speedCode = program.speedCode;
    if (program.speed == P::SpeedHigh)
        result.speedCode = B::CommandHighSpeedTiming;
    else if (result.lowestSpeed == P::SpeedFull)
        result.speedCode = B::CommandFullSpeedTiming;
    else if (result.lowestSpeed == P::SpeedLow)
        result.speedCode = B::CommandLowSpeedTiming;
    return result;
}

void Commit(CTransferList& aside, CTransferList& program, CExrProgramBuilder& builder, const SResult& result)
{
    // The copy is made before aside is emptied, and the builder is moved to program before
    // AddItem, which would otherwise work on the emptied list.
    program.Copy(aside);
    aside.RemoveAll();
    builder.SetTransferList(&program);
    builder.SetInsertPosition(-1, -1, -1, -1, -1);
    program.UpdateDataToggles(-1, 0);
    const DWORD code = result.speedCode;
    // The test relies on the timing commands lying between the full-speed and high-speed codes. A
    // code outside that range, such as the default 0, leads to plain renumbering.
    const bool timing = code >= B::CommandFullSpeedTiming && code <= B::CommandHighSpeedTiming;
    builder.AddItem(timing ? static_cast<int>(code) : B::CommandRenumber, -1, -1);
}

} // namespace exrimport
