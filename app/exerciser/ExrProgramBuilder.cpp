#include "app/exerciser/ExrProgramBuilder.h"

#include "app/capture/TransferList.h"
#include "app/model/CRC.h"
#include "app/model/DataBlockList.h"
#include "app/model/USBTransaction.h"
#include "app/model/USBTransfer.h"
#include "app/projects/ExrProgram.h"
#include "common/ConvertBases.h"
#include "platform/App.h"

#include <vector>

namespace {

// The five bits in the order the packet's CRC5 field takes them: the first
// bit on the wire lowest.
DWORD reverse5(BYTE v)
{
    DWORD r = 0;
    for (int i = 0; i < 5; ++i)
        if (v & (1 << i))
            r |= 1u << (4 - i);
    return r;
}

void setField(CUSBPacket* packet, int field, DWORD value)
{
    packet->SetFieldText(field, FormatString("%u", value), 0);
}

bool isTokenPid(int pid)
{
    return pid == CUSBPacket::PidOut || pid == CUSBPacket::PidPing || pid == CUSBPacket::PidIn ||
           pid == CUSBPacket::PidSetup;
}

bool isHandshakePid(int pid)
{
    return pid == CUSBPacket::PidAck || pid == CUSBPacket::PidNyet || pid == CUSBPacket::PidNak ||
           pid == CUSBPacket::PidStall;
}

bool isDataPid(int pid)
{
    return pid == CUSBPacket::PidData0 || pid == CUSBPacket::PidData1 || pid == CUSBPacket::PidData2 ||
           pid == CUSBPacket::PidMData;
}

// Bus-event codes with a fixed duration in a program.
enum EventCode
{
    EventBusIdle = 2,
    EventResume = 4,
    EventBusReset = 6,
    EventDisconnect = 11,
    EventConnect = 14
};

} // namespace

CExrProgramBuilder::CExrProgramBuilder() : m_pApp(AfxGetApp()) {}

CExrProgramBuilder::~CExrProgramBuilder() = default;

void CExrProgramBuilder::SetTransferList(CTransferList* list)
{
    m_dFrameStart = 0.0;
    m_dNextFrameStart = 0.0;
    m_pList = list;
}

BYTE CExrProgramBuilder::GetSpeed() const
{
    return m_pProgram ? m_pProgram->GetSpeed() : 1;
}

void CExrProgramBuilder::SetSpeed(BYTE speed)
{
    if (m_pProgram)
        m_pProgram->SetSpeed(speed);
}

DWORD CExrProgramBuilder::GetMode() const
{
    return m_pProgram ? m_pProgram->GetMode() : 1;
}

DWORD CExrProgramBuilder::GetSpeedCode() const
{
    return m_pSpeedCode ? *m_pSpeedCode : 0;
}

void CExrProgramBuilder::SetInsertPosition(int transfer, int split, int transaction, int packet, int reserved)
{
    m_nTransfer = transfer;
    m_nSplit = split;
    m_nTransaction = transaction;
    m_nPacket = packet;
    m_nReserved = reserved;
}

void CExrProgramBuilder::AddItem(int code, int level, int /*type*/)
{
    m_nRequestedLevel = level;
    switch (code) {
    case CommandRenumber:
        renumber();
        break;
    case CommandFullSpeedTiming:
    case CommandLowSpeedTiming:
    case CommandHighSpeedTiming:
        if (m_pSpeedCode)
            *m_pSpeedCode = static_cast<DWORD>(code);
        renumber();
        break;
    default:
        break;
    }
}

void CExrProgramBuilder::UpdateDataToggles(int transferIndex)
{
    if (m_pList)
        m_pList->UpdateDataToggles(transferIndex, 0);
}

void CExrProgramBuilder::renumber()
{
    if (!m_pList)
        return;
    int transfers = 0, splits = 0, transactions = 0, packets = 0, events = 0;
    for (int t = 0; t < m_pList->GetCount(); ++t) {
        CUSBTransfer* transfer = m_pList->GetAt(t);
        if (transfer->GetType() != CUSBTransfer::TypeNone)
            transfer->SetDefaultName(FormatString("%d", transfers++));
        for (int s = 0; s < transfer->GetSplitCount(); ++s) {
            CUSBSplit* split = transfer->GetSplitAt(s);
            if (split->GetType() != CUSBSplit::TypePlain)
                split->SetCaption(FormatString("%d", splits++));
            for (int n = 0; n < split->GetTransactionCount(); ++n) {
                CUSBTransaction* transaction = split->GetTransactionAt(n);
                if (transaction->GetType() != CUSBTransaction::TypeSingle)
                    transaction->SetCaption(FormatString("%d", transactions++));
                for (int p = 0; p < transaction->GetPacketCount(); ++p) {
                    CUSBPacket* packet = transaction->GetPacketAt(p);
                    packet->SetName(FormatString("%d", packet->IsPacket() ? packets++ : events++));
                }
            }
        }
    }
}

BOOL CExrProgramBuilder::RefreshTransfer(CUSBTransfer* transfer)
{
    if (!transfer)
        return FALSE;
    const BYTE speed = GetSpeed();
    const DWORD address = transfer->GetDeviceAddress();
    const DWORD endpoint = transfer->GetEndpoint();
    const BOOL host = GetMode() ? TRUE : FALSE;

    for (int s = 0; s < transfer->GetSplitCount(); ++s) {
        CUSBSplit* split = transfer->GetSplitAt(s);
        for (int n = 0; n < split->GetTransactionCount(); ++n) {
            CUSBTransaction* transaction = split->GetTransactionAt(n);
            // Who sends the token, the data and the handshake.
            BOOL tokenSide = host, dataSide = host, handshakeSide = host;
            BOOL splitSeen = FALSE;
            for (int p = 0; p < transaction->GetPacketCount(); ++p) {
                CUSBPacket* packet = transaction->GetPacketAt(p);
                packet->SetSpeed(speed);
                if (!packet->IsPacket()) {
                    switch (packet->GetEventCode()) {
                    case EventBusIdle:
                        packet->SetDuration(packet->IsHNP() ? 0.004 : 0.001);
                        break;
                    case EventResume:
                        packet->SetDuration(0.020);
                        break;
                    case EventBusReset:
                        packet->SetDuration(0.010);
                        break;
                    case EventDisconnect:
                        packet->SetDuration(0.002);
                        break;
                    case EventConnect:
                        packet->SetDuration(0.001);
                        break;
                    default:
                        break;
                    }
                    continue;
                }
                const int pid = packet->GetPid();
                if (isTokenPid(pid)) {
                    if (m_nEmulation == 1)
                        packet->SetFieldText(CUSBPacket::FieldAddress, "XXXXXXX", 4);
                    else
                        setField(packet, CUSBPacket::FieldAddress, address & 0x7F);
                    setField(packet, CUSBPacket::FieldEndpoint, endpoint & 0x0F);
                    SetTokenCRC5(packet);
                    packet->SetHostPacket(tokenSide);
                    if (pid == CUSBPacket::PidIn) {
                        dataSide = !tokenSide;
                        handshakeSide = splitSeen ? !tokenSide : tokenSide;
                    } else {
                        dataSide = tokenSide;
                        handshakeSide = !tokenSide;
                    }
                } else if (pid == CUSBPacket::PidSof) {
                    setField(packet, CUSBPacket::FieldFrame, m_nNextFrame & 0x7FFu);
                    SetTokenCRC5(packet);
                    packet->SetHostPacket(tokenSide);
                } else if (isHandshakePid(pid)) {
                    packet->SetHostPacket(handshakeSide);
                    if (GetMode() == 0 && !handshakeSide) {
                        // A program that only listens expects no answer of
                        // its own.
                        transaction->RemovePacketAt(p);
                        --p;
                        continue;
                    }
                } else if (isDataPid(pid)) {
                    FillDataPacket(packet);
                    packet->SetHostPacket(dataSide);
                } else if (pid == CUSBPacket::PidSplit) {
                    setField(packet, CUSBPacket::FieldHubAddress, 0);
                    setField(packet, CUSBPacket::FieldHubPort, 0);
                    setField(packet, CUSBPacket::FieldS, 0);
                    setField(packet, CUSBPacket::FieldE, 0);
                    SetTokenCRC5(packet);
                    packet->SetHostPacket(tokenSide);
                    splitSeen = TRUE;
                } else if (pid == CUSBPacket::PidPre) {
                    packet->SetHostPacket(tokenSide);
                } else if (pid == CUSBPacket::PidUserDefined) {
                    if (speed == 0) {
                        setField(packet, CUSBPacket::FieldHSynch, 0x80000000u);
                        packet->SetRawBytesText("FFFFFFFFFE", 2);
                    } else {
                        setField(packet, CUSBPacket::FieldSynch, 0x80);
                    }
                }
                // The high-speed end of packet of what the board sends.
                if (speed == 0 && packet->IsHostPacket() && pid != CUSBPacket::PidPre &&
                    pid != CUSBPacket::PidUserDefined) {
                    if (pid == CUSBPacket::PidSof) {
                        const BYTE eop[] = {0xFF, 0xFF, 0xFF, 0xFF, 0xFE};
                        packet->SetRawBytes(eop, 5);
                    } else {
                        const BYTE eop[] = {0xFE};
                        packet->SetRawBytes(eop, 1);
                    }
                }
            }
        }
    }
    return TRUE;
}

void CExrProgramBuilder::RetimeTransfer(CUSBTransfer* transfer)
{
    RefreshTransfer(transfer);
    SetInsertPosition(-1, -1, -1, -1, -1);
    const DWORD speedCode = GetSpeedCode();
    AddItem(IsAutoRefresh() && speedCode ? static_cast<int>(speedCode) : CommandRenumber, -1, -1);
    UpdateDataToggles(-1);
}

void CExrProgramBuilder::FillDataPacket(CUSBPacket* packet)
{
    if (!packet)
        return;
    const CDataPattern& payload = packet->GetPayload();
    if (payload.HasMask()) {
        packet->SetFieldText(CUSBPacket::FieldCRC16, "XXXX", 3);
        return;
    }
    CString hex;
    if (payload.UsesDataBlock()) {
        const CDataBlock* block = m_pDataBlocks ? m_pDataBlocks->GetAt(payload.GetDataBlockIndex()) : nullptr;
        if (block) {
            if (block->HasDontCare()) {
                packet->SetFieldText(CUSBPacket::FieldCRC16, "XXXX", 3);
                return;
            }
            CDataPattern bits;
            bits.SetBinText(block->GetDataString());
            hex = bits.GetHexText();
        }
    } else {
        hex = payload.GetHexText();
    }
    setField(packet, CUSBPacket::FieldCRC16, CalcDataCRC(hex));
}

void CExrProgramBuilder::SetTokenCRC5(CUSBPacket* packet)
{
    if (!packet || !packet->IsPacket())
        return;
    if (packet->HasDontCareField()) {
        packet->SetFieldText(CUSBPacket::FieldCRC5, "XXXXX", 5);
        return;
    }
    CCRC crc(5);
    DWORD bits = 0;
    int count = 11;
    const int pid = packet->GetPid();
    if (isTokenPid(pid)) {
        bits = static_cast<DWORD>(packet->GetFieldValue(CUSBPacket::FieldEndpoint)) * 128 +
               static_cast<DWORD>(packet->GetFieldValue(CUSBPacket::FieldAddress));
    } else if (pid == CUSBPacket::PidSof) {
        bits = static_cast<DWORD>(packet->GetFieldValue(CUSBPacket::FieldFrame));
    } else if (pid == CUSBPacket::PidSplit) {
        // Hub address in the lowest bits, the endpoint type in the highest.
        bits = static_cast<DWORD>(packet->GetFieldValue(CUSBPacket::FieldHubAddress)) |
               static_cast<DWORD>(packet->GetFieldValue(CUSBPacket::FieldSC)) << 7 |
               static_cast<DWORD>(packet->GetFieldValue(CUSBPacket::FieldHubPort)) << 8 |
               static_cast<DWORD>(packet->GetFieldValue(CUSBPacket::FieldS)) << 15 |
               static_cast<DWORD>(packet->GetFieldValue(CUSBPacket::FieldE)) << 16 |
               static_cast<DWORD>(packet->GetFieldValue(CUSBPacket::FieldET)) << 17;
        count = 19;
    } else {
        return;
    }
    setField(packet, CUSBPacket::FieldCRC5, reverse5(crc.GetCRC5(bits, count)));
}

WORD CExrProgramBuilder::CalcDataCRC(const CString& hexText)
{
    CString text = hexText;
    if (text.GetLength() % 2)
        text = "0" + text;
    // A character that is no hex digit counts as 0.
    std::vector<unsigned char> bytes(static_cast<size_t>(text.GetLength() / 2));
    CConvertBases::HexToByte(text, bytes.data(), nullptr);
    // CRC-16 with the generator 0x8005, bits least significant first: the
    // reflected register shifts right under 0xA001.
    WORD reg = 0xFFFF;
    for (const unsigned char byte : bytes) {
        reg ^= byte;
        for (int bit = 0; bit < 8; ++bit)
            reg = (reg & 1) ? static_cast<WORD>((reg >> 1) ^ 0xA001) : static_cast<WORD>(reg >> 1);
    }
    return static_cast<WORD>(~reg);
}
