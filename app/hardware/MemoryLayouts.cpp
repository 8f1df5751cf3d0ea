/*
 * Builds the table that gives each board memory its name, geometry and bit columns, and hands out
 * one row at a time by ERamKind. The helpers produce the column lists for records made only of
 * one-bit flags; the other rows spell their fields out in place. Data fields run from the highest
 * bit of the record down to bit 0, so their order and widths are what places a name on a bit. The
 * table is built once, on the first lookup, and later lookups return references into it.
 */
#include "app/hardware/MemoryLayouts.h"

#include <array>
#include <string>

namespace {

using Fields = std::vector<SRamField>;

// One-bit columns named by names[i] for bit 15 - i (or 31 - i), each
// abbreviated by its bit number.
Fields bitColumns(const std::vector<std::string>& names)
{
    Fields fields;
    // The first name gets the highest bit, so the number of names must equal the record width in
    // bits. With 16 names the numbering starts at 15 and the last name gets 0.
    int bit = static_cast<int>(names.size()) - 1;
    for (const std::string& name : names)
        fields.push_back({1, name, std::to_string(bit--)});
    return fields;
}

// Counter and timer columns of the event and packet lookup tables.
Fields perfEntryColumns()
{
    // Sixteen names for a two-byte record: Counter0 to Counter7 land on bits 0 to 7 and Timer0 to
    // Timer3 on bits 8 to 11. Reserved places must stay in the list, since leaving one out would
    // shift every name before it.
    return bitColumns({"Reserved", "Reserved", "Reserved", "Reserved", "Timer3", "Timer2", "Timer1", "Timer0",
                       "Counter7", "Counter6", "Counter5", "Counter4", "Counter3", "Counter2", "Counter1", "Counter0"});
}

Fields perfTransactionColumns()
{
    // Set flags fill the low half of the word and reset flags the high half at the same offsets:
    // Counter0Set is bit 0 and Counter0Reset bit 16, Timer0Set is bit 8 and Timer0Reset bit 24.
    return bitColumns({"Reserved",      "Reserved",      "Reserved",      "Reserved",      "Timer3Reset",
                       "Timer2Reset",   "Timer1Reset",   "Timer0Reset",   "Reserved",      "Reserved",
                       "Counter5Reset", "Counter4Reset", "Counter3Reset", "Counter2Reset", "Counter1Reset",
                       "Counter0Reset", "Reserved",      "Reserved",      "Reserved",      "Reserved",
                       "Timer3Set",     "Timer2Set",     "Timer1Set",     "Timer0Set",     "Reserved",
                       "Reserved",      "Counter5Set",   "Counter4Set",   "Counter3Set",   "Counter2Set",
                       "Counter1Set",   "Counter0Set"});
}

// "Error 31" .. "Error 0"; two-digit numbers are abbreviated on two lines.
Fields errorColumns()
{
    Fields fields;
    for (int bit = 31; bit >= 0; --bit) {
        std::string abbreviation = std::to_string(bit);
        // Numbers from 10 to 31 have exactly two digits, so a break at index 1 splits them evenly:
        // "31" becomes "3\n1", while "9" stays as it is.
        if (bit >= 10)
            abbreviation.insert(1, "\n");
        fields.push_back({1, "Error " + std::to_string(bit), abbreviation});
    }
    return fields;
}

Fields port1PacketColumns()
{
    // Serves the packet memories of both analyzer ports, whose one-byte records hold one bit per
    // pattern, pattern 7 first.
    Fields fields;
    for (int bit = 7; bit >= 0; --bit)
        fields.push_back({1, "Packet" + std::to_string(bit), std::to_string(bit)});
    return fields;
}

std::array<SRamLayout, static_cast<size_t>(ERamKind::Count)> makeLayouts()
{
    const Fields address21 = {{21, "Address", "Address"}};
    const Fields address17 = {{17, "Address", "Address"}};
    // Rows must stand in the order of ERamKind, because RamLayout uses the enum value as index.
    // The array size rejects a surplus row, but two swapped rows would still compile and give
    // images the wrong geometry. The sequencer event row shows the bit order: Next State takes
    // bits 7 to 3, then Discard bit 2, Tag bit 1 and Store bit 0, matching the constants of
    // CSequencerEventRam.
    return {{
        {0, "Sampling", 0x40000, 8, 64, 21,
         {{8, "Packet(8-15)", "Pac"}, {40, "Timing", "Timing"}, {4, "Trigger", "Trig"}, {4, "Event", "Ev"},
          {8, "Packet", "Pac"}},
         address21},
        {1, "Packet", 0x80000, 1, 8, 19, port1PacketColumns(), {{12, "Byte", "Byte"}, {8, "Combination", "Comb."}}},
        {2, "Sequencer Event", 0x40000, 1, 8, 18,
         {{5, "Next State", "N. S."}, {1, "Discard", "D"}, {1, "Tag", "T"}, {1, "Store", "S"}},
         {{5, "State", "State"}, {1, "Protocol and Timing Error", "E"}, {4, "Event", "Ev"}, {8, "Packet", "Packet"}}},
        {3, "Exerciser", 0x20000, 4, 32, 18,
         {{1, "Start", "S"}, {1, "End", "E"}, {1, "Header", "H"}, {4, "Header Type", "HT"}, {1, "Dir", "D"},
          {8, "Data", "D"}, {1, "Start", "S"}, {1, "End", "E"}, {1, "Header", "H"}, {4, "Header Type", "HT"},
          {1, "Dir", "D"}, {1, "D-", "-"}, {1, "D+", "+"}, {1, "D-", "-"}, {1, "D+", "+"}, {1, "D-", "-"},
          {1, "D+", "+"}, {1, "D-", "-"}, {1, "D+", "+"}},
         {{16, "Address", "Address"}}},
        {4, "Sequencer State", 32, 4, 32, 5,
         {{4, " Reserved ", "Res."}, {5, " Next State ", "N.S"}, {1, " Discard ", "D"}, {1, " Tag ", "Ta."},
          {1, " Timeout ", "To"}, {5, "Resrved", "Res."}, {8, "External Bits", "Ext. Bits"},
          {1, "External Bits Check", "X"}, {3, "Program Number", "P No"}, {1, "Start Exerciser", "E"},
          {1, "Stop", "S"}, {1, "Trig", "T"}},
         {{5, "State", "State"}}},
        {12, "Protocol Error", 0x20000, 4, 32, 17, errorColumns(), address17},
        {18, "Inrush Current", 0x10000, 2, 16, 16, {{16, "Inrush Current", "I"}}, {{16, "Time", "Time"}}},
        {18, "Inrush Current", 0x10000, 1, 8, 16, {{16, "Inrush Current", "I"}}, {{8, "Time", "Time"}}},
        {20, "Performance Analyzer Event", 32, 2, 16, 5, perfEntryColumns(),
         {{1, "Protocol Error", "P"}, {4, "Event", "E"}}},
        {21, "Performance Analyzer Packet", 256, 2, 16, 8, perfEntryColumns(), {{8, "Packet", "P"}}},
        {23, "Performance Analyzer Transaction", 256, 4, 32, 8, perfTransactionColumns(), {{8, "Trans", "T"}}},
        {34, "Timing Analyzer", 0x40000, 4, 32, 18,
         {{1, "Device Speed", "D"}, {1, "Samplig Speed", "S"}, {4, "Event Code", "Event"}, {2, "Chirps", "Chrp"},
          {8, "Recive", "RCV"}, {8, "DMinus", "D-"}, {8, "DPlus", "D+"}},
         address17},
        {36, "Device Mode Exerciser", 0x20000, 4, 32, 18, {}, {}},
        {12, "Protocol Error", 0x60001, 4, 32, 17, {{32, "Error Line", "Line"}}, address17},
        {0, "Sampling", 0x60001, 8, 64, 21, {{64, "HW Line", "Line"}}, address21},
        {6, "Analyzer2 Packets", 0x20000, 1, 8, 17, port1PacketColumns(),
         {{11, "Byte", "Byte"}, {8, "Combination", "Comb."}}},
        {7, "Analyzer2 Sequencer", 8192, 1, 8, 13, {{7, "Reserved", "R"}, {1, "Store", "S"}},
         {{1, "Protocol and Timing Error", "R"}, {1, "Packet Error", "A"}, {3, "Event", "Ev"}, {8, "Packet", "Packet"}}},
    }};
}

} // namespace

const SRamLayout& RamLayout(ERamKind kind)
{
    // A function-local static is ready even for an image constructed during static initialization,
    // and its rows stay valid until the program ends. The index is not range-checked, so kind must
    // be below ERamKind::Count.
    static const auto layouts = makeLayouts();
    return layouts[static_cast<size_t>(kind)];
}
