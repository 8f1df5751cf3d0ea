// The sequencer memories as the run engine prepares them for a compile:
// allocated and cleared (event entries staying in their state, words 0).
#pragma once

#include "app/hardware/MemoryImages.h"
#include "app/sequencer/SeqCompiler.h"
#include "app/sequencer/SeqImageBytes.h"
#include "app/sequencer/Sequencer.h"

#include <gtest/gtest.h>

namespace testsupport {

struct SSeqImages
{
    CSequencerEventRam events;
    CSequencerStateRam states;
    CSequencerUnitRam unit1;
    CSequencerUnitRam unit2;
    CSequencerUnitRam control;

    SSeqImages()
    {
        for (CHwRam* image : {static_cast<CHwRam*>(&events), static_cast<CHwRam*>(&states),
                              static_cast<CHwRam*>(&unit1), static_cast<CHwRam*>(&unit2),
                              static_cast<CHwRam*>(&control)}) {
            EXPECT_TRUE(image->Allocate());
            EXPECT_TRUE(image->Clear());
        }
    }

    // Every memory, as the run engine compiles them for a board of board
    // type 2 or later.
    void Compile(const CSequencer& sequencer, int boardType = 3, BYTE suppressMask = 0)
    {
        CSeqCompiler compiler(boardType);
        compiler.SetSequencer(&sequencer);
        compiler.SetEventRam(&events);
        compiler.SetStateRam(&states);
        compiler.SetSuppressMask(suppressMask);
        compiler.CompileUnit1Values(unit1);
        compiler.CompileUnit2Values(unit2);
        compiler.CompileUnitControl(control);
        compiler.CompileStateMemory();
        compiler.CompileEventMemory();
    }

    BYTE Entry(int block, int address) const
    {
        return events.GetBuffer()[block * CSequencerEventRam::kBlockEntries + address];
    }
    static DWORD Word(const CHwRam& image, int block) { return seqimage::GetLe32(image.GetBuffer() + block * 4); }
};

// Entry fields.
inline bool Stored(BYTE entry)
{
    return entry & CSequencerEventRam::kStore;
}
inline int NextState(BYTE entry)
{
    return entry >> CSequencerEventRam::kNextStateShift;
}

} // namespace testsupport
