// Reading a generated exerciser program back as a test sees it: the runs of
// its items ("SOF*50 IN") and its stages with their setup bytes, address,
// endpoint and data.
#pragma once

#include "app/capture/TransferList.h"
#include "app/model/USBTransaction.h"
#include "app/model/USBTransfer.h"

#include <string>
#include <vector>

namespace exrtest {

// The first record of a transfer, or null.
inline const CUSBPacket* FirstRecord(const CUSBTransfer* transfer)
{
    const CUSBSplit* split = transfer ? transfer->GetSplitAt(0) : nullptr;
    const CUSBTransaction* transaction = split ? split->GetTransactionAt(0) : nullptr;
    return transaction ? transaction->GetPacketAt(0) : nullptr;
}

// The name of a transfer by its first record: the PID or the bus event.
inline std::string Label(const CUSBTransfer* transfer)
{
    const CUSBPacket* record = FirstRecord(transfer);
    if (!record)
        return "?";
    if (!record->IsPacket()) {
        switch (record->GetEventCode()) {
        case 2: return "Bus_Idle";
        case 4: return "Resume";
        case 6: return "Bus_Reset";
        case 11: return "Disconnect";
        case 12: return "Keep_Alive";
        case 14: return "Connect";
        default: return "event" + std::to_string(record->GetEventCode());
        }
    }
    switch (record->GetPid()) {
    case CUSBPacket::PidOut: return "OUT";
    case CUSBPacket::PidIn: return "IN";
    case CUSBPacket::PidSetup: return "SETUP";
    case CUSBPacket::PidSof: return "SOF";
    case CUSBPacket::PidSplit: return "SPLIT";
    case CUSBPacket::PidPre: return "PRE";
    case CUSBPacket::PidPing: return "PING";
    default: return "pid" + std::to_string(record->GetPid());
    }
}

// The transfers' labels, a run of equal ones written "LABEL*n".
inline std::string Runs(const CTransferList& list)
{
    std::string out;
    for (int i = 0; i < list.GetCount();) {
        const std::string label = Label(list.GetAt(i));
        int n = 1;
        while (i + n < list.GetCount() && Label(list.GetAt(i + n)) == label)
            ++n;
        if (!out.empty())
            out += ' ';
        out += label;
        if (n > 1)
            out += "*" + std::to_string(n);
        i += n;
    }
    return out;
}

inline std::vector<BYTE> HexBytes(const CString& text)
{
    std::vector<BYTE> out;
    std::string digits;
    for (int i = 0; i < text.GetLength(); ++i)
        if (isxdigit(static_cast<unsigned char>(text[i])))
            digits += text[i];
    for (size_t i = 0; i + 1 < digits.size(); i += 2)
        out.push_back(static_cast<BYTE>(std::stoi(digits.substr(i, 2), nullptr, 16)));
    return out;
}

// One stage of a program: a transfer that is no SOF or keep-alive wait.
struct Stage
{
    std::string kind;       // "T<transaction type>" or "S<split type>"
    std::vector<BYTE> setup; // the data of a SETUP token's transaction
    int waitsBefore = 0;    // SOFs and keep-alives since the stage before
    int address = -1;       // of the first token
    int endpoint = -1;
    bool hasData = false;
    int dataBytes = -1;     // payload bytes of the first data packet
    bool fromBlock = false; // that payload references a data block
    const CUSBTransfer* transfer = nullptr;
};

inline std::vector<Stage> Stages(const CTransferList& list)
{
    std::vector<Stage> stages;
    int waits = 0;
    for (int i = 0; i < list.GetCount(); ++i) {
        const CUSBTransfer* transfer = list.GetAt(i);
        const std::string label = Label(transfer);
        if (label == "SOF" || label == "Keep_Alive") {
            ++waits;
            continue;
        }
        const CUSBPacket* first = FirstRecord(transfer);
        if (!first || !first->IsPacket())
            continue; // a bus event
        Stage stage;
        stage.transfer = transfer;
        stage.waitsBefore = waits;
        waits = 0;
        const CUSBSplit* split = transfer->GetSplitAt(0);
        stage.kind = split->GetType() != CUSBSplit::TypePlain
                         ? "S" + std::to_string(split->GetType())
                         : "T" + std::to_string(split->GetTransactionAt(0)->GetType());
        for (int x = 0; x < split->GetTransactionCount(); ++x) {
            const CUSBTransaction* transaction = split->GetTransactionAt(x);
            bool setupToken = false;
            for (int p = 0; p < transaction->GetPacketCount(); ++p) {
                const CUSBPacket* packet = transaction->GetPacketAt(p);
                if (!packet->IsPacket())
                    continue;
                const int pid = packet->GetPid();
                if (pid == CUSBPacket::PidOut || pid == CUSBPacket::PidIn || pid == CUSBPacket::PidSetup) {
                    setupToken = setupToken || pid == CUSBPacket::PidSetup;
                    if (stage.address < 0) {
                        stage.address = packet->GetFieldValue(CUSBPacket::FieldAddress);
                        stage.endpoint = packet->GetFieldValue(CUSBPacket::FieldEndpoint);
                    }
                }
                const bool data = pid == CUSBPacket::PidData0 || pid == CUSBPacket::PidData1 ||
                                  pid == CUSBPacket::PidData2 || pid == CUSBPacket::PidMData;
                if (data && !stage.hasData) {
                    stage.hasData = true;
                    stage.fromBlock = packet->GetPayload().UsesDataBlock() != FALSE;
                    stage.dataBytes = packet->GetPayloadByteCount();
                    if (setupToken)
                        stage.setup = HexBytes(packet->GetPayload().GetHexText());
                }
            }
        }
        stages.push_back(stage);
    }
    return stages;
}

} // namespace exrtest
