// CHwInterface: the one path by which the main program reaches an analyzer
// board. Each operation goes to the active back-end, chosen by the back-end
// kind (1 USB, 2 parallel port, 3 hardware access layer); any other kind
// means no back-end, and every operation then returns its failure value
// without touching anything.
#pragma once

#include "platform/CString.h"
#include "platform/Types.h"

class CHwInterface
{
public:
    enum Kind
    {
        KindNone = 0,
        KindUsb = 1,
        KindLpt = 2,
        KindHal = 3
    };

    CHwInterface();
    virtual ~CHwInterface();

    CHwInterface(const CHwInterface&) = delete;
    CHwInterface& operator=(const CHwInterface&) = delete;

    int GetKind() const { return m_nKind; }

    // Reads one register byte (group, address) of the board. FALSE, and
    // value unchanged, when there is no back-end or the read fails.
    BOOL ReadRegister(BYTE group, WORD address, BYTE& value);
    // Writes one register byte. FALSE when there is no back-end or the write
    // fails.
    BOOL WriteRegister(BYTE group, WORD address, BYTE value);
    // Sends one command byte to the board. FALSE when there is no back-end
    // or the board does not take it.
    BOOL WriteCommand(BYTE command);
    // Reads byteCount bytes of the board memory with that select code from
    // byte offset start into data. name and text say what is read, for the
    // back-ends' progress; busy marks a read inside a longer operation.
    // FALSE, data unchanged, when there is no back-end or the read fails.
    BOOL ReadRam(BYTE selectCode, DWORD start, DWORD byteCount, BYTE* data, const char* name, BOOL busy,
                 const char* text);

    // Reads the memory-module code from register (4, 150) and keeps its low
    // two bits; -1, and the kept code unchanged, when the read fails.
    int ReadMemoryModuleCode();

    // The last status byte read, and the memory-module code (3 until read).
    BYTE GetStatusByte() const { return m_nStatus; }
    BYTE GetMemoryModuleCode() const { return m_nMemoryModuleCode; }

    // The parallel port the board is attached to (1 for the first).
    int GetLptNumber() const { return m_nLptNumber; }
    // The board's memory modules: their number, the size of one and the
    // total in megabytes; -1 each while the board has reported none.
    void GetMemoryModules(int& count, int& sizeMB, int& totalMB) const
    {
        count = m_nModuleCount;
        sizeMB = m_nModuleSizeMB;
        totalMB = m_nModuleCount < 0 || m_nModuleSizeMB < 0 ? -1 : m_nModuleCount * m_nModuleSizeMB;
    }
    void SetMemoryModules(int count, int sizeMB)
    {
        m_nModuleCount = count;
        m_nModuleSizeMB = sizeMB;
    }
    // The path of the last FPGA file loaded into the board; empty before.
    CString m_strLastFpgaFile;

private:
    int m_nKind = KindNone;
    BYTE m_nStatus = 0;
    BYTE m_nMemoryModuleCode = 3;
    int m_nLptNumber = 1;
    int m_nModuleCount = -1;
    int m_nModuleSizeMB = -1;
};
