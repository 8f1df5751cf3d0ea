// Every board memory image with its identity, geometry and record layout,
// as the compilers, the trace builder and the RAM editor rely on them.
#include "app/hardware/MemoryImages.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <numeric>
#include <string>
#include <vector>

namespace {

// One expected row per image class. It holds a factory instead of an image, so the test builds a
// fresh object whose untouched state can be checked too.
struct SRow
{
    // Labels the row in failure messages. The name field cannot do that, because variants such as
    // Inrush and InrushByte share one name and one select code.
    const char* cls;
    std::function<std::unique_ptr<CHwRam>()> make;
    int select;
    const char* name;
    int depth;
    int width;
    int dataBits;
    int addressBits;
    int columns;
    int groups;
    // Equals dataBits except in two rows: InrushByte describes a 16-bit column over 8-bit records,
    // and DeviceModeExerciser has no columns, so its sum is 0.
    UINT columnBits;  // the columns' bits together
    // Kept apart from addressBits because the two may differ: Port1Packet has groups of 12 + 8 =
    // 20 bits over a 19-bit address, and TimingAnalyzer has 17 over 18.
    UINT groupBits;   // the address groups' bits together
};

// The lambda's unique_ptr<T> converts to a pointer to the base, so T must derive from CHwRam and
// have a default constructor. The image is later deleted through that base pointer.
template <typename T>
std::function<std::unique_ptr<CHwRam>()> Make()
{
    return [] { return std::make_unique<T>(); };
}

// The table is a local static, built on the first call and kept until the program ends, so the
// returned reference stays valid for the callers.
const std::vector<SRow>& MemoryLayoutsRows()
{
    // The values follow the field order of SRow: label, factory, select code, name, depth, width,
    // data bits, address bits, column count, group count, column bits, group bits. The three
    // counts and widths in the middle are plain ints, so a swapped pair would still compile.
    static const std::vector<SRow> rows = {
        {"Sampling", Make<CSamplingRam>(), 0, "Sampling", 0x40000, 8, 64, 21, 5, 1, 64, 21},
        {"Port1Packet", Make<CPort1PacketRam>(), 1, "Packet", 0x80000, 1, 8, 19, 8, 2, 8, 20},
        {"SequencerEvent", Make<CSequencerEventRam>(), 2, "Sequencer Event", 0x40000, 1, 8, 18, 4, 4, 8, 18},
        {"ExerciserProgram", Make<CExerciserProgramRam>(), 3, "Exerciser", 0x20000, 4, 32, 18, 19, 1, 32, 16},
        {"SequencerState", Make<CSequencerStateRam>(), 4, "Sequencer State", 32, 4, 32, 5, 12, 1, 32, 5},
        {"ProtocolError", Make<CProtocolErrorRam>(), 12, "Protocol Error", 0x20000, 4, 32, 17, 32, 1, 32, 17},
        {"Inrush", Make<CInrushRam>(), 18, "Inrush Current", 0x10000, 2, 16, 16, 1, 1, 16, 16},
        {"InrushByte", Make<CInrushByteRam>(), 18, "Inrush Current", 0x10000, 1, 8, 16, 1, 1, 16, 8},
        {"PerfEvent", Make<CPerfEventRam>(), 20, "Performance Analyzer Event", 32, 2, 16, 5, 16, 2, 16, 5},
        {"PerfPacket", Make<CPerfPacketRam>(), 21, "Performance Analyzer Packet", 256, 2, 16, 8, 16, 1, 16, 8},
        {"PerfTransaction", Make<CPerfTransactionRam>(), 23, "Performance Analyzer Transaction", 256, 4, 32, 8, 32, 1,
         32, 8},
        {"TimingAnalyzer", Make<CTimingAnalyzerRam>(), 34, "Timing Analyzer", 0x40000, 4, 32, 18, 7, 1, 32, 17},
        {"DeviceModeExerciser", Make<CDeviceModeExerciserRam>(), 36, "Device Mode Exerciser", 0x20000, 4, 32, 18, 0, 0,
         0, 0},
        {"ProtocolErrorLine", Make<CProtocolErrorLineRam>(), 12, "Protocol Error", 0x60001, 4, 32, 17, 1, 1, 32, 17},
        {"SamplingLine", Make<CSamplingLineRam>(), 0, "Sampling", 0x60001, 8, 64, 21, 1, 1, 64, 21},
    };
    return rows;
}

TEST(MemoryLayouts, EveryClassHasItsGeometryAndIdentity)
{
    for (const SRow& row : MemoryLayoutsRows()) {
        SCOPED_TRACE(row.cls);
        const std::unique_ptr<CHwRam> ram = row.make();
        EXPECT_EQ(ram->GetSelectCode(), row.select);
        EXPECT_EQ(ram->GetName(), row.name);
        EXPECT_EQ(ram->GetDepth(), row.depth);
        EXPECT_EQ(ram->GetRecordSize(), row.width);
        EXPECT_EQ(ram->GetDataBits(), row.dataBits);
        EXPECT_EQ(ram->GetAddressBits(), row.addressBits);
        // The counts are asserted before the sums: a wrong count ends the test here, and the later
        // rows are not checked in that run.
        ASSERT_EQ(ram->GetColumnCount(), row.columns);
        ASSERT_EQ(ram->GetAddressGroupCount(), row.groups);
        // Adding up the widths catches a field of the wrong size even when the number of fields is
        // right. For the sampling memory the sum is 8 + 40 + 4 + 4 + 8 = 64.
        UINT columnBits = 0;
        for (int i = 0; i < ram->GetColumnCount(); ++i)
            columnBits += ram->GetColumn(i).bits;
        UINT groupBits = 0;
        for (int i = 0; i < ram->GetAddressGroupCount(); ++i)
            groupBits += ram->GetAddressGroup(i).bits;
        EXPECT_EQ(columnBits, row.columnBits);
        EXPECT_EQ(groupBits, row.groupBits);
        // A fresh image: no buffer, nothing used, not wrapped.
        EXPECT_FALSE(ram->IsAllocated());
        EXPECT_EQ(ram->GetUsedBytes(), 0);
        // The size comes from the geometry and needs no buffer: 32 records of 4 bytes give 128 for
        // the sequencer state memory.
        EXPECT_EQ(ram->GetMemorySize(), row.depth * row.width);
    }
}

// "name/abbreviation/bits" of each field, most significant first.
std::vector<std::string> Fields(const CHwRam& ram, bool columns)
{
    std::vector<std::string> out;
    const int n = columns ? ram.GetColumnCount() : ram.GetAddressGroupCount();
    for (int i = 0; i < n; ++i) {
        // Both accessors yield the same descriptor type, so one loop serves data columns and
        // address groups alike.
        const RamFieldDesc& f = columns ? ram.GetColumn(i) : ram.GetAddressGroup(i);
        out.push_back(std::string(f.name) + "/" + std::string(f.abbreviation) + "/" + std::to_string(f.bits));
    }
    return out;
}

using Strings = std::vector<std::string>;

// Captions are compared character for character, with their blanks and spelling, so a text such as
// " Next State " or "Resrved" has to stand in the layout exactly as it does here.
TEST(MemoryLayouts, CaptionsAsTheRamEditorShowsThem)
{
    EXPECT_EQ(Fields(CSamplingRam(), true),
              (Strings{"Packet(8-15)/Pac/8", "Timing/Timing/40", "Trigger/Trig/4", "Event/Ev/4", "Packet/Pac/8"}));
    EXPECT_EQ(Fields(CSamplingLineRam(), true), (Strings{"HW Line/Line/64"}));
    EXPECT_EQ(Fields(CPort1PacketRam(), false), (Strings{"Byte/Byte/12", "Combination/Comb./8"}));
    EXPECT_EQ(Fields(CPort1PacketRam(), true).front(), "Packet7/7/1");
    EXPECT_EQ(Fields(CSequencerEventRam(), true),
              (Strings{"Next State/N. S./5", "Discard/D/1", "Tag/T/1", "Store/S/1"}));
    EXPECT_EQ(Fields(CSequencerEventRam(), false),
              (Strings{"State/State/5", "Protocol and Timing Error/E/1", "Event/Ev/4", "Packet/Packet/8"}));
    EXPECT_EQ(Fields(CSequencerStateRam(), true),
              (Strings{" Reserved /Res./4", " Next State /N.S/5", " Discard /D/1", " Tag /Ta./1", " Timeout /To/1",
                       "Resrved/Res./5", "External Bits/Ext. Bits/8", "External Bits Check/X/1",
                       "Program Number/P No/3", "Start Exerciser/E/1", "Stop/S/1", "Trig/T/1"}));
    EXPECT_EQ(Fields(CTimingAnalyzerRam(), true),
              (Strings{"Device Speed/D/1", "Samplig Speed/S/1", "Event Code/Event/4", "Chirps/Chrp/2", "Recive/RCV/8",
                       "DMinus/D-/8", "DPlus/D+/8"}));
    const Strings errors = Fields(CProtocolErrorRam(), true);
    // From error 10 upwards the abbreviation puts its two digits on separate lines, "3\n1" for 31.
    // Index i holds error 31 - i, so indexes 21 and 22 straddle the change to a single digit.
    EXPECT_EQ(errors.front(), "Error 31/3\n1/1");
    EXPECT_EQ(errors[21], "Error 10/1\n0/1");
    EXPECT_EQ(errors[22], "Error 9/9/1");
    EXPECT_EQ(errors.back(), "Error 0/0/1");
    const Strings exerciser = Fields(CExerciserProgramRam(), true);
    EXPECT_EQ(exerciser[5], "Data/D/8");
    EXPECT_EQ(exerciser[11], "D-/-/1");
    EXPECT_EQ(exerciser[18], "D+/+/1");
    EXPECT_EQ(Fields(CInrushByteRam(), false), (Strings{"Time/Time/8"}));

    // Sixteen one-bit columns run from bit 15 down, so index i describes bit 15 - i: index 4
    // carries the abbreviation 11.
    const Strings event = Fields(CPerfEventRam(), true);
    EXPECT_EQ(event[0], "Reserved/15/1");
    EXPECT_EQ(event[4], "Timer3/11/1");
    EXPECT_EQ(event[15], "Counter0/0/1");
    EXPECT_EQ(Fields(CPerfEventRam(), false), (Strings{"Protocol Error/P/1", "Event/E/4"}));
    EXPECT_EQ(Fields(CPerfPacketRam(), true), event);
    const Strings transaction = Fields(CPerfTransactionRam(), true);
    // The subtraction turns a bit number into an index, as the first of the 32 columns is bit 31.
    // Bit 27 is therefore at index 4.
    EXPECT_EQ(transaction[31 - 27], "Timer3Reset/27/1");
    EXPECT_EQ(transaction[31 - 16], "Counter0Reset/16/1");
    EXPECT_EQ(transaction[31 - 8], "Timer0Set/8/1");
    EXPECT_EQ(transaction[31 - 5], "Counter5Set/5/1");
    EXPECT_EQ(transaction[31 - 6], "Reserved/6/1");
}

TEST(MemoryLayouts, SamplingColumnsCutTheCaptureRecordWhereTheDecoderReadsIt)
{
    // Bit positions of the columns from the record's low end: the data byte
    // 0-7, the record kind 8-11, the trigger bits 12-15, the time stamp
    // 16-55 and the second data byte 56-63.
    CSamplingRam ram;
    std::vector<int> low;
    // Starts one past the highest bit. Subtracting a column's width gives its lowest bit: 64 - 8 =
    // 56, 56 - 40 = 16, then 12, 8 and 0. Ending at 0 shows that the columns fill the record
    // without a remainder.
    int top = ram.GetDataBits();
    for (int i = 0; i < ram.GetColumnCount(); ++i) {
        top -= static_cast<int>(ram.GetColumn(i).bits);
        low.push_back(top);
    }
    EXPECT_EQ(low, (std::vector<int>{56, 16, 12, 8, 0}));
}

} // namespace
