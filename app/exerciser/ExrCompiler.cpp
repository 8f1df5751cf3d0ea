#include "app/exerciser/ExrCompiler.h"

#include "app/capture/TransferList.h"
#include "app/hardware/MemoryImages.h"
#include "app/model/DataBlockList.h"
#include "app/model/DataPattern.h"
#include "app/model/USBPacket.h"
#include "app/model/USBSplit.h"
#include "app/model/USBTransaction.h"
#include "app/model/USBTransfer.h"
#include "app/projects/ExrProgram.h"

#include <algorithm>

namespace {

enum EventCode
{
    EventEndOfPacket = 1,
    EventBusIdle = 2,
    EventResume = 4,
    EventBusReset = 6,
    EventDisconnect = 11,
    EventKeepAlive = 12,
    EventCode14 = 14
};

constexpr int kSplitPlain = 9;
constexpr int kTransactionLone = 20;

bool IsToken(int pid)
{
    return pid == CUSBPacket::PidOut || pid == CUSBPacket::PidPing || pid == CUSBPacket::PidIn
        || pid == CUSBPacket::PidSetup;
}
bool IsHandshake(int pid)
{
    return pid == CUSBPacket::PidAck || pid == CUSBPacket::PidNyet || pid == CUSBPacket::PidNak
        || pid == CUSBPacket::PidStall;
}
bool IsData(int pid)
{
    return pid == CUSBPacket::PidData0 || pid == CUSBPacket::PidData2 || pid == CUSBPacket::PidData1
        || pid == CUSBPacket::PidMData;
}
bool IsPreambleType(int type) { return type >= 21 && type <= 23; }

int HexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

int FieldOrZero(const CUSBPacket& packet, int id)
{
    const int v = packet.GetFieldValue(id);
    return v < 0 ? 0 : v;
}

// Symbols of one bit of a full/low-speed packet: width code + 2, 5 for a
// position without a code.
int SymbolWidth(const CUSBPacket& packet, int position)
{
    const int code = position < 32 ? packet.GetBitWidthCode(position) : 255;
    return code >= 0 && code <= 3 ? code + 2 : 5;
}

int EopWidth(const CUSBPacket& packet, int which)
{
    const int code = packet.GetSecondBitWidthCode(which);
    return code >= 0 && code <= 3 ? code + 2 : 5;
}

// NRZI with bit stuffing on the lower lane: a '1' keeps the line level, a
// '0' toggles it; after six '1's in a row a stuffed bit (a toggle of 5
// symbols) follows when the packet asks for stuffing. The level starts at
// J for every packet and the run of '1's runs through all its parts.
class CFsBitWriter
{
public:
    CFsBitWriter(CExrEncoder& encoder, BOOL stuff) : m_encoder(encoder), m_bStuff(stuff) {}

    BOOL Bit(bool one, int width)
    {
        if (!one)
            m_nLevel ^= 1;
        if (!m_encoder.EmitSymbolsFs(m_nLevel, width))
            return FALSE;
        m_nOnes = one ? m_nOnes + 1 : 0;
        if (m_nOnes == 6 && m_bStuff) {
            m_nLevel ^= 1;
            m_nOnes = 0;
            return m_encoder.EmitSymbolsFs(m_nLevel, 5);
        }
        return TRUE;
    }

private:
    CExrEncoder& m_encoder;
    BOOL m_bStuff;
    int m_nLevel = 1;
    int m_nOnes = 0;
};

} // namespace

// --- construction -----------------------------------------------------------------------

CExrCompilerBase::CExrCompilerBase(CExerciserProgramRam* image, CTransferList* list, CExrProgram* program,
                                   CDataBlockList* dataBlocks, std::unique_ptr<CExrEncoder> encoder)
    : m_pProgram(program), m_pImage(image), m_pList(list), m_pDataBlocks(dataBlocks), m_encoder(std::move(encoder))
{
    m_pEncoder = m_encoder.get();
    if (m_pImage) {
        m_pImage->Allocate();
        m_pImage->Clear();
    }
    m_pEncoder->Attach(m_pImage);
}

CExrCompiler::CExrCompiler(CExerciserProgramRam* image, CTransferList* list, CExrProgram* program,
                           CDataBlockList* dataBlocks, BOOL fixedSpeedBoard)
    : CExrCompilerBase(image, list, program, dataBlocks,
                       fixedSpeedBoard ? std::unique_ptr<CExrEncoder>(new CExrEncoder2)
                                       : std::make_unique<CExrEncoder>())
{
}

COTGExrCompiler::COTGExrCompiler(CExerciserProgramRam* image, CTransferList* list, CExrProgram* program,
                                 CDataBlockList* dataBlocks)
    : CExrCompilerBase(image, list, program, dataBlocks, std::make_unique<CExrEncoder2>())
{
}

// --- helpers ---------------------------------------------------------------------------------

BOOL CExrCompilerBase::IsFullSpeedSplit(const CUSBSplit* split)
{
    if (!split || split->GetType() != kSplitPlain)
        return FALSE;
    for (int x = 0; x < split->GetTransactionCount(); ++x) {
        const CUSBTransaction* transaction = split->GetTransactionAt(x);
        if (!transaction)
            continue;
        for (int p = 0; p < transaction->GetPacketCount(); ++p) {
            const CUSBPacket* packet = transaction->GetPacketAt(p);
            if (!packet || !packet->IsPacket())
                continue;
            const int pid = packet->GetPid();
            if (pid == CUSBPacket::PidPing || pid == CUSBPacket::PidNyet || pid == CUSBPacket::PidData2
                || pid == CUSBPacket::PidSplit || pid == CUSBPacket::PidMData)
                return FALSE;
            if (pid == CUSBPacket::PidPre && packet->GetSpeed() == CUSBPacket::SpeedHigh)
                return FALSE;
        }
    }
    return TRUE;
}

CString CExrCompilerBase::HexToBitString(const CString& hexText)
{
    std::string hex = hexText.str();
    if (hex.size() % 2)
        hex.insert(hex.begin(), '0');
    std::string bits;
    bits.reserve(hex.size() * 4);
    for (size_t i = 0; i + 1 < hex.size(); i += 2) {
        for (char c : {hex[i + 1], hex[i]}) {
            const int v = HexDigit(c);
            for (int b = 0; b < 4; ++b)
                bits.push_back(v > 0 && ((v >> b) & 1) ? '1' : '0');
        }
    }
    return CString(bits.c_str());
}

CString CExrCompilerBase::PacketBitString(const CUSBPacket& packet, BOOL highSpeed)
{
    if (!packet.IsPacket())
        return CString();
    CString bits = packet.GetFieldText(highSpeed ? CUSBPacket::FieldHSynch : CUSBPacket::FieldSynch, 4, TRUE);
    for (int id = CUSBPacket::FieldPid; id <= CUSBPacket::FieldCRC16; ++id) {
        if (id == CUSBPacket::FieldData || !packet.HasField(id))
            continue;
        bits += packet.GetFieldText(id, 4, TRUE);
    }
    return bits;
}

CString CExrCompilerBase::payloadBits(const CUSBPacket& packet) const
{
    const CDataPattern& payload = packet.GetPayload();
    CString hex;
    if (payload.UsesDataBlock()) {
        // A block holding don't-care bits sends nothing.
        if (m_pDataBlocks && m_pDataBlocks->GetAt(payload.GetDataBlockIndex())) {
            hex = payload.GetDisplayText(CDataPattern::FormatHex, FALSE, m_pDataBlocks);
            for (char c : hex.str())
                if (HexDigit(c) < 0) {
                    hex.Empty();
                    break;
                }
        }
    } else {
        hex = payload.GetHexText();
    }
    return HexToBitString(hex);
}

BOOL CExrCompilerBase::isHighSpeedProgram() const { return m_pProgram && m_pProgram->GetSpeed() == 0; }

BOOL CExrCompilerBase::emitHeader(bool upper, int kind, int parameter, int dir, int bit0, int bit1)
{
    return upper ? m_pEncoder->EmitHeaderHs(bit0, bit1, parameter, dir, kind, 1)
                 : m_pEncoder->EmitHeaderFs(bit0, bit1, parameter, dir, kind, 1);
}

BOOL CExrCompilerBase::emitCountdown(bool upper, double seconds, BYTE state)
{
    return upper ? m_pEncoder->EmitCountdownHs(seconds, state) : m_pEncoder->EmitCountdownFs(seconds, state);
}

// --- the walk ------------------------------------------------------------------------------------

BOOL CExrCompilerBase::Compile()
{
    CExrEncoder& enc = *m_pEncoder;
    enc.Reset();
    if (!m_pProgram) {
        enc.Finish();
        return FALSE;
    }
    const DWORD mode = m_pProgram->GetMode();
    const WORD modeFlag = mode == 0 ? 1 : 0;
    if (!enc.EmitWordFs(modeFlag) || !enc.EmitWordHs(modeFlag)) {
        enc.Finish();
        return FALSE;
    }
    const bool hs = isHighSpeedProgram();
    const int transfers = m_pList ? m_pList->GetCount() : 0;
    for (int t = 0; t < transfers; ++t) {
        const CUSBTransfer* transfer = m_pList->GetAt(t);
        if (!transfer)
            continue;
        for (int s = 0; s < transfer->GetSplitCount(); ++s) {
            const CUSBSplit* split = transfer->GetSplitAt(s);
            if (!split)
                continue;
            const bool fs = IsFullSpeedSplit(split) != FALSE;
            for (int x = 0; x < split->GetTransactionCount(); ++x) {
                const CUSBTransaction* transaction = split->GetTransactionAt(x);
                if (!transaction)
                    continue;
                m_nRetry = transaction->HasOptionFlag() && transaction->GetOptionFlag() ? 1 : 0;
                m_bAfterSplit = false;
                for (int k = 0; k < transaction->GetPacketCount(); ++k) {
                    const CUSBPacket* item = transaction->GetPacketAt(k);
                    if (!item)
                        continue;
                    m_nHsBitCount = 0;
                    const bool packet = item->IsPacket() != FALSE;
                    const int pid = packet ? item->GetPid() : -1;
                    const bool eopEvent = !packet && item->GetEventCode() == EventEndOfPacket;
                    if (fs)
                        enc.SetStartFs(enc.GetLineFs(), item->IsLoopStart());
                    if (hs)
                        enc.SetStartHs(enc.GetLineHs(), item->IsLoopStart());
                    const CUSBPacket* marks = item;
                    int skip = 0;
                    if (pid == CUSBPacket::PidPre && IsPreambleType(transaction->GetType()))
                        skip = 1;
                    BOOL ok = TRUE;
                    if (fs)
                        ok = packet ? emitPacketFs(*transaction, k, marks) : EmitEventFs(*item);
                    if (ok && hs)
                        ok = packet ? emitPacketHs(*transaction, k) : EmitEventHs(*item);
                    if (!ok) {
                        enc.Finish();
                        return FALSE;
                    }
                    if (!eopEvent && pid != CUSBPacket::PidNoResponse) {
                        if (fs)
                            enc.SetEndFs(enc.GetLineFs() - 1, marks->IsLoopEnd());
                        if (hs) {
                            const bool host = marks->IsPacket() && marks->IsHostPacket();
                            enc.SetEndHs(enc.GetLineHs() - (host ? 3 : 1), marks->IsLoopEnd());
                        }
                    }
                    k += skip;
                }
            }
        }
    }
    enc.Finish();
    return TRUE;
}

// --- full/low-speed lane ----------------------------------------------------------------------------

BOOL CExrCompilerBase::emitPacketFs(const CUSBTransaction& transaction, int k, const CUSBPacket*& markSource)
{
    const CUSBPacket& packet = *transaction.GetPacketAt(k);
    CExrEncoder& enc = *m_pEncoder;
    const int pid = packet.GetPid();
    const DWORD mode = m_pProgram->GetMode();
    const bool host = packet.IsHostPacket() != FALSE;

    if (IsToken(pid) || pid == CUSBPacket::PidSplit) {
        const bool first = k == 0 || pid == CUSBPacket::PidSplit;
        if (mode == 0) {
            return emitHeader(false, first ? CExrEncoder::KindTimed : CExrEncoder::KindFollowing, 0, 1)
                && enc.EmitTokenWordsFs(pid, 0, FieldOrZero(packet, CUSBPacket::FieldAddress), 0,
                                        FieldOrZero(packet, CUSBPacket::FieldEndpoint), 0, 0, 0);
        }
        if (first) {
            if (!emitHeader(false, CExrEncoder::KindTimed, m_nRetry) || !enc.EmitTimeFs(packet.GetTime()))
                return FALSE;
        } else if (!emitHeader(false, CExrEncoder::KindFollowing)) {
            return FALSE;
        }
        return emitTokenBitsFs(packet) && emitEopFs(packet);
    }
    if (IsHandshake(pid)) {
        if (host)
            return emitHeader(false, CExrEncoder::KindHandshake) && emitHandshakeBitsFs(packet) && emitEopFs(packet);
        return mode != 0 ? emitHeader(false, CExrEncoder::KindHandshake, 0, 1) : TRUE;
    }
    if (IsData(pid)) {
        if (host)
            return emitHeader(false, CExrEncoder::KindData) && emitDataBitsFs(packet, FALSE) && emitEopFs(packet);
        if (!emitHeader(false, CExrEncoder::KindData, 0, 1))
            return FALSE;
        return mode != 0 ? TRUE : enc.EmitPidWordFs(pid, 0, 0);
    }
    if (pid == CUSBPacket::PidSof) {
        return emitHeader(false, CExrEncoder::KindTimed) && enc.EmitTimeFs(packet.GetTime())
            && emitTokenBitsFs(packet) && emitEopFs(packet);
    }
    if (pid == CUSBPacket::PidPre) {
        const int type = transaction.GetType();
        if (IsPreambleType(type))
            return emitPreamblePair(transaction, k, markSource);
        if (type != kTransactionLone)
            return TRUE;
        if (k == 0) {
            if (!emitHeader(false, CExrEncoder::KindTimed) || !enc.EmitTimeFs(packet.GetTime()))
                return FALSE;
        } else if (!emitHeader(false, CExrEncoder::KindFollowing)) {
            return FALSE;
        }
        if (!emitHandshakeBitsFs(packet) || !enc.EmitSymbolsFs(1, 25))
            return FALSE;
        while (enc.GetSymbolPosFs() != 0)
            if (!enc.EmitSymbolFs(1))
                return FALSE;
        return TRUE;
    }
    if (pid == CUSBPacket::PidUserDefined) {
        return emitHeader(false, CExrEncoder::KindTimed) && enc.EmitTimeFs(packet.GetTime())
            && emitDataBitsFs(packet, TRUE) && emitEopFs(packet);
    }
    return TRUE;
}

BOOL CExrCompilerBase::emitPreamblePair(const CUSBTransaction& transaction, int k, const CUSBPacket*& markSource)
{
    CExrEncoder& enc = *m_pEncoder;
    const CUSBPacket& pre = *transaction.GetPacketAt(k);
    const CUSBPacket* next = transaction.GetPacketAt(k + 1);
    const int nextPid = next && next->IsPacket() ? next->GetPid() : -1;
    const bool token = nextPid == CUSBPacket::PidOut || nextPid == CUSBPacket::PidIn || nextPid == CUSBPacket::PidSetup;
    const bool handshake = nextPid == CUSBPacket::PidAck || nextPid == CUSBPacket::PidNak || nextPid == CUSBPacket::PidStall;
    const bool data = nextPid == CUSBPacket::PidData0 || nextPid == CUSBPacket::PidData1;
    if (k == 0) {
        if (!emitHeader(false, CExrEncoder::KindTimed, m_nRetry) || !enc.EmitTimeFs(pre.GetTime()))
            return FALSE;
    } else if (token) {
        if (!emitHeader(false, CExrEncoder::KindTimed))
            return FALSE;
    } else if (handshake) {
        if (!emitHeader(false, CExrEncoder::KindHandshake))
            return FALSE;
    } else if (data) {
        if (!emitHeader(false, CExrEncoder::KindData) || !emitHeader(false, CExrEncoder::KindHandshake))
            return FALSE;
    }
    if (!emitHandshakeBitsFs(pre) || !enc.EmitSymbolsFs(1, 25))
        return FALSE;
    while (enc.GetSymbolPosFs() != 0)
        if (!enc.EmitSymbolFs(1))
            return FALSE;
    if (!next)
        return FALSE;
    markSource = k == 0 ? &pre : next;
    BOOL ok = TRUE;
    if (token)
        ok = emitTokenBitsFs(*next);
    else if (handshake)
        ok = emitHandshakeBitsFs(*next);
    else if (data)
        ok = emitDataBitsFs(*next, FALSE);
    return ok && emitEopFs(*next);
}

// The packet's first `limit` bits (a token's 32, a handshake's 16) on the
// full-speed lane; positions that hold no bit are passed over.
BOOL CExrCompilerBase::emitLeadingBitsFs(const CUSBPacket& packet, int limit)
{
    const std::string bits = PacketBitString(packet, FALSE).str();
    CFsBitWriter writer(*m_pEncoder, packet.HasBitStuff());
    const int n = std::min(static_cast<int>(bits.size()), limit);
    for (int i = 0; i < n; ++i) {
        if (bits[i] != '0' && bits[i] != '1')
            continue;
        if (!writer.Bit(bits[i] == '1', SymbolWidth(packet, i)))
            return FALSE;
    }
    return TRUE;
}

BOOL CExrCompilerBase::emitTokenBitsFs(const CUSBPacket& packet)
{
    return emitLeadingBitsFs(packet, 32);
}

BOOL CExrCompilerBase::emitHandshakeBitsFs(const CUSBPacket& packet)
{
    return emitLeadingBitsFs(packet, 16);
}

BOOL CExrCompilerBase::emitDataBitsFs(const CUSBPacket& packet, BOOL allPositions)
{
    const std::string bits = PacketBitString(packet, FALSE).str();
    const std::string payload = payloadBits(packet).str();
    const int n = static_cast<int>(bits.size());
    // Header part, payload, then the CRC16 (a user-defined packet sends its
    // whole bit string before the payload).
    const int headEnd = allPositions ? n : n - 16;
    CFsBitWriter writer(*m_pEncoder, packet.HasBitStuff());
    for (int i = 0; i < headEnd; ++i)
        if (!writer.Bit(bits[i] == '1', SymbolWidth(packet, i)))
            return FALSE;
    const int oneWidth = headEnd > 0 ? SymbolWidth(packet, headEnd - 1) : 5;
    for (char c : payload)
        if (!writer.Bit(c == '1', c == '1' ? oneWidth : 5))
            return FALSE;
    for (int i = headEnd < 0 ? 0 : headEnd; i < n; ++i)
        if (!writer.Bit(bits[i] == '1', SymbolWidth(packet, i)))
            return FALSE;
    return TRUE;
}

BOOL CExrCompilerBase::emitFsEopSymbols(int first, int second)
{
    CExrEncoder& enc = *m_pEncoder;
    if (!enc.EmitSe0Fs(first, second) || !enc.EmitSymbolsFs(1, 5))
        return FALSE;
    while (enc.GetSymbolPosFs() != 0)
        if (!enc.EmitSymbolFs(1))
            return FALSE;
    return TRUE;
}

BOOL CExrCompilerBase::emitEopFs(const CUSBPacket& packet)
{
    if (!packet.HasEOP())
        return TRUE;
    return emitFsEopSymbols(EopWidth(packet, 0), EopWidth(packet, 1));
}

BOOL CExrCompilerBase::emitKeepAliveFs(const CUSBPacket& event)
{
    return emitHeader(false, CExrEncoder::KindTimed) && m_pEncoder->EmitTimeFs(event.GetTime())
        && emitFsEopSymbols(5, 5);
}

// --- high-speed lane ----------------------------------------------------------------------------------

BOOL CExrCompilerBase::emitPacketHs(const CUSBTransaction& transaction, int k)
{
    const CUSBPacket& packet = *transaction.GetPacketAt(k);
    CExrEncoder& enc = *m_pEncoder;
    const int pid = packet.GetPid();
    const DWORD mode = m_pProgram->GetMode();
    const bool host = packet.IsHostPacket() != FALSE;

    if (IsToken(pid) && m_bAfterSplit) {
        m_bAfterSplit = false;
        if (!host)
            return TRUE;
        return emitHeader(true, CExrEncoder::KindFollowing) && emitBitsHs(PacketBitString(packet, TRUE))
            && emitEopHs(packet) && emitHsEnd();
    }
    if (IsToken(pid) || pid == CUSBPacket::PidSplit) {
        BOOL ok;
        if (mode == 0) {
            ok = emitHeader(true, CExrEncoder::KindTimed, 0, 1)
                && enc.EmitTokenWordsHs(pid, 0, FieldOrZero(packet, CUSBPacket::FieldAddress), 0,
                                        FieldOrZero(packet, CUSBPacket::FieldEndpoint), 0, 0, 0);
        } else {
            ok = emitHeader(true, CExrEncoder::KindTimed, m_nRetry) && enc.EmitTimeHs(packet.GetTime())
                && emitBitsHs(PacketBitString(packet, TRUE)) && emitEopHs(packet) && emitHsEnd();
        }
        if (pid == CUSBPacket::PidSplit)
            m_bAfterSplit = true;
        return ok;
    }
    if (IsHandshake(pid)) {
        if (host)
            return emitHeader(true, CExrEncoder::KindHandshake) && emitBitsHs(PacketBitString(packet, TRUE))
                && emitEopHs(packet) && emitHsEnd();
        return mode != 0 ? emitHeader(true, CExrEncoder::KindHandshake, 0, 1) : TRUE;
    }
    if (IsData(pid)) {
        if (host)
            return emitHeader(true, CExrEncoder::KindData) && emitDataBitsHs(packet, FALSE) && emitEopHs(packet)
                && emitHsEnd();
        if (!emitHeader(true, CExrEncoder::KindData, 0, 1))
            return FALSE;
        return mode != 0 ? TRUE : enc.EmitPidWordHs(pid, 0, 0);
    }
    if (pid == CUSBPacket::PidSof) {
        return emitHeader(true, CExrEncoder::KindTimed) && enc.EmitTimeHs(packet.GetTime())
            && emitBitsHs(PacketBitString(packet, TRUE)) && emitEopHs(packet) && emitHsEnd();
    }
    if (pid == CUSBPacket::PidUserDefined) {
        return emitHeader(true, CExrEncoder::KindTimed) && enc.EmitTimeHs(packet.GetTime())
            && emitDataBitsHs(packet, TRUE) && emitEopHs(packet) && emitHsEnd();
    }
    return TRUE;
}

BOOL CExrCompilerBase::emitBitsHs(const CString& bits)
{
    for (char c : bits.str()) {
        ++m_nHsBitCount;
        if (!m_pEncoder->EmitBitHs(c == '1' ? 1 : 0, 0))
            return FALSE;
    }
    return TRUE;
}

BOOL CExrCompilerBase::emitDataBitsHs(const CUSBPacket& packet, BOOL allPositions)
{
    const CString bits = PacketBitString(packet, TRUE);
    const int n = bits.GetLength();
    const int headEnd = allPositions ? n : (n >= 16 ? n - 16 : 0);
    return emitBitsHs(bits.Left(headEnd)) && emitBitsHs(payloadBits(packet)) && emitBitsHs(bits.Mid(headEnd));
}

BOOL CExrCompilerBase::emitEopHs(const CUSBPacket& packet)
{
    if (!packet.HasEOP())
        return TRUE;
    int count = 0;
    const std::vector<BYTE> raw = packet.GetRawBytes(count);
    const int bytes = count / 2 < static_cast<int>(raw.size()) ? count / 2 : static_cast<int>(raw.size());
    for (int i = bytes - 1; i >= 0; --i)
        for (int b = 0; b < 8; ++b) {
            ++m_nHsBitCount;
            if (!m_pEncoder->EmitBitHs((raw[static_cast<size_t>(i)] >> b) & 1, 1))
                return FALSE;
        }
    return TRUE;
}

BOOL CExrCompilerBase::emitHsEnd()
{
    if (m_nHsBitCount == 0)
        return TRUE;
    if ((m_nHsBitCount / 8) % 2 == 1 && !m_pEncoder->EmitWordHs(0))
        return FALSE;
    m_pEncoder->SetBitsHs(m_pEncoder->GetLineHs() - 3, 9, 9, 1);
    return TRUE;
}

// --- bus events ---------------------------------------------------------------------------------------

BOOL CExrCompilerBase::emitBusIdle(const CUSBPacket& event, bool upper)
{
    return emitHeader(upper, event.IsHNP() ? CExrEncoder::KindHnpIdle : CExrEncoder::KindIdle)
        && emitCountdown(upper, event.GetDuration(), CExrEncoder::kStateJ);
}

BOOL CExrCompilerBase::emitBusReset(const CUSBPacket& event, bool upper)
{
    return emitHeader(upper, CExrEncoder::KindLineHeld)
        && emitCountdown(upper, event.GetDuration(), CExrEncoder::kStateSe0);
}

BOOL CExrCompiler::EmitEventFs(const CUSBPacket& event) { return emitEvent(event, false); }
BOOL CExrCompiler::EmitEventHs(const CUSBPacket& event) { return emitEvent(event, true); }

BOOL CExrCompiler::emitEvent(const CUSBPacket& event, bool upper)
{
    switch (event.GetEventCode()) {
    case EventEndOfPacket:
        return TRUE;
    case EventBusIdle:
        return emitBusIdle(event, upper);
    case EventResume:
        return emitHeader(upper, CExrEncoder::KindLineHeld)
            && emitCountdown(upper, event.GetDuration(), CExrEncoder::kStateK)
            && emitHeader(upper, CExrEncoder::KindLineHeld, 0, 0, 0, 1)
            && (upper ? m_pEncoder->EmitResumeTailHs() : m_pEncoder->EmitResumeTailFs());
    case EventBusReset:
        return emitBusReset(event, upper);
    case EventDisconnect: {
        double seconds = event.GetDuration();
        if (!(seconds >= kDisconnectMin))
            seconds = kDisconnectMin;
        if (seconds > kDisconnectMax)
            seconds = kDisconnectMax;
        return emitHeader(upper, CExrEncoder::KindDisconnect) && emitCountdown(upper, seconds, CExrEncoder::kStateSe0);
    }
    case EventKeepAlive:
        if (upper || isHighSpeedProgram())
            return FALSE;
        return emitKeepAliveFs(event);
    case EventCode14:
        return emitHeader(upper, CExrEncoder::KindEvent14) && emitCountdown(upper, 0.002, CExrEncoder::kStateSe0);
    default:
        return FALSE;
    }
}

BOOL COTGExrCompiler::EmitEventFs(const CUSBPacket& event) { return emitEvent(event, false); }
BOOL COTGExrCompiler::EmitEventHs(const CUSBPacket& event) { return emitEvent(event, true); }
BOOL COTGExrCompiler::EmitResumeFs(const CUSBPacket& event) { return emitResume(event, false); }
BOOL COTGExrCompiler::EmitResumeHs(const CUSBPacket& event) { return emitResume(event, true); }

BOOL COTGExrCompiler::emitResume(const CUSBPacket& event, bool upper)
{
    return emitHeader(upper, CExrEncoder::KindLineHeld)
        && emitCountdown(upper, event.GetDuration(), CExrEncoder::kStateK)
        && emitHeader(upper, CExrEncoder::KindLineHeld)
        && emitCountdown(upper, kResumeEnd, CExrEncoder::kStateSe0);
}

BOOL COTGExrCompiler::emitEvent(const CUSBPacket& event, bool upper)
{
    switch (event.GetEventCode()) {
    case EventEndOfPacket:
        return TRUE;
    case EventBusIdle:
        return emitBusIdle(event, upper);
    case EventResume:
        return upper ? EmitResumeHs(event) : EmitResumeFs(event);
    case EventBusReset:
        return emitBusReset(event, upper);
    case EventKeepAlive:
        if (upper || isHighSpeedProgram())
            return FALSE;
        return emitKeepAliveFs(event);
    default:
        return FALSE;
    }
}
