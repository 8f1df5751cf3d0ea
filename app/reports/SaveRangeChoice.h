// What part of a trace a save or a text export takes: the choice of the
// save-as dialog, kept by the trace document between saves.
#pragma once

#include "platform/CString.h"

#include <array>

struct SSaveRangeChoice
{
    // Range kinds, in the order of the dialog's radio buttons.
    enum Kind
    {
        AllSamples = 0,
        Cursors = 1,
        Numbers = 2,
        SelectedSamples = 3
    };
    // The names the choice lists and its messages use.
    static constexpr const char* kCursorNames[3] = {"T-Cursor", "X-Cursor", "Y-Cursor"};
    static constexpr const char* kLevelNames[5] = {"Event", "Packet", "Transaction", "Split", "Transfer"};

    // Cursors: 0 trigger, 1 X, 2 Y.
    int fromCursor = 1;
    int toCursor = 2;
    // Levels: 0 Event, 1 Packet, 2 Transaction, 3 Split, 4 Transfer.
    // Numbers as the trace view shows them: the first transfer is 0.
    int fromLevel = 4;
    int fromNumber = 0;
    int toLevel = 4;
    int toNumber = 0;
    int kind = AllSamples;

    // "" when each number of a number range names an item of its level (0
    // to the level's count minus 1, the numbers the trace view shows), else
    // "Enter a non zero number smaller than %d" with the first failing
    // level's count.
    CString CheckNumbers(const std::array<int, 5>& itemCounts) const;
};
