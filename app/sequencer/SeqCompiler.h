// CSeqCompiler: compiles a trigger sequencer into the memories the board's
// sequencer runs:
// - the event memory (CSequencerEventRam): for every state and every event
//   address, whether the event is stored, tagged or discarded and the state
//   to go to;
// - the state memory (CSequencerStateRam): one word of actions per state
//   (trigger, stop, exerciser start, external bits, the Timeout rule);
// - on boards of board type 2 and later, three tables for the two
//   timer/counter units (CSequencerUnitRam): the initial value of each unit
//   and the control word of each state.
//
// Each state goes into the block of its number (the number its rules' next
// states name), whatever its place in the list; a state whose number is not
// 0 to 31, or that repeats an earlier state's number, is not compiled.
//
// A short-lived object: the caller prepares the images (cleared, so that
// event entries keep their state and words are 0), hands them and the
// sequencer over (neither is owned), compiles and loads the images.
#pragma once

#include "platform/Types.h"

class CHwRam;
class CSeqState;
class CSequencer;

class CSeqCompiler
{
public:
    // Control word of a timer/counter unit (unit 1 in bits 0 to 11, unit 2
    // the same from bit 16): mode (1 timer, 0 counter), used, load the
    // initial value, run; the state to go to when the unit expires, tag and
    // discard on expiry, and whether the state also sets or enables the
    // unit.
    static constexpr DWORD kUnitTimer = 1u << 0;
    static constexpr DWORD kUnitUsed = 1u << 1;
    static constexpr DWORD kUnitLoad = 1u << 2;
    static constexpr DWORD kUnitRun = 1u << 3;
    static constexpr int kUnitNextShift = 4;
    static constexpr DWORD kUnitTag = 1u << 9;
    static constexpr DWORD kUnitDiscard = 1u << 10;
    static constexpr DWORD kUnitExpiryInUse = 1u << 11;
    static constexpr int kUnit2Shift = 16;
    // A counter's initial value sits above its 14-bit event word.
    static constexpr int kCounterValueShift = 14;
    static constexpr DWORD kCounterValueMask = 0x3FFFF;

    // Compiles for a board of the board type (the complement of a bus
    // event depends on it).
    explicit CSeqCompiler(int boardType) : m_boardType(boardType) {}

    void SetSequencer(const CSequencer* sequencer) { m_pSequencer = sequencer; }
    void SetEventRam(CHwRam* image) { m_pEventRam = image; }
    void SetStateRam(CHwRam* image) { m_pStateRam = image; }
    // Bit 0 keeps ordinary packets from the addresses of packet variant 9,
    // bit 1 from variant 1, bit 2 from variants 13 and 5.
    void SetSuppressMask(BYTE mask) { m_suppressMask = mask; }

    // The state word of every state; the image's used length becomes its
    // memory size.
    void CompileStateMemory();
    // The event block of every state; the image's used length ends with the
    // highest block written.
    void CompileEventMemory();
    // The value words of unit 1 or 2 and the control words, into a table of
    // 32 words; its used length becomes its memory size.
    void CompileUnit1Values(CHwRam& image) const { compileTable(image, &CSeqCompiler::unit1Value); }
    void CompileUnit2Values(CHwRam& image) const { compileTable(image, &CSeqCompiler::unit2Value); }
    void CompileUnitControl(CHwRam& image) const { compileTable(image, &CSeqCompiler::controlWord); }

    // The block of the state at a list position: its number, or -1 when the
    // state is not compiled.
    int GetBlock(int index) const;
    // Fills the event block of the state at a list position: FALSE when
    // the state is not compiled or its block lies beyond the image.
    BOOL CompileStateEvents(int index);
    // The state word of the state at a list position (0 for a state not
    // compiled).
    DWORD CompileStateWord(int index) const;

private:
    using WordOf = DWORD (CSeqCompiler::*)(const CSeqState&) const;
    // Writes each compiled state's word into its block of a table of
    // 32-bit words; the table's used length becomes its memory size.
    void compileTable(CHwRam& image, WordOf wordOf) const;
    DWORD stateWord(const CSeqState& state) const;
    DWORD controlWord(const CSeqState& state) const;
    DWORD unitValue(const CSeqState& state, int unit) const;
    DWORD unit1Value(const CSeqState& state) const { return unitValue(state, 1); }
    DWORD unit2Value(const CSeqState& state) const { return unitValue(state, 2); }

    int m_boardType;
    const CSequencer* m_pSequencer = nullptr;
    CHwRam* m_pEventRam = nullptr;
    CHwRam* m_pStateRam = nullptr;
    BYTE m_suppressMask = 0;
};
