// Control and data transfers built the way a trace holds them, for the tests
// of the transfer, its request decoding and the descriptor tables.
//
//   auto t = testsupport::MakeControlTransfer({0x80, 0x06, 0x00, 0x01, 0, 0, 0x12, 0}, deviceDescriptor);
#pragma once

#include "app/model/USBTransaction.h"
#include "app/model/USBTransfer.h"

#include <algorithm>
#include <memory>
#include <vector>

namespace testsupport {

using ByteVector = std::vector<BYTE>;

// The first data packet of a transaction.
inline CUSBPacket* FirstDataPacket(CUSBTransaction* transaction)
{
    for (int i = 0; i < transaction->GetPacketCount(); ++i) {
        CUSBPacket* p = transaction->GetPacketAt(i);
        const int pid = p->GetPid();
        if (p->IsPacket() && (pid == CUSBPacket::PidData0 || pid == CUSBPacket::PidData1 ||
                              pid == CUSBPacket::PidData2 || pid == CUSBPacket::PidMData))
            return p;
    }
    return nullptr;
}

// A plain split holding one transaction of a type with its default packets,
// the payload of its data packet (when it has one), every packet at a speed.
inline CUSBSplit* AppendPlain(CUSBTransfer& transfer, int transactionType, const ByteVector& payload = {},
                              int speed = CUSBPacket::SpeedHigh)
{
    CUSBSplit* split = transfer.AppendNewSplit(CUSBSplit::TypePlain, FALSE);
    split->AddTransaction(transactionType, TRUE);
    CUSBTransaction* transaction = split->GetTransactionAt(0);
    if (CUSBPacket* data = FirstDataPacket(transaction))
        data->GetPayload().SetBytes(payload.empty() ? nullptr : payload.data(), static_cast<int>(payload.size()));
    transaction->SetSpeed(speed);
    return split;
}

// A control transfer as a trace holds it: a SETUP stage carrying the setup
// bytes, the data stage in packets of up to 64 bytes (IN for a
// device-to-host request, else OUT), and a zero-length status stage the
// other way. Every stage at the given speed.
inline std::unique_ptr<CUSBTransfer> MakeControlTransfer(const ByteVector& setup, const ByteVector& data = {},
                                                         int speed = CUSBPacket::SpeedHigh)
{
    auto transfer = std::make_unique<CUSBTransfer>();
    transfer->SetType(CUSBTransfer::TypeControl, FALSE);
    AppendPlain(*transfer, CUSBTransaction::TypeSetup, setup, speed);
    const bool in = !setup.empty() && (setup[0] & 0x80);
    for (size_t at = 0; at < data.size(); at += 64) {
        const size_t n = std::min<size_t>(64, data.size() - at);
        AppendPlain(*transfer, in ? CUSBTransaction::TypeAsyncIn : CUSBTransaction::TypeAsyncOut,
                    ByteVector(data.begin() + static_cast<std::ptrdiff_t>(at),
                               data.begin() + static_cast<std::ptrdiff_t>(at + n)),
                    speed);
    }
    AppendPlain(*transfer, in ? CUSBTransaction::TypeAsyncOut : CUSBTransaction::TypeAsyncIn, {}, speed);
    return transfer;
}

} // namespace testsupport
