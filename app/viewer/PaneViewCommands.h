// The trace pane's view commands that are decided without a window: the
// time link from the timing analyzer (which packet or bus event the X
// cursor goes to for a time and a code) and the filtering switch's flags.
#pragma once

#include "app/model/TracePosition.h"
#include "platform/Types.h"

#include <optional>

class CTraceEngine;
class CTransferList;

namespace paneview {

// One packet or bus event of the packet-level walk.
struct SRecord
{
    bool packet = false;
    int code = 0;        // PID of a packet, event code of a bus event
    double time = 0.0;   // start time in seconds
};

// The trace's packets and bus events in time order, at the packet level
// (mask 1 positions).
class IRecordWalk
{
public:
    virtual ~IRecordWalk() = default;
    virtual std::optional<SRecord> At(const CTracePosition& position) = 0;
    virtual std::optional<CTracePosition> Next(const CTracePosition& position) = 0;
    virtual std::optional<CTracePosition> Previous(const CTracePosition& position) = 0;
    virtual std::optional<CTracePosition> FirstOfTrace() = 0;
    virtual std::optional<CTracePosition> LastOfTrace() = 0;
};

// The walk over a trace engine's pages.
class CEngineRecordWalk : public IRecordWalk
{
public:
    explicit CEngineRecordWalk(CTraceEngine& engine) : m_engine(engine) {}
    std::optional<SRecord> At(const CTracePosition& position) override;
    std::optional<CTracePosition> Next(const CTracePosition& position) override;
    std::optional<CTracePosition> Previous(const CTracePosition& position) override;
    std::optional<CTracePosition> FirstOfTrace() override;
    std::optional<CTracePosition> LastOfTrace() override;

private:
    int packetCount(int page);
    CTraceEngine& m_engine;
};

// Whether a record agrees with a timing-analyzer code: a code with bits 8
// to 15 set names a packet by its PID byte (0x0169: PID 9), else a bus
// event by its code; with the
// event groups, the codes 3, 8 and 14 also accept their group's events.
bool MatchesCode(const SRecord& record, int code, bool eventGroups);

// What a linked timing-analyzer view is asked to show for a packet or bus
// event of the trace: its middle (start plus half its duration) and its
// code, 0x100 plus the PID for a packet and the event code for a bus event,
// the codes MatchesCode and the timing capture's item codes use.
struct STimingLink
{
    double time = 0.0;
    int code = 0;
};
STimingLink TimingLinkOf(const SRecord& record, double duration);

// Where the X cursor goes for a time (seconds; negative: walk backward)
// and a code, starting at the trigger cursor (mask 1); nothing when the
// link message is to be shown instead.
std::optional<CTracePosition> SyncToTime(IRecordWalk& walk, const CTracePosition& trigger, double time, int code);

} // namespace paneview
