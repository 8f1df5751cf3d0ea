/*
 * Plays the board's ring memory from a built capture and cuts that capture into the pages a trace
 * would have. SetCapture places the port 1 records in the ring, and ReadImageRange then serves
 * reads by ring address, so it has to come first. MakeBoardPages takes its page ends from
 * TransferStarts and runs a builder over each page, handing the running numbers on to the next. It
 * reads the ring size and base from the engine, which must therefore hold the same capture.
 */
#include "support/BoardMemory.h"

#include "app/capture/SplitTransferBuilder.h"
#include "app/capture/TracePage.h"
#include "app/hardware/MemoryImages.h"
#include "app/model/USBTransfer.h"

#include <algorithm>

namespace capture_test {

// Needs a ring length above 0 and at least one record. With base 90, 20 records and a ring of 100,
// the window starts at 90, its last record is at 9, the next write goes to 10, and the ring has
// rolled over. A capture ending exactly at the ring's end writes next at 0 but does not count as
// rolled over.
void CBoardRunEngine::SetCapture(const CCaptureBuilder& b, DWORD base, DWORD ringLength)
{
    m_records = b.Records(1);
    m_errors = b.ErrorWords();
    // One error word for each record, so both can be looked up by the same index.
    m_errors.resize(m_records.size(), 0);
    m_nBase = base;
    const DWORD n = static_cast<DWORD>(m_records.size());
    m_nMemorySize = ringLength;
    m_nWindowStart = base % ringLength;
    m_nWindowCount = n;
    m_nWindowLast = (base + n - 1) % ringLength;
    m_nWriteAddress = (base + n) % ringLength;
    m_bRolledOver = base + n > ringLength ? TRUE : FALSE;
    if (b.GetTriggerRecord() >= 0) {
        m_bTriggered = TRUE;
        m_nTriggerAddress = static_cast<DWORD>((base + b.GetTriggerRecord()) % ringLength);
    } else {
        m_bTriggered = FALSE;
        // Without a trigger the address falls back to the last record.
        m_nTriggerAddress = m_nWindowLast;
    }
}

ULONGLONG CBoardRunEngine::RecordAt(LONGLONG address) const
{
    const LONGLONG ring = m_nMemorySize;
    // The remainder keeps the sign of the dividend, so an address below the base needs the ring
    // added. With base 90 and ring 100, address 5 gives -85 and then record 15. Places past the
    // capture read as 0.
    LONGLONG i = (address - static_cast<LONGLONG>(m_nBase)) % ring;
    if (i < 0)
        i += ring;
    return static_cast<size_t>(i) < m_records.size() ? m_records[static_cast<size_t>(i)] : 0;
}

BOOL CBoardRunEngine::ReadImageRange(CHwRam& image, LONG first, LONG count)
{
    // 0 fails every call, a positive number lets that many calls through first, and a negative one
    // never fails. Calls refused below for their range are counted too.
    if (m_nFailAfter == 0)
        return FALSE;
    if (m_nFailAfter > 0)
        --m_nFailAfter;
    if (count < 0 || count > image.GetDepth())
        return FALSE;
    if (!image.IsAllocated() && !image.Allocate())
        return FALSE;
    BYTE* out = image.GetBuffer();
    const LONGLONG ring = m_nMemorySize;
    // The image's type chooses the memory: 8-byte records for the sampling image, 4-byte error
    // words for any other, both lowest byte first. Only sampling reads are logged in m_reads.
    if (dynamic_cast<CSamplingRam*>(&image)) {
        m_reads.push_back({first, count});
        for (LONG i = 0; i < count; ++i) {
            const ULONGLONG r = RecordAt(static_cast<LONGLONG>(first) + i);
            for (int k = 0; k < 8; ++k)
                out[static_cast<size_t>(i) * 8 + static_cast<size_t>(k)] = static_cast<BYTE>(r >> (8 * k));
        }
        image.SetUsedBytes(count * 8);
        return TRUE;
    }
    for (LONG i = 0; i < count; ++i) {
        // The same mapping as in RecordAt, so error word and record of one address belong
        // together.
        LONGLONG at = (static_cast<LONGLONG>(first) + i - static_cast<LONGLONG>(m_nBase)) % ring;
        if (at < 0)
            at += ring;
        const DWORD w = static_cast<size_t>(at) < m_errors.size() ? m_errors[static_cast<size_t>(at)] : 0;
        for (int k = 0; k < 4; ++k)
            out[static_cast<size_t>(i) * 4 + static_cast<size_t>(k)] = static_cast<BYTE>(w >> (8 * k));
    }
    image.SetUsedBytes(count * 4);
    return TRUE;
}

std::vector<DWORD> TransferStarts(const CCaptureBuilder& b)
{
    const std::vector<SBuiltItem>& items = b.Items(1);
    // The items of each declared transfer on port 1, first to last; the
    // items between stand in the way of a page end too.
    std::vector<std::pair<size_t, size_t>> spans(b.ExpectedTransfers().size(), {SIZE_MAX, 0});
    for (const SExpectedTransaction& t : b.ExpectedTransactions()) {
        if (t.port != 1 || t.items.empty() || t.split < 0)
            continue;
        const int transfer = b.ExpectedSplits()[static_cast<size_t>(t.split)].transfer;
        if (transfer < 0)
            continue;
        auto& span = spans[static_cast<size_t>(transfer)];
        span.first = std::min(span.first, t.items.front());
        span.second = std::max(span.second, t.items.back());
    }
    // Marks where spans open and close; the running sum below tells whether an item lies inside
    // one. A span of items 2 to 5 adds 1 at 3 and takes it off at 6, so a page may start at 2 or 6
    // but not between. The extra element takes the end of a span that reaches the last item.
    // Transfers without items on port 1 keep SIZE_MAX and 0 and mark nothing.
    std::vector<int> open(items.size() + 1, 0);
    for (const auto& [first, last] : spans)
        if (first < last) {
            ++open[first + 1];
            --open[last + 1];
        }
    std::vector<DWORD> starts;
    int inside = 0;
    for (size_t i = 0; i < items.size(); ++i) {
        inside += open[i];
        if (inside == 0)
            starts.push_back(items[i].firstRecord);
    }
    // MakeBoardPages searches this list with lower_bound, which needs it sorted.
    std::sort(starts.begin(), starts.end());
    return starts;
}

std::vector<std::unique_ptr<CTracePage>> MakeBoardPages(const CCaptureBuilder& b, const CBoardRunEngine& engine,
                                                        size_t recordsPerPage)
{
    const std::vector<ULONGLONG>& records = b.Records(1);
    const std::vector<DWORD> starts = TransferStarts(b);

    std::vector<std::unique_ptr<CTracePage>> pages;
    DWORD numbers[5] = {0, 0, 0, 0, 0};  // transfers, splits, transactions, events, packets
    const DWORD ring = engine.m_nMemorySize;
    const DWORD base = engine.GetBase();
    size_t start = 0;
    while (start < records.size()) {
        // A page runs to the first start at least recordsPerPage records on. With starts 0, 4, 9,
        // 15 and 6 records a page, the first page holds records 0 to 8 and the second 9 to 14.
        // recordsPerPage must be above 0, or end could equal start and the loop would not advance.
        const auto next = std::lower_bound(starts.begin(), starts.end(), static_cast<DWORD>(start + recordsPerPage));
        const size_t end = next == starts.end() ? records.size() : *next;  // one past the page
        CSamplingRam port1(static_cast<int>(end - start) + 16);
        CProtocolErrorRam errors(static_cast<int>(end - start) + 16);
        b.Install(port1, 1, start, end - start);
        b.InstallErrors(errors, start, end - start);

        auto page = std::make_unique<CTracePage>();
        page->m_nTransfersBefore = static_cast<int>(numbers[0]);
        page->m_nSplitsBefore = static_cast<int>(numbers[1]);
        page->m_nTransactionsBefore = static_cast<int>(numbers[2]);
        page->m_nEventsBefore = static_cast<int>(numbers[3]);
        page->m_nPacketsBefore = static_cast<int>(numbers[4]);
        CSplitTransferBuilder builder(numbers[0], numbers[1], numbers[2], numbers[3], numbers[4]);
        builder.BuildStored(nullptr, &errors, &port1, nullptr);
        CUSBTransfer transfer;
        // The transfers themselves are dropped; the next numbers are read only after all of them
        // have been fetched.
        for (DWORD i = 0; i < builder.GetTransferCount(); ++i)
            builder.GetTransfer(static_cast<LONG>(i), &transfer);
        numbers[0] = builder.GetNextControlNumber();
        numbers[1] = builder.GetNextSplitNumber();
        numbers[2] = builder.GetNextTransactionNumber();
        numbers[3] = builder.GetNextEventNumber();
        numbers[4] = builder.GetNextPacketNumber();
        page->m_nEndTransfer = static_cast<int>(numbers[0]);
        page->m_nEndSplit = static_cast<int>(numbers[1]);
        page->m_nEndTransaction = static_cast<int>(numbers[2]);
        page->m_nEndEvent = static_cast<int>(numbers[3]);
        page->m_nEndPacket = static_cast<int>(numbers[4]);

        page->m_nPort1Start = static_cast<int>((base + start) % ring);
        // The end is the address of the page's last record, not one past it, and may be smaller
        // than the start when the page crosses the ring's end.
        page->m_nPort1End = static_cast<int>((base + end - 1) % ring);
        // Packets and events share one item index. With 10 packets and 2 events before the page,
        // and 15 and 3 after it, the page holds items 12 to 17.
        page->m_nFirstItemIndex = page->m_nPacketsBefore + page->m_nEventsBefore;
        page->m_nLastItemIndex = page->m_nEndPacket + page->m_nEndEvent - 1;
        page->m_nPacketCount = page->m_nEndPacket - page->m_nPacketsBefore;
        const LONGLONG trigger = b.GetTriggerRecord();
        // A capture without a trigger has a negative record here, which no page contains.
        page->m_nTrigger = trigger >= static_cast<LONGLONG>(start) && trigger < static_cast<LONGLONG>(end) ? 1 : 0;
        page->m_nEndPage = end == records.size() ? 1 : 0;
        page->m_nState = CTracePage::StateOnBoard;
        pages.push_back(std::move(page));
        start = end;
    }
    return pages;
}

// Copies every field that MakeBoardPages sets; one added there has to be added here as well.
// Anything else in the target page stays as it is.
void CopyBoardPage(const CTracePage& from, CTracePage& to)
{
    to.m_nPort1Start = from.m_nPort1Start;
    to.m_nPort1End = from.m_nPort1End;
    to.m_nFirstItemIndex = from.m_nFirstItemIndex;
    to.m_nLastItemIndex = from.m_nLastItemIndex;
    to.m_nPacketsBefore = from.m_nPacketsBefore;
    to.m_nEventsBefore = from.m_nEventsBefore;
    to.m_nTransactionsBefore = from.m_nTransactionsBefore;
    to.m_nSplitsBefore = from.m_nSplitsBefore;
    to.m_nTransfersBefore = from.m_nTransfersBefore;
    to.m_nEndPacket = from.m_nEndPacket;
    to.m_nEndEvent = from.m_nEndEvent;
    to.m_nEndTransaction = from.m_nEndTransaction;
    to.m_nEndSplit = from.m_nEndSplit;
    to.m_nEndTransfer = from.m_nEndTransfer;
    to.m_nPacketCount = from.m_nPacketCount;
    to.m_nTrigger = from.m_nTrigger;
    to.m_nEndPage = from.m_nEndPage;
    to.m_nState = from.m_nState;
}

} // namespace capture_test
