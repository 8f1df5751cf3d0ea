// A page of transfers for the interpreter tests, and the helpers that build
// its transfers, positions and assignments.
#pragma once

#include "app/hld/HLDAssginProtocolsData.h"
#include "app/hld/HLDInterpreterList.h"
#include "app/model/HLDInterpreter.h"
#include "app/model/USBPacket.h"
#include "app/model/USBSplit.h"
#include "app/model/USBTransaction.h"
#include "app/model/USBTransfer.h"

#include "support/TransferFixtures.h"

#include <memory>
#include <string>
#include <vector>

namespace hldtest {

using testsupport::AppendPlain;
using testsupport::ByteVector;

// One page of transfers; splits and transactions are numbered through the
// page in transfer order, as the trace's time-ordered lists are for
// traffic without overlap.
class CPageTrace : public IHLDTrace
{
public:
    CUSBTransfer* Add(std::unique_ptr<CUSBTransfer> transfer)
    {
        m_transfers.push_back(std::move(transfer));
        return m_transfers.back().get();
    }
    int Count() const { return static_cast<int>(m_transfers.size()); }

    CUSBTransfer* GetHLDTransfer(int page, int index) override
    {
        return page == 0 && index >= 0 && index < Count() ? m_transfers[static_cast<size_t>(index)].get() : nullptr;
    }
    CUSBSplit* GetHLDSplit(int page, int index) override
    {
        int transfer = -1;
        return splitAt(page, index, transfer);
    }
    CUSBTransaction* GetHLDTransaction(int page, int index) override
    {
        int transfer = -1;
        return transactionAt(page, index, transfer);
    }
    void ConvertHLDPosition(CTracePosition& out, const CTracePosition& position, DWORD mask) override
    {
        out = CTracePosition();
        int transfer = -1;
        if (mask != 15)
            return;
        if (position.GetLevelMask() == 7)
            splitAt(position.GetPage(), position.GetSplitIndex(), transfer);
        else if (position.GetLevelMask() == 3)
            transactionAt(position.GetPage(), position.GetTransactionIndex(), transfer);
        else if (position.GetLevelMask() == 15)
            transfer = position.GetTransferIndex();
        if (transfer >= 0)
            out.Set(position.GetPage(), transfer, 15);
    }

private:
    CUSBSplit* splitAt(int page, int index, int& transfer) const
    {
        int n = 0;
        for (int t = 0; page == 0 && t < Count(); ++t)
            for (int s = 0; s < m_transfers[static_cast<size_t>(t)]->GetSplitCount(); ++s, ++n)
                if (n == index) {
                    transfer = t;
                    return m_transfers[static_cast<size_t>(t)]->GetSplitAt(s);
                }
        return nullptr;
    }
    CUSBTransaction* transactionAt(int page, int index, int& transfer) const
    {
        int n = 0;
        for (int t = 0; page == 0 && t < Count(); ++t)
            for (int s = 0; s < m_transfers[static_cast<size_t>(t)]->GetSplitCount(); ++s) {
                CUSBSplit* split = m_transfers[static_cast<size_t>(t)]->GetSplitAt(s);
                for (int i = 0; i < split->GetTransactionCount(); ++i, ++n)
                    if (n == index) {
                        transfer = t;
                        return split->GetTransactionAt(i);
                    }
            }
        return nullptr;
    }

    std::vector<std::unique_ptr<CUSBTransfer>> m_transfers;
};

inline std::unique_ptr<CUSBTransfer> Control(int address, const ByteVector& setup, const ByteVector& data = {})
{
    auto transfer = testsupport::MakeControlTransfer(setup, data, CUSBPacket::SpeedFull);
    transfer->SetDeviceAddress(address);
    transfer->SetEndpoint(0);
    return transfer;
}

// One interrupt or bulk transaction of an endpoint, as the trace holds it
// outside a control transfer.
inline std::unique_ptr<CUSBTransfer> Lone(int address, int endpoint, int transactionType, const ByteVector& data = {})
{
    auto transfer = std::make_unique<CUSBTransfer>();
    transfer->SetType(CUSBTransfer::TypeNone, FALSE);
    AppendPlain(*transfer, transactionType, data, CUSBPacket::SpeedFull);
    transfer->SetDeviceAddress(address);
    transfer->SetEndpoint(endpoint);
    return transfer;
}

inline CTracePosition TransferAt(int index)
{
    CTracePosition position;
    position.Set(0, index, 15);
    return position;
}

inline CTracePosition SplitAt(int index)
{
    CTracePosition position;
    position.Set(0, index, 7);
    return position;
}

inline CTracePosition TransactionAt(int index)
{
    CTracePosition position;
    position.Set(0, index, 3);
    return position;
}

inline void Assign(CHLDAssginProtocolsData& set, BYTE address, int type, const ByteVector& endpoints,
            const ByteVector& directions)
{
    CByteArray e;
    CByteArray d;
    for (BYTE b : endpoints)
        e.Add(b);
    for (BYTE b : directions)
        d.Add(b);
    set.AddProtocol(address, e, d, type);
}

// The caption the list's interpreter gives the transfer; "-" when it has
// no interpreter or no caption.
inline std::string CaptionOf(CHLDInterpreterList& list, int transfer)
{
    CHLDInterpreter* interpreter = list.FindInterpreter(TransferAt(transfer), 15);
    if (!interpreter)
        return "-";
    interpreter->Interpret(TransferAt(transfer));
    CHLDTransferInfo* info = interpreter->FindItem(TransferAt(transfer));
    return info ? info->GetCommand().c_str() : "-";
}

// Gives the last packet of every transaction of the transfer's first split
// the handshake PID.
inline void SetHandshake(CUSBTransfer& transfer, int pid)
{
    CUSBSplit* split = transfer.GetSplitAt(0);
    for (int i = 0; split && i < split->GetTransactionCount(); ++i) {
        CUSBTransaction* t = split->GetTransactionAt(i);
        t->GetPacketAt(t->GetPacketCount() - 1)->SetPid(pid);
    }
}

// The packets of an item, deleted with the holder.
struct SPackets
{
    CObArray array;
    ~SPackets()
    {
        for (INT_PTR i = 0; i < array.GetSize(); ++i)
            delete array[i];
    }
};

} // namespace hldtest
