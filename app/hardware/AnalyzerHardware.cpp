#include "app/hardware/AnalyzerHardware.h"

#include "app/hardware/HwInterface.h"

namespace {

// Register group of the board's general status and control registers.
constexpr BYTE kBoardGroup = 10;
// The register the board access test writes and reads back.
constexpr BYTE kTestGroup = 11;
constexpr WORD kTestAddress = 2;
// Bit 5 of the current chip's status: the board measures VBus.
constexpr BYTE kVBusOptionBit = 0x20;

} // namespace

CAnalyzerHardware::CAnalyzerHardware() = default;

CAnalyzerHardware::~CAnalyzerHardware() = default;

void CAnalyzerHardware::SetInterface(CHwInterface* pInterface)
{
    m_pInterface = pInterface;
    m_currentChip.SetInterface(pInterface);
}

void CAnalyzerHardware::SetSimulationMode(BOOL on)
{
    m_bSimulation = on;
    m_currentChip.SetSimulationMode(on);
}

DWORD CAnalyzerHardware::GetTimeCounter()
{
    if (m_bSimulation || !m_pInterface)
        return 0;
    BYTE b4 = 0;
    BYTE b5 = 0;
    BYTE b6 = 0;
    if (!m_pInterface->ReadRegister(kBoardGroup, 4, b4) || !m_pInterface->ReadRegister(kBoardGroup, 5, b5) ||
        !m_pInterface->ReadRegister(kBoardGroup, 6, b6))
        return 0;
    return ((static_cast<DWORD>(b6 & 31) << 16) + (static_cast<DWORD>(b5) << 8) + b4) * 10;
}

int CAnalyzerHardware::GetStatusBit()
{
    if (m_bSimulation)
        return 1;
    return m_pInterface ? m_pInterface->IsRunEnded() : -1;
}

BOOL CAnalyzerHardware::GetSampleReadyFlag(int& flag)
{
    if (m_bSimulation) {
        flag = 1;
        return TRUE;
    }
    return m_pInterface ? m_pInterface->GetStatusFlag(flag) : FALSE;
}

int CAnalyzerHardware::GetSampleMemorySize(int unit)
{
    int size = 0;
    if (m_bSimulation) {
        size = m_bPort2Mode ? 0x20000 : 0x2000000;
    } else if (m_bPort2Mode) {
        m_nMemoryModuleCode = 3;
        size = 0x20000;
    } else {
        const int code = m_pInterface ? m_pInterface->ReadMemoryModuleCode() : -1;
        if (code < 0)
            return -1;
        m_nMemoryModuleCode = static_cast<BYTE>(code);
        static constexpr int kSizes[4] = {0x1000000, 0x2000000, 0x4000000, 0x40000};
        size = kSizes[code & 3];
    }
    if (unit == 0)
        m_nSampleMemorySize = size;
    return size;
}

BOOL CAnalyzerHardware::testRegisters()
{
    if (!m_pInterface || !m_pInterface->WriteCommand(0))
        return FALSE;
    for (const BYTE pattern : {BYTE{0x5A}, BYTE{0xA5}}) {
        for (int i = 0; i < 5; ++i) {
            if (!m_pInterface->WriteRegister(kTestGroup, kTestAddress, pattern))
                return FALSE;
        }
        BYTE value = 0;
        for (int i = 0; i < 5; ++i) {
            if (!m_pInterface->ReadRegister(kTestGroup, kTestAddress, value))
                return FALSE;
        }
        if (value != pattern)
            return FALSE;
    }
    return TRUE;
}

BOOL CAnalyzerHardware::TestBoardAccess()
{
    if (m_bSimulation)
        return TRUE;
    if (!testRegisters())
        return FALSE;
    GetSampleMemorySize(0);
    return TRUE;
}

BOOL CAnalyzerHardware::TestRegisterAccess()
{
    return m_bSimulation ? TRUE : testRegisters();
}

BOOL CAnalyzerHardware::switchDeviceUnderTest(BOOL fixedSpeedBoard, BOOL detach)
{
    if (m_bSimulation)
        return TRUE;
    if (!m_pInterface)
        return FALSE;
    BYTE value = 0;
    if (!fixedSpeedBoard && !m_pInterface->ReadRegister(10, 2, value))
        return FALSE;
    value = detach ? BYTE(value | 1) : BYTE(value & ~1);
    return m_pInterface->WriteRegister(10, 1, value);
}

BOOL CAnalyzerHardware::AttachDeviceUnderTest(BOOL fixedSpeedBoard)
{
    return switchDeviceUnderTest(fixedSpeedBoard, FALSE);
}

BOOL CAnalyzerHardware::DetachDeviceUnderTest(BOOL fixedSpeedBoard)
{
    return switchDeviceUnderTest(fixedSpeedBoard, TRUE);
}

DWORD CAnalyzerHardware::queryLatch(DWORD& latch, DWORD& valid, DWORD otherValid)
{
    if (otherValid)
        return 0;
    if (!valid) {
        valid = 1;
        latch = 0;
        if (!m_currentChip.ReadStatus())
            return 0;
        if (m_currentChip.GetStatusByte() & kVBusOptionBit)
            latch = 1;
    }
    return latch;
}

DWORD CAnalyzerHardware::QueryLatchA()
{
    return queryLatch(m_nLatchA, m_bLatchAValid, m_bLatchBValid);
}

DWORD CAnalyzerHardware::QueryLatchB()
{
    return queryLatch(m_nLatchB, m_bLatchBValid, m_bLatchAValid);
}

void CAnalyzerHardware::ResetLatchA()
{
    m_nLatchA = 0;
    m_bLatchAValid = 0;
}

void CAnalyzerHardware::ResetLatchB()
{
    m_nLatchB = 0;
    m_bLatchBValid = 0;
}

BOOL CAnalyzerHardware::IsPatternTriggerKind31() const
{
    const CDataTriggerRecord& t = m_currentChip.GetTriggerRecord();
    return (t.m_nKind == 31 && t.m_nDataMode == 0 && t.m_bMultipleTransaction) ? TRUE : FALSE;
}
