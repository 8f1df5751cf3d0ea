// The images of the board memories: each class fixes the geometry, name and
// select code of one memory of the analyzer board.
#pragma once

#include "app/hardware/HwRam.h"
#include "app/hardware/MemoryLayouts.h"

// The sampled-data memory of one port: 0x40000 records of 8 bytes, the
// capture records of the board (data byte, record kind, trigger bits,
// 40-bit time stamp in 60 MHz ticks, second data byte).
class CSamplingRam : public CHwRam
{
public:
    static constexpr int kDefaultDepth = 0x40000;

    CSamplingRam();
    // An image of another depth in records (the host-side buffers that hold
    // pages of a capture read back from a file).
    explicit CSamplingRam(int depth);

    // Simulation reads take "DemoSmp<n>.smp_" of the simulation folder, n
    // from the counter handed in by the creator (1 to 10, advanced after
    // each file read); without one the image counts for itself.
    void SetDemoCounter(int* counter) { m_pDemoCounter = counter; }
    int GetDemoNumber() const { return *demoCounter(); }

    using CHwRam::Allocate;
    // The base allocation; the size word is not used.
    BOOL Allocate(DWORD size);
    // Stores the bank and the single-page mode, then clears the image.
    BOOL Reset(int bank, BOOL singlePage);
    // Single-page mode off, bank 1.
    void SetDefaultBank();

    // The capture record number of image record 0: the record whose
    // protocol-error word is word 0 of the protocol-error image.
    DWORD GetBaseRecord() const { return m_nBaseRecord; }
    void SetBaseRecord(DWORD record) { m_nBaseRecord = record; }
    // The image record of the trigger, -1 when there is none.
    int GetTriggerRecord() const { return m_nTriggerRecord; }
    void SetTriggerRecord(int record) { m_nTriggerRecord = record; }
    // The time stamp of the trigger record.
    LONGLONG GetTriggerTime() const { return m_nTriggerTime; }
    void SetTriggerTime(LONGLONG ticks) { m_nTriggerTime = ticks; }
    BOOL IsSinglePageMode() const { return m_bSinglePage; }
    int GetBank() const { return m_nBank; }

    // Reads count records of the board's sample memory from record first on
    // into the start of the buffer (allocated when needed), page segment by
    // page segment; the board's pages follow the memory module fitted (in
    // single-page mode one page of 0x20000 records). One record more than
    // asked is fetched, except behind the last record of a memory that has
    // not wrapped (SetWrapped): a window of a wrapped memory goes on from
    // record 0, one of an unwrapped memory ends at its last record.
    // 0, and no used bytes, for a window outside the memory (or past the
    // end of an unwrapped one) or one the buffer cannot hold; 0, used
    // bytes unchanged, when a board read fails;
    // 1 and count x 8 used bytes after the read (count 0: nothing read).
    // In simulation the next demo file is read instead (0 when it cannot be
    // opened or read; the counter then stays).
    BOOL ReadCapture(int first, int count, DWORD unused = 0, BOOL busy = FALSE);
    // Programs count records of the sample memory from record first on with
    // the start of the buffer, page segment by page segment (single-page
    // mode is not used). The used bytes stay, except for a window outside
    // the memory or past the end of an unwrapped one (0) or an empty one
    // (1), which leave none.
    BOOL WriteRange(int first, int count, BOOL busy = FALSE) override;
    // The image's stream, then the trigger record and the base record
    // (u32 each).
    void Serialize(CArchive& ar) override;
    // A sample file: its signature header (not checked), one u32 passed
    // over, then the image's stream.
    void LoadSampleFile(CArchive& ar);
    // The select code of a page of the sample memory.
    BYTE PageSelectCode(int page) const;

protected:
    CSamplingRam(ERamKind kind, int depth);

private:
    int* demoCounter() const { return m_pDemoCounter ? m_pDemoCounter : &m_nOwnDemoCounter; }
    BOOL readDemoFile();

    int* m_pDemoCounter = nullptr;
    mutable int m_nOwnDemoCounter = 1;
    DWORD m_nBaseRecord = 0;
    int m_nTriggerRecord = -1;
    LONGLONG m_nTriggerTime = 0;
    BOOL m_bSinglePage = FALSE;
    int m_nBank = 0;
};

// The sample memory with a whole record as one column, three windows of
// 0x20000 records and one record deep; it reads and writes as CSamplingRam.
class CSamplingLineRam : public CSamplingRam
{
public:
    CSamplingLineRam();
};

// The protocol-error memory: one 32-bit error word per capture record of
// port 1, bit n set for protocol error n.
class CProtocolErrorRam : public CHwRam
{
public:
    static constexpr int kDefaultDepth = 0x20000;

    CProtocolErrorRam();
    explicit CProtocolErrorRam(int depth);

    // Reads count protocol-error words of the board from record first on,
    // as CSamplingRam::ReadCapture does (without the extra record). In
    // simulation the image file "RAMPE<n>.ram" of the simulation folder is
    // loaded instead.
    BOOL ReadCapture(int first, int count, DWORD unused = 0, BOOL busy = FALSE);

    // The number n of the simulation file "RAMPE<n>.ram".
    int GetDemoNumber() const { return m_nDemoNumber; }
    void SetDemoNumber(int n) { m_nDemoNumber = n; }

protected:
    CProtocolErrorRam(ERamKind kind, int depth);

private:
    int m_nDemoNumber = 1;
};

// The protocol-error memory with a whole record as one column, as deep as
// CSamplingLineRam; it reads as CProtocolErrorRam.
class CProtocolErrorLineRam : public CProtocolErrorRam
{
public:
    CProtocolErrorLineRam();
};

// The packet-recognition memory of port 1: 0x80000 one-byte records, one
// bit per packet pattern; the address is the byte position (upper 12 bits)
// and the byte value (lower 8 bits), so 2048 rows of 256 entries.
class CPort1PacketRam : public CHwRam
{
public:
    static constexpr int kDefaultDepth = 0x80000;

    CPort1PacketRam() { SetLayout(RamLayout(ERamKind::Port1Packet)); }
};

// The packet-recognition memory of the second analyzer port: 0x20000
// one-byte records, 512 rows of 256 entries.
class CPort2PacketRam : public CHwRam
{
public:
    static constexpr int kDefaultDepth = 0x20000;

    CPort2PacketRam() { SetLayout(RamLayout(ERamKind::Port2Packet)); }
    // The base clear, then every record zeroed.
    BOOL Clear() override;
};

// The sequencer of the second analyzer port: 8192 one-byte records, a table
// indexed by the 13-bit combination of a protocol-or-timing error, a packet
// error, three event bits and eight packet-match bits; bit 0 of each record
// ("Store") decides whether that combination is stored.
class CPort2SequencerRam : public CHwRam
{
public:
    static constexpr int kDefaultDepth = 8192;

    CPort2SequencerRam() { SetLayout(RamLayout(ERamKind::Port2Sequencer)); }
    // The base clear, then the store bit of every record cleared.
    BOOL Clear() override;
};

// The sequencer's event memory: 32 blocks of 8192 one-byte entries, block s
// for sequencer state s. Within a block the entry's address is the event the
// board has just seen: bit 12 a protocol or timing error, bits 8 to 11 the
// bus-event number (0 an ordinary packet), bits 0 to 7 the hits of patterns
// 0 to 7. The entry tells what the board does with that event in that state.
class CSequencerEventRam : public CHwRam
{
public:
    static constexpr int kDefaultDepth = 0x40000;
    static constexpr int kBlockEntries = 8192;
    static constexpr int kBlocks = 32;
    // Entry bits: bit 0 store the event, bit 1 tag it, bit 2 discard it,
    // bits 3 to 7 the state to go to.
    static constexpr BYTE kStore = 0x01;
    static constexpr BYTE kTag = 0x02;
    static constexpr BYTE kDiscard = 0x04;
    static constexpr int kNextStateShift = 3;

    CSequencerEventRam() { SetLayout(RamLayout(ERamKind::SequencerEvent)); }

    // Every entry of block s becomes "next state s", nothing stored, tagged
    // or discarded: a cleared memory keeps every state where it is. 0
    // without a buffer.
    BOOL Clear() override;
};

// The sequencer's state memory: one 32-bit word of actions per state.
class CSequencerStateRam : public CHwRam
{
public:
    static constexpr int kDefaultDepth = 32;
    // Word bits, from bit 0: set the trigger; stop; start the exerciser;
    // three bits of program number; the external-bits check; eight external
    // bits; five reserved; the timeout rule with its tag, discard and five
    // bits of next state; four reserved.
    static constexpr DWORD kTrigger = 1u << 0;
    static constexpr DWORD kStop = 1u << 1;
    static constexpr DWORD kStartExerciser = 1u << 2;
    static constexpr int kProgramShift = 3;
    static constexpr DWORD kExternalBitsCheck = 1u << 6;
    static constexpr int kExternalBitsShift = 7;
    static constexpr DWORD kTimeout = 1u << 20;
    static constexpr DWORD kTimeoutTag = 1u << 21;
    static constexpr DWORD kTimeoutDiscard = 1u << 22;
    static constexpr int kTimeoutNextShift = 23;

    CSequencerStateRam() { SetLayout(RamLayout(ERamKind::SequencerState)); }
};

// The exerciser's program memory: 0x20000 words of packet data and bus-line
// states.
class CExerciserProgramRam : public CHwRam
{
public:
    CExerciserProgramRam() { SetLayout(RamLayout(ERamKind::ExerciserProgram)); }
};

// The device-mode exerciser's memory (never shown in the RAM editor).
class CDeviceModeExerciserRam : public CHwRam
{
public:
    CDeviceModeExerciserRam() { SetLayout(RamLayout(ERamKind::DeviceModeExerciser)); }
};

// The inrush-current memory: 0x10000 current samples.
class CInrushRam : public CHwRam
{
public:
    CInrushRam() { SetLayout(RamLayout(ERamKind::Inrush)); }
    // Clears the image and reads count samples from record first on; in
    // simulation loads "RAMInrush1.ram" of the simulation folder instead.
    // The read's result. A window that runs past the memory's last sample
    // goes on from sample 0 (a capture address near the end keeps samples
    // on both sides of the wrap): exactly count samples are read, in two
    // board reads; a count above the depth or a start outside the memory
    // reads nothing (0).
    BOOL ReadCapture(int first, int count, DWORD word = 0);

protected:
    explicit CInrushRam(ERamKind kind) { SetLayout(RamLayout(kind)); }
};

// The inrush-current memory read one byte per sample.
class CInrushByteRam : public CInrushRam
{
public:
    CInrushByteRam() : CInrushRam(ERamKind::InrushByte) {}
};

// The performance analyzer's three lookup tables: which counters and timers
// an event, a packet (by the set of matching patterns) or a transaction
// drives.
class CPerfEventRam : public CHwRam
{
public:
    CPerfEventRam() { SetLayout(RamLayout(ERamKind::PerfEvent)); }
};

class CPerfPacketRam : public CHwRam
{
public:
    CPerfPacketRam() { SetLayout(RamLayout(ERamKind::PerfPacket)); }
};

class CPerfTransactionRam : public CHwRam
{
public:
    CPerfTransactionRam() { SetLayout(RamLayout(ERamKind::PerfTransaction)); }
};

// The timing analyzer's memory: 0x40000 samples of the bus lines, with the
// positions, speed and level the run takes from the timing-analyzer chip.
class CTimingAnalyzerRam : public CHwRam
{
public:
    CTimingAnalyzerRam() { SetLayout(RamLayout(ERamKind::TimingAnalyzer)); }

    DWORD GetPosition() const { return m_nPosition; }
    void SetPosition(DWORD v) { m_nPosition = v; }
    BYTE GetSpeed() const { return m_nSpeed; }
    void SetSpeed(BYTE v) { m_nSpeed = v; }
    int GetFirstPosition() const { return m_nFirstPosition; }
    void SetFirstPosition(int v) { m_nFirstPosition = v; }
    int GetSecondPosition() const { return m_nSecondPosition; }
    void SetSecondPosition(int v) { m_nSecondPosition = v; }
    WORD GetLevel() const { return m_nLevel; }
    void SetLevel(WORD v) { m_nLevel = v; }

    // The image's stream, then position (u32), speed (u8), first and second
    // position (i32) and level (u16).
    void Serialize(CArchive& ar) override;

private:
    DWORD m_nPosition = 0;
    BYTE m_nSpeed = 1;
    int m_nFirstPosition = -1;
    int m_nSecondPosition = -1;
    WORD m_nLevel = 0;
};

// One of the three timer/counter tables of the sequencer (unit-1 values,
// unit-2 values, control words): a plain image of 32 words, one per state;
// the board takes the three at memory select code 4, from records 64, 128
// and 192 on.
class CSequencerUnitRam : public CHwRam
{
public:
    static constexpr int kDefaultDepth = 32;

    CSequencerUnitRam() { SetGeometry(kDefaultDepth, 4, 5, "", 4); }
};
