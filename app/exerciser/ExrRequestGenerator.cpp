#include "app/exerciser/ExrRequestGenerator.h"

#include "app/capture/TransferList.h"
#include "app/exerciser/ExrPacketKinds.h"
#include "app/model/USBTransaction.h"
#include "app/model/USBTransfer.h"
#include "app/projects/ExrProgram.h"
#include "common/ConvertBases.h"

#include <algorithm>

namespace {

constexpr int kLevelPacket = CExrProgramBuilder::LevelPacket;
constexpr int kLevelEvent = CExrProgramBuilder::LevelEvent;
constexpr int kLevelTransaction = CExrProgramBuilder::LevelTransaction;
constexpr int kLevelSplit = CExrProgramBuilder::LevelSplit;

CString hexOf(const BYTE* bytes, DWORD count)
{
    CString text;
    for (DWORD i = 0; i < count; ++i)
        text += FormatString("%02X", bytes[i]);
    return text;
}

CUSBPacket* firstRecord(CUSBTransfer* transfer)
{
    const CUSBSplit* split = transfer ? transfer->GetSplitAt(0) : nullptr;
    const CUSBTransaction* transaction = split ? split->GetTransactionAt(0) : nullptr;
    return transaction ? transaction->GetPacketAt(0) : nullptr;
}

} // namespace

CExrRequestGenerator::CExrRequestGenerator()
{
    m_builder.SetProgram(&m_ownProgram);
}

CExrRequestGenerator::~CExrRequestGenerator() = default;

BOOL CExrRequestGenerator::Attach(CTransferList* list, CExrProgram* program, BOOL addReset)
{
    m_pList = list;
    m_builder.SetTransferList(list);
    if (!program)
        program = &m_ownProgram;
    program->SetMode(1);
    m_builder.SetProgram(program);
    if (addReset && list) {
        m_builder.SetInsertPosition(-1, -1, -1, -1, -1);
        m_builder.AddItem(CExrProgramBuilder::CommandAdd, kLevelEvent, CExrProgramBuilder::EventBusReset);
    }
    return TRUE;
}

BOOL CExrRequestGenerator::SetCommandList(const CExrCommandList& commands, CDataBlockList* blocks)
{
    m_commands = commands;
    m_builder.SetDataBlockList(blocks);
    return TRUE;
}

void CExrRequestGenerator::SetSpeedMode(BYTE speed)
{
    m_nSpeedMode = speed;
    m_builder.SetSpeed(speed);
}

int CExrRequestGenerator::deviceSpeed() const
{
    const int device = m_command.m_nDeviceSpeed;
    return m_nSpeedMode == SpeedFull && device == SpeedHigh ? SpeedFull : device;
}

std::array<BYTE, 8> CExrRequestGenerator::SetupBytes(BYTE requestType, BYTE request, WORD value, WORD index,
                                                      WORD length)
{
    return {requestType,
            request,
            static_cast<BYTE>(value & 0xFF),
            static_cast<BYTE>(value >> 8),
            static_cast<BYTE>(index & 0xFF),
            static_cast<BYTE>(index >> 8),
            static_cast<BYTE>(length & 0xFF),
            static_cast<BYTE>(length >> 8)};
}

// --- the program as a whole ------------------------------------------------------------

BOOL CExrRequestGenerator::Generate()
{
    if (m_commands.GetCount() == 0 || !m_pList)
        return TRUE;
    SetSpeedMode(m_commands.GetSpeed());
    ClearTransfers();
    // The opening's requests carry no loop marks of an earlier command.
    m_command = CExrCommand();
    const DWORD startMode = m_commands.GetStartMode();
    switch (m_nSpeedMode) {
    case SpeedHigh:
        m_command.m_nDeviceSpeed = SpeedHigh;
        AddBusReset(0.010);
        AddSOFs(4);
        SetAddress(0, 2);
        SetConfiguration(2, 1);
        AddSOFs(4);
        break;
    case SpeedFull:
    case SpeedLow:
        if (startMode == 1)
            AddBusReset(0.010);
        else
            AddResume(0.020);
        if (m_nSpeedMode == SpeedFull)
            AddSOFs(182);
        else
            AddKeepAlives(182);
        break;
    default:
        AddResume(0.020);
        AddSOFs(4);
        break;
    }
    for (int i = 0; i < m_commands.GetCount(); ++i)
        AddCommand(m_commands.GetAt(i));
    FinishProgram();
    m_pList->UpdateDataToggles(-1, 0);
    return m_pList->CheckLoops(TRUE) == 0 ? TRUE : FALSE;
}

void CExrRequestGenerator::AddCommand(const CExrCommand* command)
{
    if (!command)
        return;
    m_command = *command;
    const CExrCommand& c = m_command;
    switch (c.m_nRequest) {
    case 0x0001:
        ClearDeviceFeature(c.m_nAddress, c.m_nSelector, c.m_nEndpoint);
        break;
    case 0x0005:
        SetAddress(c.m_nAddress, c.m_nNewAddress);
        break;
    case 0x0009:
        SetConfiguration(c.m_nAddress, c.m_nConfiguration);
        break;
    case 0x2001:
        ClearHubFeature(c.m_nAddress, c.m_nSelector);
        break;
    case 0x2003:
        if (c.m_nHub)
            SetHubFeature(c.m_nAddress, c.m_nSelector);
        else
            SetDeviceFeature(c.m_nAddress, c.m_nSelector, c.m_nEndpoint);
        break;
    case 0x2301:
        ClearPortFeature(c.m_nAddress, c.m_nPort, c.m_nSelector);
        break;
    case 0x2303:
        if (c.m_nHub)
            SetPortFeature(c.m_nAddress, c.m_nPort, c.m_nSelector);
        else
            SetDeviceFeature(c.m_nAddress, c.m_nSelector, c.m_nEndpoint);
        break;
    case 0x2308:
        ClearTTBuffer(c.m_nAddress, 0, 0, 1);
        break;
    case 0x2309:
        ResetTT(c.m_nAddress, c.m_nPort);
        break;
    case 0x230B:
        StopTT(c.m_nAddress, c.m_nPort);
        break;
    case 0x8000:
        GetDeviceStatus(c.m_nAddress, c.m_nEndpoint);
        break;
    case 0x8006:
        switch (c.m_nDescriptorType) {
        case 1:
            GetDeviceDescriptor(c.m_nAddress, c.m_nPacketCount);
            break;
        case 2:
            GetConfigurationDescriptor(c.m_nAddress, 0, c.m_nPacketCount);
            break;
        case 4:
        case 5:
            if (c.m_nHub)
                GetClassConfigurationBlock(c.m_nAddress, 0);
            else
                GetConfigurationBlock(c.m_nAddress, 0);
            break;
        default:
            break;
        }
        break;
    case 0x8008:
        GetConfiguration(c.m_nAddress);
        break;
    case 0x810A:
        // No field of a command holds an interface number.
        GetInterface(c.m_nAddress, 1);
        break;
    case 0xA000:
        GetHubStatus(c.m_nAddress);
        break;
    case 0xA006:
        GetHubDescriptor(c.m_nAddress, 0, c.m_nPacketCount);
        break;
    case 0xA30A:
        GetTTState(c.m_nAddress, 0, c.m_nPort, 0);
        break;
    case CExrCommand::kDataIn:
        switch (c.m_nEndpointType) {
        case 1:
            AddIsoIn();
            break;
        case 2:
            AddBulkIn();
            break;
        case 3:
            AddInterruptIn();
            break;
        default:
            break;
        }
        break;
    case CExrCommand::kDataOut:
        switch (c.m_nEndpointType) {
        case 1:
            AddIsoOut();
            break;
        case 2:
            AddBulkOut();
            break;
        case 3:
            AddInterruptOut();
            break;
        default:
            break;
        }
        break;
    default:
        break;
    }
}

void CExrRequestGenerator::BeginScanProgram()
{
    ClearTransfers();
    m_builder.AppendItem(kLevelEvent, CExrProgramBuilder::EventBusReset);
    if (CUSBTransfer* sof = appendSof()) {
        sof->SetLoopStart(TRUE);
        sof->SetLoopEnd(TRUE);
    }
    m_builder.SetInsertPosition(-1, -1, -1, -1, -1);
    m_builder.AddItem(CExrProgramBuilder::CommandHighSpeedTiming, -1, -1);
}

void CExrRequestGenerator::FinishProgram()
{
    if (!m_pList)
        return;
    m_builder.SetInsertPosition(-1, -1, -1, -1, -1);
    m_pList->UpdateDataToggles(-1, 0);
    const int timing = m_nSpeedMode == SpeedHigh   ? CExrProgramBuilder::CommandHighSpeedTiming
                       : m_nSpeedMode == SpeedFull ? CExrProgramBuilder::CommandFullSpeedTiming
                                                   : CExrProgramBuilder::CommandLowSpeedTiming;
    m_builder.AddItem(timing, -1, -1);
}

void CExrRequestGenerator::ClearTransfers()
{
    if (m_pList)
        m_pList->RemoveAll();
}

// --- waits ----------------------------------------------------------------------------

CUSBTransfer* CExrRequestGenerator::appendSof()
{
    return m_builder.AppendItem(kLevelPacket, CUSBPacket::PidSof);
}

void CExrRequestGenerator::AddSOFs(int frames)
{
    if (frames <= 0 || !m_pList)
        return;
    const bool high = m_nSpeedMode == SpeedHigh;
    if (m_nLoopMode == 1 && frames == 50 && high) {
        // One SOF, then two frames that repeat until the device answers.
        appendSof();
        CUSBTransfer* first = appendSof();
        for (int i = 0; i < 14; ++i)
            appendSof();
        CUSBTransfer* last = appendSof();
        if (first)
            first->SetLoopStart(TRUE);
        if (last)
            last->SetLoopEnd(TRUE);
        return;
    }
    const int count = frames * (high ? 8 : 1);
    CUSBTransfer* first = nullptr;
    CUSBTransfer* last = nullptr;
    for (int i = 0; i < count; ++i) {
        last = appendSof();
        if (!first)
            first = last;
    }
    if (first) {
        first->SetLoopStart(FALSE);
        first->SetLoopEnd(FALSE);
    }
    if (last) {
        last->SetLoopStart(FALSE);
        last->SetLoopEnd(FALSE);
    }
}

void CExrRequestGenerator::AddKeepAlives(int count)
{
    for (int i = 0; i < count; ++i)
        m_builder.AppendItem(kLevelEvent, CExrProgramBuilder::EventKeepAlive);
}

void CExrRequestGenerator::AddBusReset(double seconds)
{
    if (CUSBPacket* reset = firstRecord(m_builder.AppendItem(kLevelEvent, CExrProgramBuilder::EventBusReset)))
        reset->SetDuration(seconds);
}

void CExrRequestGenerator::AddResume(double seconds)
{
    if (CUSBPacket* resume = firstRecord(m_builder.AppendItem(kLevelEvent, CExrProgramBuilder::EventResume)))
        resume->SetDuration(seconds);
}

void CExrRequestGenerator::stageWait()
{
    switch (m_nSpeedMode) {
    case SpeedHigh:
        AddSOFs(m_nLoopMode == 1 ? 50 : 2);
        break;
    case SpeedFull:
        AddSOFs(50);
        break;
    default:
        AddKeepAlives(50);
        break;
    }
}

// --- stages ---------------------------------------------------------------------------

CUSBTransfer* CExrRequestGenerator::writeStage(const SStage& stage, const BYTE* bytes, DWORD count, bool useBlock,
                                               bool zeroLength)
{
    CUSBTransfer* transfer = m_builder.AppendItem(stage.level, stage.type);
    const CUSBSplit* split = transfer ? transfer->GetSplitAt(0) : nullptr;
    if (!split)
        return nullptr;
    const unsigned address = m_command.m_nAddress & 0x7Fu;
    const unsigned endpoint = m_command.m_nEndpoint & 0x0Fu;
    const CString hex = bytes ? hexOf(bytes, count) : CString();
    for (int n = 0; n < split->GetTransactionCount(); ++n) {
        const CUSBTransaction* transaction = split->GetTransactionAt(n);
        for (int p = 0; p < transaction->GetPacketCount(); ++p) {
            CUSBPacket* packet = transaction->GetPacketAt(p);
            const int pid = exrkinds::PidOf(packet);
            if (exrkinds::IsData(pid)) {
                if (zeroLength)
                    packet->SetDataText("", 2);
                else if (useBlock)
                    packet->GetPayload().SetDataBlock(m_command.m_nDataBlock);
                else if (bytes)
                    packet->SetDataText(hex, 2);
                m_builder.FillDataPacket(packet);
                continue;
            }
            if (exrkinds::IsToken(pid)) {
                exrkinds::SetFieldValue(packet, CUSBPacket::FieldAddress, address);
                exrkinds::SetFieldValue(packet, CUSBPacket::FieldEndpoint, endpoint);
            }
            m_builder.SetTokenCRC5(packet);
        }
    }
    return transfer;
}

void CExrRequestGenerator::writeControl(BYTE address, const std::array<BYTE, 8>& setup, int inStages, bool reads)
{
    m_command.m_nAddress = address;
    m_command.m_nEndpoint = 0;
    m_command.m_nUseDataBlock = 0;
    const int device = deviceSpeed();
    SStage setupStage, inStage, outStage;
    switch (m_nSpeedMode) {
    case SpeedHigh:
        if (device == SpeedHigh)
            setupStage = {kLevelTransaction, CUSBTransaction::TypeSetup},
            inStage = {kLevelTransaction, CUSBTransaction::TypeAsyncIn},
            outStage = {kLevelTransaction, CUSBTransaction::TypeAsyncOut};
        else
            setupStage = {kLevelSplit, CUSBSplit::TypeSetup}, inStage = {kLevelSplit, CUSBSplit::TypeBulkIn},
            outStage = {kLevelSplit, CUSBSplit::TypeBulkOut};
        break;
    case SpeedFull:
        if (device == SpeedFull)
            setupStage = {kLevelTransaction, CUSBTransaction::TypeSetup},
            inStage = {kLevelTransaction, CUSBTransaction::TypeAsyncIn},
            outStage = {kLevelTransaction, CUSBTransaction::TypeAsyncOut};
        else if (device == SpeedLow)
            setupStage = {kLevelTransaction, CUSBTransaction::TypeSetupPre},
            inStage = {kLevelTransaction, CUSBTransaction::TypeAsyncInPre},
            outStage = {kLevelTransaction, CUSBTransaction::TypeAsyncOutPre};
        break;
    default:
        if (device == SpeedLow)
            setupStage = {kLevelTransaction, CUSBTransaction::TypeSetup},
            inStage = {kLevelTransaction, CUSBTransaction::TypeAsyncIn},
            outStage = {kLevelTransaction, CUSBTransaction::TypeAsyncOut};
        break;
    }
    // A device the bus cannot reach gets nothing, not even a lead-in that
    // would leave its loop mark unmatched.
    if (setupStage.level == 0)
        return;

    const BOOL loopStart = m_command.m_nLoopStart ? TRUE : FALSE;
    const BOOL loopEnd = m_command.m_nLoopEnd ? TRUE : FALSE;
    switch (m_nSpeedMode) {
    case SpeedHigh:
        AddSOFs(2);
        if (CUSBTransfer* last = m_pList->GetLast())
            last->SetLoopStart(loopStart);
        break;
    case SpeedFull:
        if (CUSBTransfer* sof = appendSof())
            sof->SetLoopStart(loopStart);
        AddSOFs(3);
        break;
    default:
        if (CUSBTransfer* keepAlive = m_builder.AppendItem(kLevelEvent, CExrProgramBuilder::EventKeepAlive))
            keepAlive->SetLoopStart(loopStart);
        AddKeepAlives(1);
        break;
    }
    CUSBTransfer* last = writeStage(setupStage, setup.data(), 8, false, false);
    if (!last)
        return;
    inStages = std::max(inStages, 0);
    for (int i = 0; i < inStages; ++i) {
        stageWait();
        last = writeStage(inStage, nullptr, 0, false, !reads && i == inStages - 1);
        if (!last)
            return;
    }
    if (reads) {
        stageWait();
        last = writeStage(outStage, nullptr, 0, false, true);
        if (!last)
            return;
    }
    last->SetLoopEnd(loopEnd);
}

// --- request builders -------------------------------------------------------------------

void CExrRequestGenerator::ClearDeviceFeature(BYTE address, WORD selector, BYTE index)
{
    writeControl(address, SetupBytes(0x00, 1, selector, index, 0), 1, false);
}

void CExrRequestGenerator::SetDeviceFeature(BYTE address, WORD selector, BYTE index)
{
    writeControl(address, SetupBytes(0x00, 3, selector, index, 0), 1, false);
}

void CExrRequestGenerator::GetConfiguration(BYTE address)
{
    writeControl(address, SetupBytes(0x80, 8, 0, 0, 1), 1, true);
}

void CExrRequestGenerator::SetConfiguration(BYTE address, WORD value)
{
    writeControl(address, SetupBytes(0x00, 9, value, 0, 0), 1, false);
}

void CExrRequestGenerator::GetInterface(BYTE address, BYTE interfaceNumber)
{
    writeControl(address, SetupBytes(0x81, 10, 0, interfaceNumber, 1), 1, true);
}

void CExrRequestGenerator::GetDeviceStatus(BYTE address, BYTE index)
{
    writeControl(address, SetupBytes(0x80, 0, 0, index, 2), 1, true);
}

void CExrRequestGenerator::SetAddress(BYTE address, BYTE newAddress)
{
    writeControl(address, SetupBytes(0x00, 5, newAddress, 0, 0), 1, false);
}

void CExrRequestGenerator::ClearHubFeature(BYTE address, WORD selector)
{
    writeControl(address, SetupBytes(0x20, 1, selector, 0, 0), 1, false);
}

void CExrRequestGenerator::ClearPortFeature(BYTE address, BYTE port, WORD selector)
{
    writeControl(address, SetupBytes(0x23, 1, selector, port, 0), 1, false);
}

void CExrRequestGenerator::ClearTTBuffer(BYTE address, BYTE a, BYTE b, BYTE index)
{
    writeControl(address, SetupBytes(0x23, 8, static_cast<WORD>(b * 256 + a), index, 0), 1, false);
}

void CExrRequestGenerator::GetHubStatus(BYTE address)
{
    writeControl(address, SetupBytes(0xA0, 0, 0, 0, 4), 1, true);
}

void CExrRequestGenerator::GetPortStatus(BYTE address, BYTE port)
{
    writeControl(address, SetupBytes(0xA3, 0, 0, port, 4), 1, true);
}

void CExrRequestGenerator::ResetTT(BYTE address, BYTE port)
{
    writeControl(address, SetupBytes(0x23, 9, 0, port, 0), 1, false);
}

void CExrRequestGenerator::SetHubFeature(BYTE address, WORD selector)
{
    writeControl(address, SetupBytes(0x20, 3, selector, 0, 0), 1, false);
}

void CExrRequestGenerator::SetPortFeature(BYTE address, BYTE port, WORD selector)
{
    writeControl(address, SetupBytes(0x23, 3, selector, port, 0), 1, false);
}

void CExrRequestGenerator::GetTTState(BYTE address, WORD value, BYTE port, WORD length)
{
    writeControl(address, SetupBytes(0xA3, 10, value, port, length), 1, true);
}

void CExrRequestGenerator::StopTT(BYTE address, BYTE port)
{
    writeControl(address, SetupBytes(0x23, 11, 0, port, 0), 1, false);
}

void CExrRequestGenerator::GetDeviceDescriptor(BYTE address, int packets)
{
    writeControl(address, SetupBytes(0x80, 6, 0x0100, 0, 18), packets, true);
}

void CExrRequestGenerator::GetConfigurationDescriptor(BYTE address, BYTE index, int packets)
{
    writeControl(address, SetupBytes(0x80, 6, static_cast<WORD>(0x0200 + index), 0, 0xFFFF), packets, true);
}

void CExrRequestGenerator::GetConfigurationBlock(BYTE address, BYTE index)
{
    writeControl(address, SetupBytes(0x80, 6, static_cast<WORD>(0x0200 + index), 0, 0x00FF), 30, true);
}

void CExrRequestGenerator::GetClassConfigurationBlock(BYTE address, BYTE index)
{
    writeControl(address, SetupBytes(0xA0, 6, static_cast<WORD>(0x0200 + index), 0, 0x00FF), 30, true);
}

void CExrRequestGenerator::GetHubDescriptor(BYTE address, BYTE index, int packets)
{
    writeControl(address, SetupBytes(0xA0, 6, static_cast<WORD>(0x2900 + index), 0, 0x00FF), packets, true);
}

void CExrRequestGenerator::GetDeviceQualifier(BYTE address, BYTE index, int packets)
{
    writeControl(address, SetupBytes(0x80, 6, static_cast<WORD>(0x0600 + index), 0, 10), packets, true);
}

// --- data transfers ---------------------------------------------------------------------

void CExrRequestGenerator::addDataTransfer(SStage stage, bool out, int leadFrames, bool iso)
{
    // Nothing for a device the bus cannot reach this way.
    if (stage.level == 0)
        return;
    const BOOL loopStart = m_command.m_nLoopStart ? TRUE : FALSE;
    const BOOL loopEnd = m_command.m_nLoopEnd ? TRUE : FALSE;
    bool startMarked = false;
    if (leadFrames > 0) {
        // The first frame carries the loop start on its last SOF (or its
        // keep-alive), the rest of the interval follows.
        if (m_nSpeedMode == SpeedLow) {
            if (CUSBTransfer* keepAlive = m_builder.AppendItem(kLevelEvent, CExrProgramBuilder::EventKeepAlive))
                keepAlive->SetLoopStart(loopStart);
            AddKeepAlives(leadFrames - 1);
        } else {
            AddSOFs(1);
            if (CUSBTransfer* last = m_pList->GetLast())
                last->SetLoopStart(loopStart);
            AddSOFs(leadFrames - 1);
        }
        startMarked = true;
    }
    const bool useBlock = out && m_command.m_nUseDataBlock != 0;
    CUSBTransfer* transfer = writeStage(stage, out ? m_command.GetData() : nullptr,
                                        out ? m_command.GetDataCount() : 0, useBlock, false);
    if (!transfer)
        return;
    if (!startMarked)
        transfer->SetLoopStart(loopStart);
    transfer->SetLoopEnd(loopEnd);
    if (iso) {
        const CUSBSplit* split = transfer->GetSplitAt(0);
        if (CUSBTransaction* first = split ? split->GetTransactionAt(0) : nullptr)
            first->SetOptionFlag(FALSE);
    }
}

void CExrRequestGenerator::AddBulkIn()
{
    const int device = deviceSpeed();
    SStage stage;
    if (m_nSpeedMode == SpeedHigh)
        stage = device == SpeedHigh ? SStage{kLevelTransaction, CUSBTransaction::TypeAsyncIn}
                                    : SStage{kLevelSplit, CUSBSplit::TypeBulkIn};
    else if (m_nSpeedMode == SpeedFull && device != SpeedHigh)
        stage = device == SpeedFull ? SStage{kLevelTransaction, CUSBTransaction::TypeAsyncIn}
                                    : SStage{kLevelTransaction, CUSBTransaction::TypeAsyncInPre};
    else if (m_nSpeedMode == SpeedLow && device == SpeedLow)
        stage = {kLevelTransaction, CUSBTransaction::TypeAsyncIn};
    addDataTransfer(stage, false, 0, false);
}

void CExrRequestGenerator::AddBulkOut()
{
    const int device = deviceSpeed();
    SStage stage;
    if (m_nSpeedMode == SpeedHigh)
        stage = device == SpeedHigh ? SStage{kLevelTransaction, CUSBTransaction::TypeAsyncOut}
                                    : SStage{kLevelSplit, CUSBSplit::TypeBulkOut};
    else if (m_nSpeedMode == SpeedFull && device != SpeedHigh)
        stage = device == SpeedFull ? SStage{kLevelTransaction, CUSBTransaction::TypeAsyncOut}
                                    : SStage{kLevelTransaction, CUSBTransaction::TypeAsyncOutPre};
    else if (m_nSpeedMode == SpeedLow && device == SpeedLow)
        stage = {kLevelTransaction, CUSBTransaction::TypeAsyncOut};
    addDataTransfer(stage, true, 0, false);
}

void CExrRequestGenerator::AddIsoIn()
{
    const int device = deviceSpeed();
    SStage stage;
    if (m_nSpeedMode == SpeedHigh && device == SpeedHigh)
        stage = {kLevelTransaction, CUSBTransaction::TypeIsoIn};
    else if (m_nSpeedMode == SpeedHigh && device == SpeedFull)
        stage = {kLevelSplit, CUSBSplit::TypeIsoIn};
    else if (m_nSpeedMode == SpeedFull && device == SpeedFull)
        stage = {kLevelTransaction, CUSBTransaction::TypeIsoIn};
    addDataTransfer(stage, false, 1, true);
}

void CExrRequestGenerator::AddIsoOut()
{
    const int device = deviceSpeed();
    SStage stage;
    if (m_nSpeedMode == SpeedHigh)
        stage = device == SpeedHigh ? SStage{kLevelTransaction, CUSBTransaction::TypeIsoOut}
                                    : SStage{kLevelSplit, CUSBSplit::TypeIsoOut};
    else if (m_nSpeedMode == SpeedFull && device == SpeedFull)
        stage = {kLevelTransaction, CUSBTransaction::TypeIsoOut};
    addDataTransfer(stage, true, 1, true);
}

void CExrRequestGenerator::AddInterruptIn()
{
    const int device = deviceSpeed();
    SStage stage;
    if (m_nSpeedMode == SpeedHigh)
        stage = device == SpeedHigh ? SStage{kLevelTransaction, CUSBTransaction::TypeAsyncIn}
                                    : SStage{kLevelSplit, CUSBSplit::TypeIntIn};
    else if (m_nSpeedMode == SpeedFull && device != SpeedHigh)
        stage = device == SpeedFull ? SStage{kLevelTransaction, CUSBTransaction::TypeAsyncIn}
                                    : SStage{kLevelTransaction, CUSBTransaction::TypeAsyncInPre};
    else if (m_nSpeedMode == SpeedLow && device == SpeedLow)
        stage = {kLevelTransaction, CUSBTransaction::TypeAsyncIn};
    addDataTransfer(stage, false, std::max<int>(1, m_command.m_nPacketCount), false);
}

void CExrRequestGenerator::AddInterruptOut()
{
    const int device = deviceSpeed();
    SStage stage;
    if (m_nSpeedMode == SpeedHigh)
        stage = device == SpeedHigh ? SStage{kLevelTransaction, CUSBTransaction::TypeAsyncOut}
                                    : SStage{kLevelSplit, CUSBSplit::TypeIntOut};
    else if (m_nSpeedMode == SpeedFull && device != SpeedHigh)
        stage = device == SpeedFull ? SStage{kLevelTransaction, CUSBTransaction::TypeAsyncOut}
                                    : SStage{kLevelTransaction, CUSBTransaction::TypeAsyncOutPre};
    else if (m_nSpeedMode == SpeedLow && device == SpeedLow)
        stage = {kLevelTransaction, CUSBTransaction::TypeAsyncOut};
    addDataTransfer(stage, true, std::max<int>(1, m_command.m_nPacketCount), false);
}
