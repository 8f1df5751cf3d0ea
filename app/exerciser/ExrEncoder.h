// CExrEncoder: writes the words of an exerciser program into the exerciser
// memory image (CExerciserProgramRam).
//
// Every line of the image holds two independent 16-bit lanes: the upper
// half-word (byte offset width x line + 2) carries high-speed packets as
// bytes, the lower half-word (byte offset width x line) carries full- and
// low-speed packets as line-state symbols. Each lane has its own line index
// and its own position inside the word it is filling; operations of the
// upper lane end in Hs, those of the lower lane in Fs.
//
// Word bits common to both lanes: 15 loop start, 14 loop end, 13 header.
// A header word holds a 4-bit header type in bits 12-9 (from a kind index
// 0-9), the direction in bit 8, a 6-bit parameter in bits 7-2 and two flags
// in bits 1-0. Time words hold a count of 1/12 us ticks, countdown words
// the complement of a count of 1/3 us ticks, both in 11-bit chunks in bits
// 12-2, least significant first.
//
// The last 100 lines of the image are a reserve that only Finish writes
// into: a lane that would move into it shows "Exerciser memory is filled"
// and the operation fails. Finish writes the end-of-program word on both
// lanes and records the bytes used: the lines either lane wrote.
//
// CExrEncoder2 serves the fixed-speed boards and the OTG host role: its
// countdowns are 22 bits in two words, its resumes have no tail words and
// it has no header types for disconnect and event 14.
#pragma once

#include "platform/Types.h"
#include "platform/CString.h"

class CExerciserProgramRam;

class CExrEncoder
{
public:
    // The message shown when a lane runs into the reserve.
    static constexpr const char* kTextMemoryFilled =
        "\tExerciser memory is filled.\n A part of your exerciser program will be discarded.";
    // Lines at the end of the image that only Finish writes into.
    static constexpr int kReserveLines = 100;

    // Header kind indices (the header type code each writes: 0, 1, 2, 3, 8,
    // 9, 15, 13, 11, 10).
    enum HeaderKind
    {
        KindTimed = 0,
        KindData = 1,
        KindHandshake = 2,
        KindFollowing = 3,
        KindLineHeld = 4,
        KindIdle = 5,
        KindEnd = 6,
        KindHnpIdle = 7,
        KindEvent14 = 8,
        KindDisconnect = 9
    };

    // Line states of symbols and of a countdown's last bits.
    static constexpr BYTE kStateSe0 = 0;
    static constexpr BYTE kStateJ = 1;
    static constexpr BYTE kStateK = 2;

    CExrEncoder() = default;
    virtual ~CExrEncoder() = default;
    CExrEncoder(const CExrEncoder&) = delete;
    CExrEncoder& operator=(const CExrEncoder&) = delete;

    // --- binding -----------------------------------------------------------------
    // Binds the image (not owned), takes its record width, sets the line
    // limit to depth - 100, then Reset.
    virtual void Attach(CExerciserProgramRam* image);
    // Zeroes every line of the image (reserve included); both lanes back to
    // line 0, position 0.
    virtual void Reset();
    // Writes the end-of-program word on both lanes (the reserve opened for
    // it) and records the used bytes: (highest lane index) x width, the
    // lines either lane wrote. TRUE when both end words fit.
    virtual BOOL Finish();

    // --- upper (high-speed) lane ---------------------------------------------------
    virtual BOOL EmitResumeTailHs();
    virtual BOOL EmitCountdownHs(double seconds, BYTE lineState);
    BOOL SetBitsHs(int line, int first, int last, int value);
    WORD ReadHs(int line) const;
    int GetBitPosHs() const { return m_nBitPosHs; }
    int GetLineHs() const { return m_nLineHs; }
    // One packet bit into the open word; the eighth bit closes the word with
    // its EOP flag in bit 8.
    BOOL EmitBitHs(int bit, int eopFlag);
    BOOL EmitWordHs(WORD value);
    BOOL ClearSymbolHs();
    BOOL EmitTokenWordsHs(int a, int b, int c, int d, int e, int f, int g, int h);
    BOOL EmitTimeHs(double seconds);
    virtual BOOL EmitHeaderHs(int bit0, int bit1, int parameter, int dir, int kind, int header);
    BOOL EmitPidWordHs(int a, int b, int c);
    BOOL SetLineHs(int line);
    void WriteHs(int line, WORD value);
    void SetStartHs(int line, int flag) { setMarkHs(line, 15, flag); }
    void SetEndHs(int line, int flag) { setMarkHs(line, 14, flag); }

    // --- lower (full/low-speed) lane -------------------------------------------------
    virtual BOOL EmitResumeTailFs();
    virtual BOOL EmitCountdownFs(double seconds, BYTE lineState);
    BOOL SetBitsFs(int line, int first, int last, int value);
    WORD ReadFs(int line) const;
    int GetSymbolPosFs() const { return m_nSymbolPosFs; }
    int GetLineFs() const { return m_nLineFs; }
    BOOL EmitTimeFs(double seconds);
    // One symbol per character: J for '1', K for anything else.
    BOOL EmitBitStringFs(const CString& bits);
    BOOL EmitWordFs(WORD value);
    BOOL EmitPidWordFs(int a, int b, int c);
    BOOL EmitTokenWordsFs(int a, int b, int c, int d, int e, int f, int g, int h);
    virtual BOOL EmitHeaderFs(int bit0, int bit1, int parameter, int dir, int kind, int header);
    // J (01) for a level other than 0, K (10) for 0.
    BOOL EmitSymbolFs(int level);
    BOOL EmitSymbolsFs(int level, int count);
    BOOL EmitSe0Fs(int a, int b);
    BOOL EmitSe0SymbolFs();
    BOOL SetLineFs(int line);
    void WriteFs(int line, WORD value);
    void SetStartFs(int line, int flag) { setMarkFs(line, 15, flag); }
    void SetEndFs(int line, int flag) { setMarkFs(line, 14, flag); }

    static DWORD PowerOfTwo(int n) { return 1u << n; }

    int GetLineLimit() const { return m_nLineLimit; }
    CExerciserProgramRam* GetImage() const { return m_pImage; }

    // The three time words of a duration (1/12 us ticks, 33 bits).
    static void TimeWords(double seconds, WORD words[3]);

protected:
    enum Lane
    {
        Upper,
        Lower
    };
    // The header type code of a kind index; -1 leaves the field as it is.
    virtual int headerCode(int kind) const;
    BOOL emitHeader(Lane lane, int bit0, int bit1, int parameter, int dir, int kind, int header);
    // Countdown words: chunks of the complement of the 1/3 us tick count
    // modulo 2^(11 x words); the last word carries the line state.
    BOOL emitCountdown(Lane lane, double seconds, BYTE lineState, int words);
    BOOL emitResumeTail(Lane lane);

private:
    WORD read(Lane lane, int line) const;
    void write(Lane lane, int line, WORD value);
    BOOL setBits(Lane lane, int line, int first, int last, int value);
    // The lane moves to its next line; FALSE (with the message) when that
    // line is at or beyond the limit.
    BOOL advance(Lane lane);
    // Closes an open word (the lane advances) before a whole-word write.
    BOOL closeOpenWord(Lane lane);
    BOOL emitWord(Lane lane, WORD value);
    BOOL emitTokenWords(Lane lane, int a, int b, int c, int d, int e, int f, int g, int h);
    BOOL emitTime(Lane lane, double seconds);
    int& lineOf(Lane lane) { return lane == Upper ? m_nLineHs : m_nLineFs; }
    int& positionOf(Lane lane) { return lane == Upper ? m_nBitPosHs : m_nSymbolPosFs; }
    void setMarkHs(int line, int bit, int flag);
    void setMarkFs(int line, int bit, int flag);
    void setSymbolFs(int code);

    int m_nLineHs = 0;
    int m_nBitPosHs = 0;
    int m_nLineFs = 0;
    int m_nSymbolPosFs = 0;
    CExerciserProgramRam* m_pImage = nullptr;
    BYTE m_nWidth = 0;
    int m_nLineLimit = 0;
    int m_nDepth = 0;
};

class CExrEncoder2 : public CExrEncoder
{
public:
    BOOL EmitResumeTailHs() override { return TRUE; }
    BOOL EmitResumeTailFs() override { return TRUE; }
    BOOL EmitCountdownHs(double seconds, BYTE lineState) override;
    BOOL EmitCountdownFs(double seconds, BYTE lineState) override;

protected:
    int headerCode(int kind) const override;
};
