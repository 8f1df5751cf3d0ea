/*
 * Links a time and code from the timing analyzer to a record of the trace, and back.
 * CEngineRecordWalk presents the engine's pages as one run of records, passing over empty pages
 * and building a page's packet list when it is needed. SyncToTime knows just the IRecordWalk
 * interface: it walks from the trigger to the record the time names, tests it with MatchesCode and
 * may move to a neighbour. TimingLinkOf makes the time and code for the opposite direction.
 */
#include "app/viewer/PaneViewCommands.h"

#include "app/capture/TransferList.h"
#include "app/model/USBPacket.h"
#include "app/tracedoc/TraceEngine.h"

#include <cmath>

namespace paneview {

namespace {

CTracePosition packetPosition(int page, int index)
{
    CTracePosition position;
    position.Reset();
    position.Set(page, index, 1);
    return position;
}

} // namespace

// --- over the engine --------------------------------------------------------------------

int CEngineRecordWalk::packetCount(int page)
{
    CTransferList* list = m_engine.GetPageTransfers(page, CTraceEngine::HoldBrowse, TRUE);
    if (!list)
        return 0;
    if (list->GetPacketLevelCount() == 0)
        list->BuildPacketList();
    return list->GetPacketLevelCount();
}

std::optional<SRecord> CEngineRecordWalk::At(const CTracePosition& position)
{
    const CUSBPacket* packet =
        m_engine.GetPacket(position.GetPage(), position.GetPacketIndex(), CTraceEngine::HoldBrowse);
    if (!packet)
        return std::nullopt;
    SRecord record;
    record.packet = packet->IsPacket() != FALSE;
    record.code = record.packet ? packet->GetPid() : packet->GetEventCode();
    record.time = packet->GetTime();
    return record;
}

std::optional<CTracePosition> CEngineRecordWalk::Next(const CTracePosition& position)
{
    int page = position.GetPage();
    int index = position.GetPacketIndex() + 1;
    // The index restarts at 0 when the page moves on. A position with index -1 works too, as
    // adding 1 gives 0; FirstOfTrace relies on this.
    for (; page < m_engine.GetPageCount(); ++page, index = 0)
        if (index < packetCount(page))
            return packetPosition(page, index);
    return std::nullopt;
}

std::optional<CTracePosition> CEngineRecordWalk::Previous(const CTracePosition& position)
{
    int page = position.GetPage();
    int index = position.GetPacketIndex() - 1;
    while (page >= 0) {
        if (index >= 0 && index < packetCount(page))
            return packetPosition(page, index);
        --page;
        // An empty page gives -1 here, fails the test above and sends the loop on to the page
        // before it.
        index = page >= 0 ? packetCount(page) - 1 : -1;
    }
    return std::nullopt;
}

std::optional<CTracePosition> CEngineRecordWalk::FirstOfTrace()
{
    return Next(packetPosition(0, -1));
}

std::optional<CTracePosition> CEngineRecordWalk::LastOfTrace()
{
    const int last = m_engine.GetPageCount() - 1;
    if (last < 0)
        return std::nullopt;
    // Starts one past the last record because Previous steps back first: with 40 records, index 40
    // leads to 39.
    return Previous(packetPosition(last, packetCount(last)));
}

// --- the time link ----------------------------------------------------------------------

bool MatchesCode(const SRecord& record, int code, bool eventGroups)
{
    const int low = code & 0xFF;
    if (code & 0xFF00) {
        // The timing analyzer names a packet by its PID byte as on the bus
        // (0x69 for IN, PID 9: the check nibble above the PID).
        const int pid = ((low >> 4) ^ (low & 0x0F)) == 0x0F ? (low & 0x0F) : low;
        // Both forms reach the same PID: 0x69 has the nibbles 6 and 9, whose XOR is 0x0F, so 9 is
        // taken; 0x09, as TimingLinkOf writes it, fails that test and is used as it stands.
        return record.packet && record.code == pid;
    }
    if (record.packet)
        return false;
    if (!eventGroups)
        return record.code == low;
    const int e = record.code;
    switch (low) {
    case 3:
        return e >= 17 && e <= 19;
    case 8:
        return e >= 22 && e <= 25;
    case 14:
        return e == 20 || e == 21;
    default:
        return e == low;
    }
}

STimingLink TimingLinkOf(const SRecord& record, double duration)
{
    STimingLink link;
    link.time = record.time + duration / 2;
    link.code = record.packet ? 0x100 | (record.code & 0xFF) : record.code & 0xFF;
    return link;
}

std::optional<CTracePosition> SyncToTime(IRecordWalk& walk, const CTracePosition& trigger, double time, int code)
{
    if (trigger.GetPage() < 0 || trigger.GetPacketIndex() < 0 || !walk.At(trigger))
        return std::nullopt;
    // The record the time names.
    std::optional<CTracePosition> taken;
    bool fallback = false;
    if (time >= 0) {
        std::optional<CTracePosition> at = trigger;
        while (at) {
            const std::optional<SRecord> record = walk.At(*at);
            // The first start at or after the time shows that the record before it is the one
            // wanted: with starts 1.0, 2.0 and 3.0, time 2.5 stops at 3.0 and takes 2.0. This step
            // back may go before the trigger.
            if (record && record->time >= time) {
                const std::optional<CTracePosition> before = walk.Previous(*at);
                taken = before ? before : at;
                break;
            }
            at = walk.Next(*at);
        }
        if (!taken) {
            taken = walk.LastOfTrace();
            fallback = true;
        }
    } else {
        std::optional<CTracePosition> at = trigger;
        while (at) {
            const std::optional<SRecord> record = walk.At(*at);
            // Walking backward, the first start below the time is the record itself: with starts
            // -3.0, -2.0 and -1.0, time -1.5 takes -2.0.
            if (record && record->time < time) {
                taken = at;
                break;
            }
            at = walk.Previous(*at);
        }
        if (!taken) {
            taken = walk.FirstOfTrace();
            fallback = true;
        }
    }
    if (!taken)
        return std::nullopt;
    const std::optional<SRecord> record = walk.At(*taken);
    if (!record || !MatchesCode(*record, code, false))
        return std::nullopt;
    // Only codes 3, 8 and 14 get past this line, with a record that matched by its plain code. The
    // group test accepts other events, so for code 3 a neighbour of 17 to 19 is preferred and the
    // record itself is the last resort.
    if (fallback || code == 0x10 || MatchesCode(*record, code, true))
        return taken;
    // The nearer of the neighbours that match (the previous one on a tie).
    const std::optional<CTracePosition> previous = walk.Previous(*taken);
    const std::optional<CTracePosition> next = walk.Next(*taken);
    std::optional<SRecord> before = previous ? walk.At(*previous) : std::nullopt;
    std::optional<SRecord> after = next ? walk.At(*next) : std::nullopt;
    if (before && !MatchesCode(*before, code, true))
        before.reset();
    if (after && !MatchesCode(*after, code, true))
        after.reset();
    // For time 5.0 and neighbours at 4.0 and 5.5 the distances are 1.0 and 0.5, so the next one is
    // taken.
    if (before && after)
        return std::fabs(after->time - time) < std::fabs(before->time - time) ? next : previous;
    if (before)
        return previous;
    if (after)
        return next;
    return taken;
}

} // namespace paneview
