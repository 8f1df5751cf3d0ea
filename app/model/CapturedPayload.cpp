#include "app/model/CapturedPayload.h"

#include "app/model/USBPacket.h"
#include "app/model/USBSplit.h"
#include "app/model/USBTransaction.h"
#include "app/model/USBTransfer.h"

namespace capturedpayload {

bool Delivers(const CUSBTransaction& transaction, int endpointKind)
{
    int index = -1;
    if (!transaction.FindDataPid(&index))
        return false;
    if (endpointKind == 1)
        return true;
    const int pid = transaction.GetHandshakePid() & 0xFF;
    if (pid == CUSBPacket::PidAck)
        return true;
    if (pid == CUSBPacket::PidNyet)
        return transaction.GetDirection() == CUSBTransaction::DirectionOut;
    if (pid != 0 || endpointKind == 2 || endpointKind == 3)
        return false;
    const CUSBPacket* data = transaction.GetPacketAt(index);
    return data && !data->HasErrors();
}

int OfSplit(const CUSBSplit& split, int endpointKind)
{
    int bytes = 0;
    switch (split.GetType()) {
    case CUSBSplit::TypePlain:
        for (int i = 0; i < split.GetTransactionCount(); ++i) {
            const CUSBTransaction* transaction = split.GetTransactionAt(i);
            switch (transaction ? transaction->GetType() : -1) {
            case CUSBTransaction::TypeIsoIn:
            case CUSBTransaction::TypeIsoOut:
                bytes += transaction->GetDataLength();
                break;
            case CUSBTransaction::TypeAsyncIn:
            case CUSBTransaction::TypeAsyncInPre:
            case CUSBTransaction::TypeAsyncOut:
            case CUSBTransaction::TypeAsyncOutPre:
                if (Delivers(*transaction, endpointKind))
                    bytes += transaction->GetDataLength();
                break;
            default:
                break;
            }
        }
        return bytes;
    case CUSBSplit::TypeSetup:
        return 0;
    case CUSBSplit::TypeIsoIn:
    case CUSBSplit::TypeIsoOut:
        // An isochronous payload may come in several parts.
        for (int i = 0; i < split.GetTransactionCount(); ++i)
            if (const CUSBTransaction* transaction = split.GetTransactionAt(i))
                bytes += transaction->GetDataLength();
        return bytes;
    default: {
        if (!split.IsSuccessful())
            return 0;
        int index = -1;
        split.FindDataPid(&index, nullptr);
        const CUSBTransaction* carrier = split.GetTransactionAt(index);
        return carrier ? carrier->GetDataLength() : 0;
    }
    }
}

int OfTransfer(const CUSBTransfer& transfer)
{
    const int kind = transfer.GetEndpointKind();
    int bytes = 0;
    for (int i = 0; i < transfer.GetSplitCount(); ++i)
        if (const CUSBSplit* split = transfer.GetSplitAt(i))
            bytes += OfSplit(*split, kind);
    return bytes;
}

} // namespace capturedpayload
