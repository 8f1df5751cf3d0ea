// The program builder's timing walks and program shapes: start times of
// every record at the bus speed, SOFs on frame boundaries with their frame
// numbers, and the split view and frame-filled forms of a program.
#include "app/exerciser/ExrPacketKinds.h"
#include "app/exerciser/ExrProgramBuilder.h"

#include "app/capture/TransferList.h"
#include "app/model/TracePosition.h"
#include "app/model/USBTransaction.h"
#include "app/model/USBTransfer.h"

#include <climits>
#include <cmath>
#include <unordered_map>
#include <unordered_set>

namespace {

// Times are kept in whole picoseconds, so that boundaries stay exact.
constexpr LONGLONG kPs = 1;
constexpr LONGLONG kNs = 1000 * kPs;
constexpr LONGLONG kUs = 1000 * kNs;
constexpr LONGLONG kMs = 1000 * kUs;

LONGLONG toPs(double seconds)
{
    return std::llround(seconds * 1e12);
}

// A record's place in the tree, compared in tree order.
struct SIndex
{
    int transfer, split, transaction, packet;
    bool operator<(const SIndex& o) const
    {
        if (transfer != o.transfer)
            return transfer < o.transfer;
        if (split != o.split)
            return split < o.split;
        if (transaction != o.transaction)
            return transaction < o.transaction;
        return packet < o.packet;
    }
};

// The state of one timing walk.
struct SWalk
{
    int speed = 1;
    LONGLONG t = 0;
    int frame = 0;            // frame counter of full and low speed
    long long sofsPlaced = 0; // SOFs placed, high speed
    bool first = true;
    bool previousSof = false;
    bool previousKeepAlive = false;
    bool previousHost = false;
};

bool isDataInType(int type)
{
    return type == CUSBTransaction::TypeAsyncIn || type == CUSBTransaction::TypeIsoIn;
}

bool isHighSpeedDataInType(int type)
{
    return type == CUSBTransaction::TypeAsyncIn || type == CUSBTransaction::TypeIsoIn ||
           type == CUSBTransaction::TypeBulkInCSplit || type == CUSBTransaction::TypeIsoInCSplit ||
           type == CUSBTransaction::TypeIntInCSplit;
}

} // namespace

void CExrProgramBuilder::retime(int speed, const CTracePosition* from, const CTracePosition* to)
{
    if (!m_pList)
        return;
    SWalk walk;
    walk.speed = speed;
    const bool high = speed == CUSBPacket::SpeedHigh;
    SIndex first{0, 0, 0, 0};
    SIndex last{INT_MAX, INT_MAX, INT_MAX, INT_MAX};
    if (from && to) {
        first = {std::max(0, from->GetTransferIndex()), std::max(0, from->GetSplitIndex()),
                 std::max(0, from->GetTransactionIndex()), std::max(0, from->GetPacketIndex())};
        const auto open = [](int i) { return i < 0 ? INT_MAX : i; };
        last = {open(to->GetTransferIndex()), open(to->GetSplitIndex()), open(to->GetTransactionIndex()),
                open(to->GetPacketIndex())};
        const int frame = NextFrameNumber(first.transfer);
        walk.frame = frame;
        walk.sofsPlaced = static_cast<long long>(frame) * 8;
    }
    bool started = !(from && to);
    // A walk over the whole list renumbers it on the way (Renumber's rules).
    const bool numbering = !(from && to);
    unsigned transfers = 0, splitNumber = 0, transactions = 0, packets = 0, events = 0;
    const LONGLONG stageDelay = high ? 4 * kMs : 8 * kMs;

    const int transferEnd = std::min(m_pList->GetCount() - 1, last.transfer);
    bool past = false;
    for (int ti = first.transfer; ti <= transferEnd && !past; ++ti) {
        CUSBTransfer* transfer = m_pList->GetAt(ti);
        const int type = transfer->GetType();
        if (numbering && type != CUSBTransfer::TypeNone)
            transfer->SetDefaultNumber(transfers++);
        const bool control =
            type == CUSBTransfer::TypeControl || (high && type == CUSBTransfer::TypeSplitControl);
        const int splits = transfer->GetSplitCount();
        for (int si = 0; si < splits && !past; ++si) {
            CUSBSplit* split = transfer->GetSplitAt(si);
            if (numbering && split->GetType() != CUSBSplit::TypePlain)
                split->SetCaptionNumber(splitNumber++);
            bool delayed = false;
            for (int xi = 0; xi < split->GetTransactionCount() && !past; ++xi) {
                CUSBTransaction* transaction = split->GetTransactionAt(xi);
                const int transactionType = transaction->GetType();
                if (numbering && transactionType != CUSBTransaction::TypeSingle)
                    transaction->SetCaption(exrkinds::DecimalText(transactions++));
                for (int pi = 0; pi < transaction->GetPacketCount(); ++pi) {
                    const SIndex here{ti, si, xi, pi};
                    if (here < first)
                        continue;
                    if (last < here) {
                        past = true;
                        break;
                    }
                    CUSBPacket* record = transaction->GetPacketAt(pi);
                    if (numbering)
                        record->SetNameNumber(record->IsPacket() ? packets++ : events++);
                    if (!started) {
                        // A range starts from its first record's own time.
                        walk.t = record->GetTimePs();
                        started = true;
                        delayed = true;
                    }
                    // The device's time to handle a control transfer's stages.
                    if (!delayed) {
                        delayed = true;
                        if (control && (si == 1 || (si == splits - 1 && splits > 2)))
                            walk.t += stageDelay;
                    }
                    record->SetDataBlockList(m_pDataBlocks);
                    record->SetSpeed(speed);
                    record->SetTimePs(walk.t);
                    const int pid = exrkinds::PidOf(record);
                    const bool sof = pid == CUSBPacket::PidSof;
                    const bool keepAlive = !record->IsPacket() && record->GetEventCode() == EventKeepAlive;
                    if (high && sof) {
                        // On a micro-frame boundary.
                        const LONGLONG us = walk.t / kUs;
                        const bool fraction = walk.t % kUs != 0;
                        walk.t = us * kUs;
                        if (fraction || walk.previousSof)
                            walk.t = ((us + 126) / 125) * 125 * kUs;
                        record->SetTimePs(walk.t);
                        exrkinds::SetFieldValue(record, CUSBPacket::FieldFrame,
                                                static_cast<unsigned>((walk.sofsPlaced / 8) % 2048));
                        ++walk.sofsPlaced;
                        SetTokenCRC5(record);
                    } else if (!high && (sof || keepAlive)) {
                        // On a millisecond boundary, the next one after an SOF
                        // or keep-alive.
                        const bool fraction = walk.t % kMs != 0;
                        walk.t = walk.t / kMs * kMs;
                        if (fraction || walk.previousSof || walk.previousKeepAlive)
                            walk.t += kMs;
                        record->SetTimePs(walk.t);
                        if (sof) {
                            exrkinds::SetFieldValue(record, CUSBPacket::FieldFrame, static_cast<unsigned>(walk.frame));
                            walk.frame = walk.frame >= 2047 ? 0 : walk.frame + 1;
                            SetTokenCRC5(record);
                        }
                    }
                    const LONGLONG start = walk.t;
                    const bool host = record->IsHostPacket() != FALSE;
                    if (high) {
                        LONGLONG gap = 0;
                        if (exrkinds::IsData(pid) && isHighSpeedDataInType(transactionType))
                            gap = 17039360 * kPs;
                        LONGLONG turn = 1560 * kNs;
                        if (!walk.first) {
                            if (host == walk.previousHost)
                                turn = 416 * kNs;
                            else if (walk.previousHost && !host)
                                turn = 520 * kNs;
                        }
                        walk.t = start + toPs(record->GetDuration()) + gap + turn;
                    } else if (walk.previousKeepAlive) {
                        // What follows a keep-alive is seen at low speed.
                        record->SetSpeed(CUSBPacket::SpeedLow);
                        walk.t = start + toPs(record->GetDuration()) + 4980 * kNs;
                    } else {
                        const bool low = speed == CUSBPacket::SpeedLow;
                        LONGLONG gap = 0;
                        if (exrkinds::IsData(pid)) {
                            if (isDataInType(transactionType))
                                gap = low ? 15984 * kNs : 1992 * kNs;
                            else if (transactionType == CUSBTransaction::TypeIsoOut)
                                gap = low ? 21312 * kNs : 2656 * kNs;
                        }
                        walk.t = start + toPs(record->GetDuration()) + gap + (low ? 39960 * kNs : 4980 * kNs);
                    }
                    walk.first = false;
                    walk.previousSof = sof;
                    walk.previousKeepAlive = keepAlive;
                    walk.previousHost = host;
                }
            }
        }
    }
}

void CExrProgramBuilder::RetimeRange(const CTracePosition* from, const CTracePosition* to)
{
    if (!from || !to)
        return;
    switch (GetSpeedCode()) {
    case CommandFullSpeedTiming:
        retime(CUSBPacket::SpeedFull, from, to);
        break;
    case CommandLowSpeedTiming:
        retime(CUSBPacket::SpeedLow, from, to);
        break;
    case CommandHighSpeedTiming:
        retime(CUSBPacket::SpeedHigh, from, to);
        break;
    default:
        break;
    }
}

void CExrProgramBuilder::AdvanceFrameTimer(double t, BOOL enable)
{
    if (!enable || t < m_dNextFrameStart)
        return;
    const BYTE speed = GetSpeed();
    if (speed == CUSBPacket::SpeedLow)
        return;
    const double next = t + (speed == CUSBPacket::SpeedHigh ? 125e-6 : 1e-3);
    m_dFrameStart = next;
    m_dNextFrameStart = next;
}

void CExrProgramBuilder::ExpandToSplits(CTransferList* source)
{
    if (!m_pList || !source || source == m_pList)
        return;
    m_pList->RemoveAll();
    int packets = 0, events = 0;
    for (int ti = 0; ti < source->GetCount(); ++ti) {
        CUSBTransfer* origin = source->GetAt(ti);
        for (int si = 0; si < origin->GetSplitCount(); ++si) {
            const CUSBSplit* split = origin->GetSplitAt(si);
            CUSBTransfer* expanded = m_pList->AddNew();
            CUSBSplit* copy = expanded->AppendNewSplit(split->GetType(), FALSE);
            copy->Assign(*split);
            expanded->SetOrigin(origin);
            expanded->SetUseDataBlock(origin->UsesDataBlock());
            for (int xi = 0; xi < copy->GetTransactionCount(); ++xi) {
                const CUSBTransaction* transaction = copy->GetTransactionAt(xi);
                for (int pi = 0; pi < transaction->GetPacketCount(); ++pi) {
                    CUSBPacket* record = transaction->GetPacketAt(pi);
                    record->SetName(FormatString("%d", record->IsPacket() ? packets++ : events++));
                }
            }
        }
    }
}

void CExrProgramBuilder::CollapseToTransfers(CTransferList* destination)
{
    if (!m_pList || !destination || destination == m_pList)
        return;
    // Split counters of the destination's transfers; an origin that is not
    // (or no longer) in the destination counts as none.
    std::unordered_map<const CUSBTransfer*, int> counters;
    for (int i = 0; i < destination->GetCount(); ++i)
        counters[destination->GetAt(i)] = 0;
    int output = 0;
    for (int ei = 0; ei < m_pList->GetCount(); ++ei) {
        CUSBTransfer* expanded = m_pList->GetAt(ei);
        const CUSBSplit* split = expanded->GetSplitAt(0);
        if (!split)
            continue;
        CUSBTransfer* origin = expanded->GetOrigin();
        if (origin == expanded)
            continue; // a filler of the frame-filled form: no item of the program
        auto found = origin ? counters.find(origin) : counters.end();
        bool starts = found == counters.end();
        if (!starts) {
            const int type = origin->GetType();
            const CUSBTransaction* opening = split->GetTransactionAt(0);
            if (found->second == 0 &&
                ((type == CUSBTransfer::TypeControl &&
                  (!opening || opening->GetType() != CUSBTransaction::TypeSetup)) ||
                 (type == CUSBTransfer::TypeSplitControl && split->GetType() != CUSBSplit::TypeSetup)))
                starts = true;
            if (split->FindTransactionWithField(CUSBPacket::FieldAddress) >= 0 &&
                (split->GetFieldValue(CUSBPacket::FieldAddress) != origin->GetDeviceAddress() ||
                 split->GetFieldValue(CUSBPacket::FieldEndpoint) != origin->GetEndpoint()))
                starts = true;
        }
        if (starts) {
            CUSBTransfer* copy = destination->InsertNew(std::min(output, destination->GetCount()));
            copy->Assign(*expanded);
            copy->SetOrigin(nullptr);
            counters[copy] = 1;
            ++output;
            continue;
        }
        int& counter = found->second;
        origin->SetSplitAt(std::min(counter, origin->GetSplitCount()), split);
        ++counter;
        if (counter == 1) {
            // The output goes on after the origin's place.
            while (output < destination->GetCount() && destination->GetAt(output) != origin)
                ++output;
            ++output;
        }
    }
    for (int i = destination->GetCount() - 1; i >= 0; --i) {
        CUSBTransfer* transfer = destination->GetAt(i);
        const int counter = counters[transfer];
        if (counter == 0) {
            destination->RemoveAt(i);
            continue;
        }
        while (transfer->GetSplitCount() > counter)
            transfer->RemoveSplitAt(transfer->GetSplitCount() - 1);
    }
    m_pList->Copy(*destination);
    renumber();
}

void CExrProgramBuilder::ExpandWithFrameFill(CTransferList* source)
{
    if (!m_pList || !source || source == m_pList)
        return;
    const DWORD speedCode = GetSpeedCode();
    const double period = speedCode == CommandHighSpeedTiming ? 125e-6 : 1e-3;
    const bool keepAlives = speedCode == CommandLowSpeedTiming;
    m_pList->RemoveAll();
    double previousEnd = 0.0;
    bool firstTransaction = true;
    int packets = 0, events = 0;
    const auto name = [&](const CUSBTransaction* transaction) {
        for (int pi = 0; pi < transaction->GetPacketCount(); ++pi) {
            CUSBPacket* record = transaction->GetPacketAt(pi);
            record->SetName(FormatString("%d", record->IsPacket() ? packets++ : events++));
        }
    };
    for (int ti = 0; ti < source->GetCount(); ++ti) {
        CUSBTransfer* origin = source->GetAt(ti);
        for (int si = 0; si < origin->GetSplitCount(); ++si) {
            const CUSBSplit* split = origin->GetSplitAt(si);
            for (int xi = 0; xi < split->GetTransactionCount(); ++xi) {
                const CUSBTransaction* transaction = split->GetTransactionAt(xi);
                const double start = transaction->GetStartTime();
                double idle = firstTransaction ? 0.0 : start - previousEnd;
                if (idle < 0.0)
                    idle = 0.0;
                firstTransaction = false;
                const long long fillers = static_cast<long long>(idle / (period + 1e-6));
                for (long long k = 1; k <= fillers; ++k) {
                    CUSBTransfer* filler = m_pList->AddNew();
                    CUSBSplit* wrapper = filler->AppendNewSplit(CUSBSplit::TypePlain, TRUE);
                    CUSBPacket* record = wrapper->GetTransactionAt(0)->GetPacketAt(0);
                    if (keepAlives)
                        record->SetEvent(EventKeepAlive);
                    else
                        record->SetPid(CUSBPacket::PidSof);
                    record->SetName(FormatString("%d", keepAlives ? events++ : packets++));
                    record->SetTime(previousEnd + static_cast<double>(k) * period);
                    filler->SetOrigin(filler);
                    RefreshTransfer(filler);
                }
                CUSBTransfer* copy = m_pList->AddNew();
                CUSBSplit* wrapper = copy->AppendNewSplit(CUSBSplit::TypePlain, TRUE);
                CUSBTransaction* moved = wrapper->GetTransactionAt(0);
                moved->Assign(*transaction);
                copy->SetOrigin(origin);
                previousEnd = moved->GetEndTime();
                name(moved);
            }
        }
    }
    const BYTE speed = GetSpeed();
    AddItem(speed == CUSBPacket::SpeedHigh   ? CommandHighSpeedTiming
            : speed == CUSBPacket::SpeedFull ? CommandFullSpeedTiming
                                             : CommandLowSpeedTiming,
            -1, -1);
}
