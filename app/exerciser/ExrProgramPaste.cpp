/*
 * Puts copied records into an exerciser program at the current position. Paste feeds the records
 * in order to one CPaster, which checks speed, kind and program type, asks the builder whether the
 * item may go in, lets it create an item of that type and then overwrites the item with the
 * recorded content. The constructor switches off toggle correction and puts the builder into run
 * mode; Finish undoes both and must therefore be the last call. Refusals gather as reason bits,
 * which RefusalMessage turns into text.
 */
#include "app/exerciser/ExrProgramPaste.h"

#include "app/capture/TransferList.h"
#include "app/exerciser/ExrEditHistory.h"
#include "app/exerciser/ExrProgramBuilder.h"
#include "app/model/USBPacket.h"
#include "app/model/USBSplit.h"
#include "app/model/USBTransaction.h"
#include "app/model/USBTransfer.h"

#include <algorithm>

namespace exrpaste {

namespace {

using B = CExrProgramBuilder;

// Transaction types of recorded runs.
constexpr int kSofTrain = 29;
// These types are unrolled into single items in transaction, as the program has no item that holds
// a whole train.
constexpr int kKeepAliveTrain = 30;

// Expects a single reason bit. A combination of bits matches no case and gives an empty line, so
// RefusalMessage passes them one at a time.
CString reasonLine(BYTE bit)
{
    switch (bit) {
    case ReasonSpeed:
        return "\n - Speed mismatch";
    case ReasonEvent:
        return "\n - Not supported Event";
    case ReasonPacket:
        return "\n - Not supported Packet";
    case ReasonTransfer:
        return "\n - Pasting from Transfer layer is not supported, disable the transfer layer in the sample file "
               "and copy the selection again";
    case ReasonTransaction:
        return "\n - Not supported Transaction";
    case ReasonSplit:
        return "\n - Not supported Split";
    default:
        return CString();
    }
}

// PidPre is in the list because the ERR handshake shares its PID value in USB.
bool isHandshake(int pid)
{
    return pid == CUSBPacket::PidAck || pid == CUSBPacket::PidNyet || pid == CUSBPacket::PidNak ||
           pid == CUSBPacket::PidPre || pid == CUSBPacket::PidStall;
}

// The first record of the transfer's first split and transaction.
CUSBTransaction* firstTransaction(CUSBTransfer* transfer)
{
    CUSBSplit* split = transfer ? transfer->GetSplitAt(0) : nullptr;
    return split ? split->GetTransactionAt(0) : nullptr;
}

// The paste of one call: where the next item goes and what has been seen.
class CPaster
{
public:
    CPaster(const STarget& target, const CTracePosition& current, bool after)
        : m_t(target), m_current(current), m_after(after)
    {
        // Inserting behind the current item is needed only when something follows it. In a list of
        // 5 with the current item at 2, the first item goes to 3; with the current item at 4, or
        // with none, the paste appends.
        const int count = target.list->GetCount();
        const int at = current.GetTransferIndex();
        m_insertAfter = after && count > 0 && at >= 0 && at < count - 1;
        m_next = m_insertAfter ? at + 1 : count;
        m_oldCount = count;
        // Each add would correct the toggles of the whole list; they are
        // corrected once when the paste is through.
        m_toggleScope = target.list->m_bToggleScope;
        target.list->m_bToggleScope = FALSE;
        // The adds carry the frame number forward and leave the toggles
        // to the end.
        target.builder->SetAddRun(TRUE);
        // Items already in the program take part in the choice of the timing mode, so pasting
        // cannot set a mode on the strength of the new items alone.
        for (int i = 0; i < count; ++i)
            m_result.lowestSpeed = std::min<int>(m_result.lowestSpeed, target.list->GetAt(i)->GetSpeed());
    }

    void Record(int ordinal, const SRecord& record)
    {
        // The ordinal counts refused records too. placement uses it for the first item that is
        // accepted when pasting in front.
        m_ordinal = ordinal;
        switch (record.level) {
        case 0:
            if (record.packet)
                packetOrEvent(*record.packet);
            break;
        case 1:
            if (record.transaction)
                transaction(*record.transaction);
            break;
        case 2:
            if (record.split)
                split(*record.split);
            break;
        case 3:
            if (record.transfer)
                transfer(*record.transfer);
            break;
        default:
            // An unknown level is skipped without a reason.
            break;
        }
    }

    // Toggles, history, builder position and timing follow in this order, after the list has
    // reached its final length. Restoring the scope and ending the add run come first, so that
    // they also happen when nothing was added.
    SResult Finish()
    {
        CTransferList& list = *m_t.list;
        list.m_bToggleScope = m_toggleScope;
        m_t.builder->SetAddRun(FALSE);
        // Items before the first pasted one are unaffected, so the correction starts there.
        if (list.GetCount() > m_oldCount)
            list.UpdateDataToggles(m_firstPlacement, 0);
        m_result.added = list.GetCount() - m_oldCount;
        m_result.appended = m_lastAppended;
        // One history step covers the range from the first placement over the added count. This is
        // right only because placement keeps the pasted items next to each other.
        if (m_result.added > 0 && m_t.history) {
            m_t.history->Execute(CExrEditHistory::ActionAdd, m_firstPlacement, m_result.added, nullptr, m_current);
        }
        // Where the builder stands after the paste.
        if (!m_after)
            m_t.builder->SetInsertPosition(m_firstPlacement < 0 ? 0 : m_firstPlacement, -1, -1, -1, -1);
        else if (m_lastAppended || !m_insertAfter)
            m_t.builder->SetInsertPosition(-1, -1, -1, -1, -1);
        else
            m_t.builder->SetInsertPosition(m_current.GetTransferIndex() + 1, m_current.GetSplitIndex(),
                                           m_current.GetTransactionIndex(), m_current.GetPacketIndex(), -1);
        // The timing mode follows the slowest item.
        DWORD code = m_t.speedCode ? *m_t.speedCode : 0;
        // A high-speed program keeps high-speed timing whatever was pasted. Otherwise the smallest
        // speed code decides, so full-speed (1) and low-speed (2) items together give full-speed
        // timing.
        if (m_t.programSpeed == CUSBPacket::SpeedHigh)
            code = B::CommandHighSpeedTiming;
        else if (m_result.lowestSpeed == CUSBPacket::SpeedFull)
            code = B::CommandFullSpeedTiming;
        else if (m_result.lowestSpeed == CUSBPacket::SpeedLow)
            code = B::CommandLowSpeedTiming;
        // The caller's mode is updated even when autoRefresh is off and the builder merely
        // renumbers below.
        if (m_t.speedCode)
            *m_t.speedCode = code;
        const bool timing = code >= B::CommandFullSpeedTiming && code <= B::CommandHighSpeedTiming;
        // 0 tells the caller that no timing mode applies. That happens when neither the speeds nor
        // the mode from before give a timing command.
        m_result.timingCode = timing ? code : 0;
        m_t.builder->AddItem(m_t.autoRefresh && timing ? static_cast<int>(code) : B::CommandRenumber, -1, -1);
        if (list.GetCount() > 0) {
            // Pasting in front shows the head of the list, appending shows the last item, and
            // inserting behind the current item keeps that one in view. With an empty list
            // scrollTo keeps its initial value.
            if (!m_after)
                m_result.scrollTo = 0;
            else if (m_lastAppended || !m_insertAfter)
                m_result.scrollTo = list.GetCount() - 1;
            else
                m_result.scrollTo = m_current.GetTransferIndex();
        }
        return m_result;
    }

private:
    // Reasons accumulate over the whole paste, so one message at the end can name all that
    // occurred.
    void refuse(BYTE reasons)
    {
        m_result.refused = true;
        m_result.reasons |= reasons;
    }

    // For a high-speed program the item must be high speed; otherwise not
    // faster than the program.
    bool speedFits(int speed) const
    {
        if (m_t.programSpeed == CUSBPacket::SpeedHigh)
            return speed == CUSBPacket::SpeedHigh;
        // Higher codes are slower: a full-speed program (1) takes full (1) and low (2) but not
        // high (0), and a low-speed program takes low only.
        return static_cast<BYTE>(speed) >= m_t.programSpeed;
    }

    void seen(int speed) { m_result.lowestSpeed = std::min(m_result.lowestSpeed, speed); }

    // The index the next item goes to and whether it is appended.
    int placement(bool& append) const
    {
        const int count = m_t.list->GetCount();
        if (!m_after) {
            // In record order at the head: a record's ordinal, but never
            // past the items pasted before it, so that the pasted items
            // stay together (one add step takes them back).
            const int base = m_firstPlacement < 0 ? m_ordinal : m_firstPlacement + m_placed;
            // With three items in the list and record 0 refused, record 1 goes to index 1. The
            // next one accepted goes to 1 + 1 = 2, whether it is record 2 or record 5.
            append = false;
            return std::min(base, count);
        }
        append = !m_insertAfter;
        // m_next moves on with each insertion in add, which keeps the records in their copied
        // order behind the current item.
        return append ? count : m_next;
    }

    // Asks the builder whether the item may go at the next place; the
    // answer's insertion point is then the one AddItem uses.
    template <typename Ask>
    bool mayAdd(Ask ask, int& command)
    {
        bool append = false;
        const int at = placement(append);
        // Pasting in front also ends up here when the place is the end of the list, as with an
        // empty program. The builder is then asked with -1, its value for appending.
        if (append || at >= m_t.list->GetCount()) {
            command = B::CommandAdd;
            return ask(-1) != FALSE;
        }
        command = B::CommandInsert;
        return ask(at) != FALSE;
    }

    // Adds the new transfer and returns it.
    CUSBTransfer* add(int command, int level, int type)
    {
        const int before = m_t.list->GetCount();
        bool append = false;
        const int at = placement(append);
        if (command == B::CommandAdd)
            m_t.builder->SetInsertPosition(-1, -1, -1, -1, -1);
        else
            m_t.builder->SetInsertPosition(at, -1, -1, -1, -1);
        m_t.builder->AddItem(command, level, type);
        // The builder reports no failure itself, so the list count tells. Without exactly one new
        // transfer the placement counters stay as they were and the caller gets null.
        if (m_t.list->GetCount() != before + 1)
            return nullptr;
        const int index = command == B::CommandAdd ? m_t.list->GetCount() - 1 : at;
        // The first success fixes the anchor for later placements and for the start of the history
        // step.
        if (m_firstPlacement < 0)
            m_firstPlacement = index;
        ++m_placed;
        m_lastAppended = command == B::CommandAdd;
        // The next record goes behind this one. Without the step, following records would be
        // inserted in front of it and come out in reverse order.
        if (!m_lastAppended && m_after)
            ++m_next;
        return m_t.list->GetAt(index);
    }

    void packetOrEvent(const CUSBPacket& packet)
    {
        const bool isPacket = packet.IsPacket() != FALSE;
        const BYTE levelReason = isPacket ? ReasonPacket : ReasonEvent;
        // Editor kind 1 takes no loose packets or events; of the four levels it accepts
        // transactions alone.
        if (m_t.editorKind == 1) {
            refuse(levelReason);
            return;
        }
        const bool fits = speedFits(packet.GetSpeed());
        if (!isPacket) {
            const int code = packet.GetEventCode();
            // These event codes are refused in any program, before their speed is looked at.
            if (code == 1 || code == 5 || code == 9 || code == 13 || (code >= 17 && code <= 28)) {
                refuse(ReasonEvent);
                return;
            }
            if (code == B::EventBusIdle || code == B::EventKeepAlive) {
                // The two events have opposite rules: a bus idle with the HNP mark is refused in a
                // host program, a keep-alive in an emulation program.
                const bool refused = code == B::EventBusIdle ? packet.IsHNP() && !m_t.emulationProgram
                                                             : m_t.emulationProgram;
                if (refused) {
                    refuse(ReasonEvent);
                    return;
                }
                if (!fits) {
                    refuse(ReasonSpeed | ReasonEvent);
                    return;
                }
            } else if (!fits) {
                // Other events go in whatever their speed; the mismatch is
                // still named should the warning be shown.
                m_result.reasons |= ReasonSpeed;
            }
        } else {
            const int pid = packet.GetPid();
            if (m_t.emulationProgram && (pid == CUSBPacket::PidSplit || pid == CUSBPacket::PidPre)) {
                refuse(ReasonPacket);
                return;
            }
            if (!fits) {
                // Both bits are set, so the message names the mismatch and the kind of record it
                // hit.
                refuse(ReasonSpeed | ReasonPacket);
                return;
            }
        }
        const int type = isPacket ? packet.GetPid() : packet.GetEventCode();
        int command = 0;
        // The hidden test comes first, so the builder is not asked about a record the user cannot
        // see. It is then refused like one the builder declines.
        const bool may = packet.IsHidden() == FALSE && mayAdd(
                                                           [&](int at) {
                                                               return isPacket ? m_t.builder->CanAddPacket(at, -1, -1, -1, type)
                                                                               : m_t.builder->CanAddEvent(at, -1, -1, -1, type);
                                                           },
                                                           command);
        if (!may) {
            refuse(levelReason);
            return;
        }
        CUSBTransfer* transfer = add(command, isPacket ? B::LevelPacket : B::LevelEvent, type);
        CUSBTransaction* t = firstTransaction(transfer);
        CUSBPacket* record = t ? t->GetPacketAt(0) : nullptr;
        if (!record) {
            refuse(levelReason);
            return;
        }
        *record = packet;
        seen(packet.GetSpeed());
        // Must follow the assignment above, which overwrites the whole record the builder made.
        // The port and the display flags are set afterwards for the same reason.
        m_t.builder->ResetPacketFields(record);
        record->SetDataExpanded(FALSE);
        record->SetRowExpanded(TRUE);
        record->SetPort(1);
    }

    void transaction(const CUSBTransaction& source)
    {
        const CUSBPacket* first = source.GetPacketAt(0);
        const bool pre = first && first->IsPacket() && first->GetPid() == CUSBPacket::PidPre;
        // Behind a preamble the second packet has the speed that counts, as the PRE itself is not
        // sent at low speed. With no packets the transaction's own speed is used.
        const CUSBPacket* speedPacket = pre && source.GetPacketAt(1) ? source.GetPacketAt(1) : first;
        const int speed = speedPacket ? speedPacket->GetSpeed() : source.GetSpeed();
        const int firstPid = first && first->IsPacket() ? first->GetPid() : -1;
        if (m_t.emulationProgram && (firstPid == CUSBPacket::PidSplit || firstPid == CUSBPacket::PidPre)) {
            refuse(ReasonTransaction);
            return;
        }
        // Editor kind 1 wants a transaction that opens with a token. An empty transaction or one
        // that opens with an event has firstPid -1 and is refused here as well.
        if (m_t.editorKind == 1 && firstPid != CUSBPacket::PidOut && firstPid != CUSBPacket::PidPing &&
            firstPid != CUSBPacket::PidIn && firstPid != CUSBPacket::PidSetup) {
            refuse(ReasonTransaction);
            return;
        }
        if (!speedFits(speed)) {
            refuse(ReasonSpeed | ReasonTransaction);
            return;
        }
        int type = source.GetType();
        // A transaction recorded with a preamble may carry the plain type, so it is moved to the
        // matching preamble type: 0 to IN, 1 to OUT and 4 to SETUP.
        if (pre && (type == 0 || type == 1 || type == 4))
            type = type == 0 ? CUSBTransaction::TypeAsyncInPre
                             : type == 1 ? CUSBTransaction::TypeAsyncOutPre : CUSBTransaction::TypeSetupPre;
        if (type == kSofTrain || type == kKeepAliveTrain) {
            const bool sof = type == kSofTrain;
            const int code = sof ? CUSBPacket::PidSof : static_cast<int>(B::EventKeepAlive);
            // A train of 5 packets becomes 5 items. A packet that fails sets the reason, and the
            // rest of the train is still tried.
            for (int i = 0; i < source.GetPacketCount(); ++i) {
                int command = 0;
                const bool may = mayAdd(
                    [&](int at) {
                        return sof ? m_t.builder->CanAddPacket(at, -1, -1, -1, code)
                                   : m_t.builder->CanAddEvent(at, -1, -1, -1, code);
                    },
                    command);
                if (!may || !add(command, sof ? B::LevelPacket : B::LevelEvent, code)) {
                    refuse(ReasonTransaction);
                    continue;
                }
                seen(speed);
            }
            return;
        }
        int command = 0;
        // A transaction without packets is refused before the builder is asked, since there would
        // be nothing to play.
        if (source.GetPacketCount() == 0 ||
            !mayAdd([&](int at) { return m_t.builder->CanAddTransaction(at, -1, -1, -1, type); }, command)) {
            refuse(ReasonTransaction);
            return;
        }
        CUSBTransfer* transfer = add(command, B::LevelTransaction, type);
        CUSBTransaction* target = firstTransaction(transfer);
        if (!target) {
            refuse(ReasonTransaction);
            return;
        }
        *target = source;
        // The assignment above brings back the recorded type, so the adjusted one has to be set
        // again.
        target->SetType(type, FALSE);
        // A recorded IN answered by a handshake: the program expects data
        // from the device instead.
        if (type == CUSBTransaction::TypeAsyncIn && target->GetPacketCount() >= 2) {
            const CUSBPacket* second = target->GetPacketAt(1);
            if (second->IsPacket() && isHandshake(second->GetPid())) {
                CUSBPacket data(CUSBPacket::PidData0, TRUE);
                data.SetSpeed(speed);
                data.SetHostPacket(FALSE);
                // The data packet takes the place of the handshake at index 1. No ACK is added
                // here, unlike in the import.
                target->SetPacketAt(1, &data);
            }
        }
        for (int i = 0; i < target->GetPacketCount(); ++i) {
            CUSBPacket* p = target->GetPacketAt(i);
            p->SetPort(1);
            p->SetDataExpanded(FALSE);
        }
        seen(speed);
        // Comes last, so that the refresh works on the final type, packets and ports and not on
        // what the builder had created.
        m_t.builder->RefreshTransfer(transfer);
    }

    void split(const CUSBSplit& source)
    {
        // Start/complete-split groups need a high-speed host, so a full- or low-speed program and
        // an emulation program refuse them before anything else is checked.
        if (m_t.programSpeed != CUSBPacket::SpeedHigh || m_t.emulationProgram) {
            refuse(ReasonSplit);
            return;
        }
        if (source.GetTransactionCount() > 2)
            return;  // skipped without a reason
        if (!speedFits(source.GetSpeed())) {
            refuse(ReasonSpeed | ReasonSplit);
            return;
        }
        const int type = source.GetType();
        int command = 0;
        if (source.IsHidden() ||
            !mayAdd([&](int at) { return m_t.builder->CanAddSplit(at, -1, -1, -1, type); }, command)) {
            refuse(ReasonSplit);
            return;
        }
        // The builder creates an item of the same split type first, which gives the copy a
        // transfer to live in; its content is then replaced by the recorded split.
        CUSBTransfer* transfer = add(command, B::LevelSplit, type);
        CUSBSplit* target = transfer ? transfer->GetSplitAt(0) : nullptr;
        if (!target) {
            refuse(ReasonSplit);
            return;
        }
        *target = source;
        target->SetPort(1);
        seen(source.GetSpeed());
        m_t.builder->RefreshTransfer(transfer);
    }

    void transfer(const CUSBTransfer& source)
    {
        // Whole transfers are for host programs. The reason text asks the user to copy from a
        // lower layer instead.
        if (m_t.emulationProgram || m_t.editorKind == 1) {
            refuse(ReasonTransfer);
            return;
        }
        if (!speedFits(source.GetSpeed())) {
            refuse(ReasonSpeed | ReasonTransfer);
            return;
        }
        const int type = source.GetType();
        int command = 0;
        if (source.IsHidden() ||
            !mayAdd([&](int at) { return m_t.builder->CanAddTransfer(at, -1, -1, -1, type); }, command)) {
            refuse(ReasonTransfer);
            return;
        }
        CUSBTransfer* target = add(command, B::LevelTransfer, type);
        if (!target) {
            refuse(ReasonTransfer);
            return;
        }
        target->Assign(source);
        // Cleared after Assign, so that an origin taken over from the source does not remain in
        // the pasted transfer.
        target->SetOrigin(nullptr);
        target->SetPort(1);
        target->SetExpanded(TRUE, TRUE);
        seen(source.GetSpeed());
        m_t.builder->RefreshTransfer(target);
    }

    // Held by reference, so the target must outlive the paster. Paste ensures this, as its paster
    // lives within the call.
    const STarget& m_t;
    CTracePosition m_current;
    bool m_after;
    BOOL m_toggleScope = TRUE;
    bool m_insertAfter = false;
    bool m_lastAppended = false;
    int m_next = 0;
    int m_oldCount = 0;
    int m_ordinal = 0;
    // -1 until the first item is in. placement and Finish both take a negative value to mean that
    // nothing has been pasted yet.
    int m_firstPlacement = -1;
    int m_placed = 0;
    SResult m_result;
};

} // namespace

CString RefusalMessage(BYTE reasons)
{
    CString text = kWarningHead;
    // The lines follow this fixed order and appear once each, however many records were refused
    // and in whatever order.
    for (BYTE bit : {ReasonSpeed, ReasonEvent, ReasonPacket, ReasonTransfer, ReasonTransaction, ReasonSplit})
        if (reasons & bit)
            text += reasonLine(bit);
    return text;
}

SResult Paste(const STarget& target, const std::vector<SRecord>& records, const CTracePosition& current, bool after)
{
    // List and builder are required and used without further checks from here on. The history and
    // the speed code may be null and are tested where they are used.
    if (!target.list || !target.builder)
        return SResult();
    CPaster paster(target, current, after);
    for (size_t i = 0; i < records.size(); ++i)
        paster.Record(static_cast<int>(i), records[i]);
    return paster.Finish();
}

} // namespace exrpaste
