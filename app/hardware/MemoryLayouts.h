// The board memories' identities, geometries and record layouts: one row
// per memory image class.
#pragma once

#include "app/hardware/HwRam.h"

enum class ERamKind
{
    Sampling,
    Port1Packet,
    SequencerEvent,
    ExerciserProgram,
    SequencerState,
    ProtocolError,
    Inrush,
    InrushByte,
    PerfEvent,
    PerfPacket,
    PerfTransaction,
    TimingAnalyzer,
    DeviceModeExerciser,
    ProtocolErrorLine,
    SamplingLine,
    Port2Packet,
    Port2Sequencer,
    Count
};

// The row of a memory image class.
const SRamLayout& RamLayout(ERamKind kind);
