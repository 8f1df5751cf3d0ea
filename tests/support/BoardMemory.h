// A fresh capture as the trace store meets it, without a board: a run
// engine whose board reads are served from a scripted capture placed in a
// sample-memory ring, and the pages the board would describe that capture
// with (their address ranges and running item totals).
//
//   capture_test::CCaptureBuilder b;
//   capture_test::ScriptTraffic(b, 20000, 1);
//   capture_test::CBoardRunEngine engine;
//   engine.SetCapture(b, 0x100, 0x10000);   // records from address 0x100 on
//   for (auto& page : capture_test::MakeBoardPages(b, engine, 4000))
//       store.AddPage(page.release());
#pragma once

#include "app/projects/RunEngine.h"
#include "support/CaptureBuilder.h"

#include <memory>
#include <vector>

class CTracePage;

namespace capture_test {

class CBoardRunEngine : public CRunEngine
{
public:
    // Places the capture's port-1 records and protocol-error words in a
    // ring of ringLength records from address base on, and sets the
    // capture's window, write and trigger addresses as the board reports
    // them (the trigger item's record, or the last record without one).
    void SetCapture(const CCaptureBuilder& b, DWORD base, DWORD ringLength);
    DWORD GetBase() const { return m_nBase; }
    // Reads after this many more succeed fail (-1: none fail).
    void FailAfter(int reads) { m_nFailAfter = reads; }
    // The sampling reads made: first record and count.
    struct SRead
    {
        LONG first;
        LONG count;
    };
    const std::vector<SRead>& SampleReads() const { return m_reads; }
    void ClearReads() { m_reads.clear(); }

    // The record at a ring address (0 outside the capture).
    ULONGLONG RecordAt(LONGLONG address) const;

    // Whether the board still holds the capture (has not recorded since):
    // a store linked while it holds it counts as held until it is let go.
    void SetHeld(bool held) { m_bHeld = held; }
    DWORD GetCaptureGeneration() const override { return m_bHeld ? 1 : 0; }
    BOOL HoldsCapture(DWORD generation) const override { return m_bHeld && generation == 1 ? TRUE : FALSE; }

protected:
    BOOL ReadImageRange(CHwRam& image, LONG first, LONG count) override;

private:
    std::vector<ULONGLONG> m_records;
    std::vector<DWORD> m_errors;
    DWORD m_nBase = 0;
    int m_nFailAfter = -1;
    std::vector<SRead> m_reads;
    bool m_bHeld = false;
};

// The first records of the port-1 items that no declared transfer spans
// (the first item of a transfer, an item outside every transfer): where a
// page may end without cutting a transfer, in record order.
std::vector<DWORD> TransferStarts(const CCaptureBuilder& b);

// The pages of the capture: cut at the first item starting at or after
// every recordsPerPage records that begins a whole transfer, so that no
// transfer is cut (a board's page header counts whole items, and the board
// ends its pages on item boundaries: here on transfer boundaries); each
// page with its ring address range, the running totals of packets, events,
// transactions, splits and transfers at its end (as a trace builder counts
// them) and those of the page before, its first and last item index and the
// trigger flag. State 1, on the board.
std::vector<std::unique_ptr<CTracePage>> MakeBoardPages(const CCaptureBuilder& b, const CBoardRunEngine& engine,
                                                        size_t recordsPerPage);

// Copies what the board says of a page (its address range, item indices,
// running totals, trigger, end-page flag and state) into a store page.
void CopyBoardPage(const CTracePage& from, CTracePage& to);

} // namespace capture_test
