// The choices of the Save As NRZI export of a trace: what the exported bit
// stream holds, how it is laid out and which range of the trace it covers.
// Each trace pane keeps one from export to export, and the export dialog
// edits a copy of it.
#pragma once

#include "platform/Object.h"

#include <tuple>

class CNrziExportOptions : public CObject
{
public:
    CNrziExportOptions() = default;
    ~CNrziExportOptions() override = default;

    // Copies every choice, but the idle-time flag goes across negated: the
    // pane keeps the negation of what the dialog's "Ignore Idle Time" shows,
    // so the copy there and the copy back give the original. A new pane
    // therefore opens the dialog with "Ignore Idle Time" checked.
    void Assign(const CNrziExportOptions& other);
    // Copies every choice as it is.
    void CopyFrom(const CNrziExportOptions& other);

    bool operator==(const CNrziExportOptions& other) const;

    int m_nNrzi = 1;                 // "NRZI"
    int m_nIgnoreBitStuffing = 0;    // "Ignore Bit Stuffing"
    int m_nIdleTime = 0;             // "Ignore Idle Time", kept negated in the pane
    int m_nCaption = 1;              // "Caption"
    int m_nTextBase = 0;             // 0 packet base, 1 transaction base, 2 none
    int m_nRadix = 0;                // 0 binary, 1 hex
    int m_nRange = 0;                // 0 all samples, 1 cursor to cursor, 2 item to item, 3 selected
    int m_nSecondStartKind = 0;      // item data of the item-range start choice
    int m_nFirstStartCursor = 0;     // 0 T-, 1 X-, 2 Y-Pointer
    int m_nSecondEndKind = 0;        // item data of the item-range end choice
    int m_nFirstEndCursor = 0;       // 0 T-, 1 X-, 2 Y-Pointer
    int m_nStartNumber = 0;
    int m_nEndNumber = 0;

private:
    auto Fields() const
    {
        return std::tie(m_nNrzi, m_nIgnoreBitStuffing, m_nIdleTime, m_nCaption, m_nTextBase, m_nRadix,
                        m_nRange, m_nSecondStartKind, m_nFirstStartCursor, m_nSecondEndKind,
                        m_nFirstEndCursor, m_nStartNumber, m_nEndNumber);
    }
    auto Fields()
    {
        return std::tie(m_nNrzi, m_nIgnoreBitStuffing, m_nIdleTime, m_nCaption, m_nTextBase, m_nRadix,
                        m_nRange, m_nSecondStartKind, m_nFirstStartCursor, m_nSecondEndKind,
                        m_nFirstEndCursor, m_nStartNumber, m_nEndNumber);
    }
};
