// The sample file of a finished capture: the window of the ring that belongs
// to the capture, the page headers the board describes it with, the page
// report, and the sample file written from them. The records themselves stay
// on the board; the trace reads them page by page when it needs them.
#include "app/analysis/TADocument.h"
#include "app/analysis/TAExtractor.h"
#include "app/capture/CaptureHost.h"
#include "app/capture/CaptureParameters.h"
#include "app/capture/TraceInventory.h"
#include "app/capture/TracePage.h"
#include "app/capture/TraceStore.h"
#include "app/hardware/AnalyzerHardware.h"
#include "app/hardware/HwHost.h"
#include "app/hardware/HwInterface.h"
#include "app/hardware/MemoryImages.h"
#include "app/hardware/TimingChips.h"
#include "app/projects/AnalPrjSettings.h"
#include "app/projects/RunEngine.h"
#include "app/projects/RunHost.h"
#include "app/projects/SampleDocument.h"
#include "platform/Archive.h"
#include "platform/File.h"
#include "platform/MessageBox.h"
#include "platform/Progress.h"
#include "platform/ReplaceFile.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

namespace {

// Records of the smallest sample memory: a capture of this size is never
// read as one page, and larger windows show the upload's progress.
constexpr DWORD kSmallMemory = 0x40000;
// The boundary search reads this many records around the address.
constexpr LONG kBoundaryBlock = 2048;
// The address searched for sits at this index of the block, which leaves 1024 records before it
// and 1023 after it.
constexpr LONG kBoundaryHalf = 1024;
// Run-kind bits of the run-control word, and their upload value.
constexpr DWORD kRunKindMask = 0x0E;
constexpr DWORD kRunKindUpload = 0x0A;
constexpr DWORD kUploadWaitMs = 10;
constexpr int kPageHeaderBytes = CHwInterface::kCaptureInfoSize;

constexpr const char* kTextExtracting = "Extracting Protocol Layers ...";
constexpr const char* kTextRetrieving = "Retrieving information from hardware...";
constexpr const char* kTextCannotDelete =
    "Can not delete the following file to recreate it:\r\n\r\n%s\r\nFile may already opened.";
constexpr const char* kTextTimingNotWritten = "Can not write the timing analyzer's file:\r\n\r\n%s";
constexpr const char* kTextTimingNotRead = "The timing analyzer's memory could not be read from the board.";
constexpr const char* kRawMemoryName = "SampleFile.ram";
constexpr const char* kDemoTimingName = "Timing1.tas";

// The kind of a capture record: bits 8 to 11.
int recordKind(const BYTE* records, LONG i)
{
    // A record is 8 bytes long and its kind is the low four bits of its second byte, so record 3
    // has its kind in byte 25. The index is widened before the multiplication.
    return records[static_cast<size_t>(i) * 8 + 1] & 0x0F;
}

bool isPacketEnd(int kind)
{
    // These three kinds close a run of kind 0 records. A packet end with no kind 0 record before
    // it is an item of its own, which itemStartsAt() relies on.
    return kind == 1 || kind == 9 || kind == 13;
}

// Whether an item (a packet or a bus event) starts at record i: a trailer
// byte or a byte inside a packet never does.
bool itemStartsAt(const BYTE* records, LONG i)
{
    const int kind = recordKind(records, i);
    if (kind == 5)
        return false;
    // Kinds 5, 0, 0, 1 in a row give false, true, false, false. Record 0 of the buffer has no
    // neighbour to look at, so a kind 0 record there counts as a start even if its packet began
    // earlier.
    if (kind == 0 || isPacketEnd(kind))
        return i == 0 || recordKind(records, i - 1) != 0;
    return true;
}

// Adds one ring at most, so v must not lie more than one ring below 0; values at or above the ring
// are left as they are. With a ring of 0x40000, -1 becomes 0x3FFFF.
LONGLONG wrapNegative(LONGLONG v, LONGLONG ring)
{
    return v < 0 ? v + ring : v;
}

// For a memory that has not rolled over: nothing was recorded before record 0, so a start below it
// is moved up instead of wrapped.
LONGLONG clampNegative(LONGLONG v)
{
    return v < 0 ? 0 : v;
}

} // namespace

// --- board accesses -------------------------------------------------------------------------

BOOL CRunEngine::ReadCaptureState(SCaptureState& state)
{
    if (!m_pHardware)
        return FALSE;
    CPort1AnalyzerChip& chip = m_pHardware->GetPort1Chip();
    // The registers are read back before the getters are used. On failure the caller's state is
    // left untouched, so it must not be used after FALSE.
    if (!chip.ReadBack())
        return FALSE;
    // The chip's offset address is where the board writes next.
    state.write = chip.GetOffsetAddress();
    state.trigger = chip.GetTriggerAddress();
    state.triggered = chip.GetTriggered() != 0 ? TRUE : FALSE;
    state.rolledOver = chip.GetRollOver() != 0 ? TRUE : FALSE;
    return TRUE;
}

BOOL CRunEngine::ReadPort2CaptureState(SCaptureState& state)
{
    if (!m_pHardware)
        return FALSE;
    CPort2AnalyzerChip& chip = m_pHardware->GetPort2Chip();
    if (!chip.ReadBack())
        return FALSE;
    // The port-2 chip keeps no triggered bit of its own: its second flag
    // tells it.
    state.write = chip.GetOffsetAddress();
    state.trigger = chip.GetTriggerAddress();
    state.triggered = chip.GetFlag1() != 0 ? TRUE : FALSE;
    state.rolledOver = chip.GetRollOver() != 0 ? TRUE : FALSE;
    return TRUE;
}

BOOL CRunEngine::SendBoardCommand(BYTE command)
{
    if (!m_pHardware)
        return FALSE;
    // Three commands go through methods of their own on the hardware object; other values are
    // written straight to the interface, which must exist.
    switch (command) {
    case 150:
        return m_pHardware->SendCommand150();
    case 165:
        return m_pHardware->SendCommand165();
    case 180:
        return m_pHardware->SendCommand180();
    default:
        return m_pHardware->GetInterface() && m_pHardware->GetInterface()->WriteCommand(command);
    }
}

BOOL CRunEngine::PrepareUpload()
{
    return m_pHardware && m_pHardware->LatchCaptureInfo();
}

BOOL CRunEngine::ReadPageHeader(BYTE* header)
{
    return m_pHardware && m_pHardware->ReadCaptureInfo(header);
}

BOOL CRunEngine::WriteUploadRunControl(BOOL clearRunKind)
{
    // The run-control word is written twice, first with the run kind as it stands or cleared, then
    // with the upload value. The window's addresses go to the port-1 chip last, so
    // ComputeSampleWindow() must have run before this.
    if (!m_pHardware)
        return FALSE;
    if (clearRunKind)
        m_pHardware->SetRunBits(kRunKindMask, 0);
    if (!m_pHardware->WriteRunControl())
        return FALSE;
    m_pHardware->SetRunBits(kRunKindMask, kRunKindUpload);
    if (!m_pHardware->WriteRunControl())
        return FALSE;
    return m_pHardware->GetPort1Chip().SetAddressRange(m_nWindowStart, m_nWindowLast);
}

BOOL CRunEngine::IsSimulating() const
{
    // An engine without hardware counts as simulating, so callers that test this need no separate
    // null check before they skip board work.
    return !m_pHardware || m_pHardware->IsSimulationMode();
}

int CRunEngine::GetInterfaceKind() const
{
    return m_pHardware && m_pHardware->GetInterface() ? m_pHardware->GetInterface()->GetKind() : 0;
}

DWORD CRunEngine::GetSampleMemorySize() const
{
    const int size = m_pHardware ? m_pHardware->GetKeptSampleMemorySize() : 0;
    // A missing board or a negative size comes out as 0, which ComputeSampleWindow() refuses, so
    // no later step works with an empty ring.
    return size > 0 ? static_cast<DWORD>(size) : 0;
}

BOOL CRunEngine::ReadEndpointMemory(BYTE* table)
{
    return m_pHardware && m_pHardware->ReadMemory35(table);
}

// --- the window ----------------------------------------------------------------------------------

BOOL CRunEngine::ComputeSampleWindow()
{
    // Takes the write and trigger addresses from the chip, picks a start and last address by one
    // of eight cases, and in six of them moves the start to an item boundary. The window members
    // are stored only at the end, so a failure keeps their earlier values, though the memory size
    // and the flags may already have changed.
    SCaptureState state;
    if (!ReadCaptureState(state))
        return FALSE;
    // Signed 64-bit values let a difference fall below 0, which is how the wrap and clamp helpers
    // recognise an address before record 0.
    const LONGLONG w = state.write;
    const LONGLONG t = state.trigger;
    const LONGLONG ring = GetSampleMemorySize();
    if (ring <= 0)
        return FALSE;
    // Stored before the cases below, because FindRecordBoundary() uses it to wrap its block.
    m_nMemorySize = static_cast<DWORD>(ring);
    m_nWriteAddress = state.write;

    const bool whole = m_pSettings && m_pSettings->m_bWholeMemory != 0;
    const LONGLONG sampleCount = m_pSettings ? std::min<LONGLONG>(m_pSettings->m_dwSampleCount, ring) : ring;
    const LONGLONG preTrigger = m_pSettings ? std::min<DWORD>(m_pSettings->m_dwPreTrigger, 100) : 0;
    // The pre-trigger setting is a percentage, limited to 100 above: 25 percent of 65536 records
    // puts 16384 before the trigger.
    const LONGLONG before = preTrigger * (whole ? ring : sampleCount) / 100;

    m_bTriggered = state.triggered;
    if (!SendBoardCommand(165))
        return FALSE;
    m_bRolledOver = state.rolledOver;

    // Whole memory adds 4, a rollover adds 2 and a trigger adds 1. A rolled-over, triggered
    // capture with a limited sample count is therefore case 3.
    const int caseNumber = 4 * (whole ? 1 : 0) + 2 * (m_bRolledOver ? 1 : 0) + (m_bTriggered ? 1 : 0);
    auto wrap = [ring](LONGLONG v) { return wrapNegative(v, ring); };
    // A count of a rolled-over memory that comes out as 0 or less covers
    // the whole ring.
    auto ringCount = [ring](LONGLONG v) { return v <= 0 ? v + ring : v; };
    LONGLONG start = 0;
    LONGLONG last = 0;
    LONGLONG count = 0;
    LONGLONG trigger = 0;
    // Start and count are captured by reference, so each case must set both before it calls this;
    // the search then uses the values of that moment.
    auto boundary = [this, &start, &count](int direction) -> LONGLONG {
        return FindRecordBoundary(static_cast<LONG>(start), static_cast<LONG>(count), direction);
    };

    switch (caseNumber) {
    case 0: {
        // The newest records up to the write address. With w = 5000 and 2000 samples the window is
        // 3000 to 4999; if the item there began 3 records earlier, the start becomes 2997 and the
        // count 2003.
        start = clampNegative(w - sampleCount);
        last = clampNegative(w - 1);
        count = std::max<LONGLONG>(last - start + 1, 0);
        trigger = last;
        const LONGLONG f = boundary(0);
        // A negative result is a failed board access and not a distance, so the window is given
        // up.
        if (f < 0)
            return FALSE;
        start = clampNegative(start - f);
        count = std::max<LONGLONG>(last - start + 1, 0);
        break;
    }
    case 1: {
        // The start is placed from the trigger, while the end stays at the last record written.
        // With t = 10000 and 4000 records before it, the window starts at 6002; a trigger too
        // close to record 0 starts it at 0.
        start = clampNegative(t - before + 2);
        last = clampNegative(w - 1);
        auto counted = [&] {
            LONGLONG n = last - start + 1;
            if (n <= 0 && t != w)
                n += ring;
            return std::max<LONGLONG>(n, 0);
        };
        count = counted();
        trigger = t;
        const LONGLONG f = boundary(0);
        if (f < 0)
            return FALSE;
        start = clampNegative(start - f);
        count = counted();
        break;
    }
    case 2:
    case 3: {
        // With a ring of 262144, w = 100 and 1000 samples, the start is -900 and wraps to 261244,
        // while last is 99. The plain difference plus one is -261144, and ringCount() turns that
        // into 1000.
        start = wrap(caseNumber == 2 ? w - sampleCount : t - before + 2);
        last = wrap(w - 1);
        count = ringCount(last - start + 1);
        trigger = caseNumber == 2 ? last : t;
        const LONGLONG f = boundary(0);
        if (f < 0)
            return FALSE;
        start = wrap(start - f);
        count = ringCount(last - start + 1);
        break;
    }
    case 4:
        // Without a rollover record 0 is the first one written, so no boundary search is needed.
        // If nothing was written, last is held at 0 and the count is 0.
        start = 0;
        last = clampNegative(w - 1);
        count = w > 0 ? last + 1 : 0;
        trigger = last;
        break;
    case 5:
        start = 0;
        last = wrap(w - 1);
        count = wrap(last + 1);
        trigger = t;
        break;
    default: {
        // 6 and 7: the whole memory, rolled over: from the oldest record.
        start = wrap(w);
        last = wrap(w - 1);
        count = ringCount(last - start + 1);
        trigger = caseNumber == 7 ? t : last;
        // The oldest record can lie inside a packet whose beginning was overwritten, so this
        // search runs forward, unlike in the other cases. Going back would lead into the newest
        // records.
        const LONGLONG f = boundary(1);
        if (f < 0)
            return FALSE;
        // The step forward may cross the end of the ring: a start 2 records before the end with f
        // = 5 becomes 3.
        start = (start + f) % ring;
        count = ringCount(last - start + 1);
        break;
    }
    }
    m_nWindowStart = static_cast<DWORD>(start);
    m_nWindowLast = static_cast<DWORD>(last);
    m_nWindowCount = static_cast<DWORD>(std::min<LONGLONG>(count, ring));
    m_nTriggerAddress = static_cast<DWORD>(trigger);
    return TRUE;
}

// Returns how many records lie between the address and the nearest item start, looking back for
// direction 0 and forward otherwise. 0 means either that the address is a start or that none was
// found within reach; -1 means that the board could not be read. The trigger and rollover flags
// are refreshed on the way.
LONG CRunEngine::FindRecordBoundary(LONG address, LONG count, int direction)
{
    SCaptureState state;
    if (!ReadCaptureState(state))
        return -1;
    m_bTriggered = state.triggered;
    if (!SendBoardCommand(165))
        return -1;
    m_bRolledOver = state.rolledOver;
    // The first record ever written has nothing before it, so the board's memory need not be read.
    if (address == 0 && !m_bRolledOver)
        return 0;
    const LONGLONG ring = m_nMemorySize;
    LONGLONG blockStart = static_cast<LONGLONG>(address) - kBoundaryHalf;
    LONG position = kBoundaryHalf;
    // For address 300 the block would begin at -724. In a rolled-over ring of 262144 it begins at
    // 261420 and the address stays at index 1024; otherwise the block begins at 0 and the address
    // is at index 300.
    if (blockStart < 0) {
        if (m_bRolledOver) {
            blockStart += ring;
        } else {
            blockStart = 0;
            position = address;
        }
    }
    CSamplingRam image;
    image.SetDepth(kBoundaryBlock + 1);
    image.Allocate();
    image.SetSimulationMode(FALSE);
    image.Reset(1, m_bSecondPort);
    image.SetWrapped(m_bRolledOver);
    // A failed read finds nothing: the caller cannot place the window.
    if (!ReadImageRange(image, static_cast<LONG>(blockStart), kBoundaryBlock))
        return -1;
    const LONG records = std::min<LONG>(kBoundaryBlock, image.GetRecordCount());
    const BYTE* buffer = image.GetBuffer();
    // Fewer records may arrive than were asked for. If the address itself is not among them, 0
    // leaves the window's start where it is.
    if (!buffer || position >= records)
        return 0;
    // The search leaves the address by no more than the window's own length, and the block bounds
    // it as well. A count of 0 still tests the record at the address.
    const LONG limit = std::max<LONG>(count, 0);
    if (direction == 0) {
        for (LONG i = position; i >= 0 && position - i <= limit; --i) {
            if (itemStartsAt(buffer, i))
                return position - i;
        }
    } else {
        for (LONG i = position; i < records && i - position <= limit; ++i) {
            if (itemStartsAt(buffer, i))
                return i - position;
        }
    }
    return 0;
}

// --- the pages -------------------------------------------------------------------------------------

BOOL CRunEngine::ReadInventory(CTracePage* page)
{
    if (!page)
        return FALSE;
    BYTE header[kPageHeaderBytes] = {};
    if (!ReadPageHeader(header))
        return FALSE;
    // An end address of 0 is the end of the memory: the page's last record
    // is the ring's last one, and the next page starts at record 0.
    if (header[4] == 0 && header[5] == 0 && header[6] == 0 && header[7] == 0) {
        // The address is stored low byte first, so a memory of 0x40000 records is entered as 00 00
        // 04 00.
        for (int i = 0; i < 4; ++i)
            header[4 + i] = static_cast<BYTE>(m_nMemorySize >> (8 * i));
    }
    page->SetCaptureHost(m_pCaptureHost);
    if (!page->SetFromBoardPage(header, sizeof header, m_bSecondPort))
        return FALSE;
    // A header that ends the page outside the memory describes no capture.
    return page->m_nPort1End >= 0 && static_cast<DWORD>(page->m_nPort1End) < m_nMemorySize ? TRUE : FALSE;
}

// Fills the store with the pages of the window and reports the one holding the trigger and the
// last one. Both pointers refer to pages held by the store. On FALSE the caller must use neither,
// since the pages may have been deleted; on TRUE the trigger page can still be null if no page
// holds the trigger.
BOOL CRunEngine::UploadPages(ISampleDocument& document, CTracePage*& triggerPage, CTracePage*& lastPage)
{
    triggerPage = lastPage = nullptr;
    if (IsSimulating())
        return FALSE;
    CTraceStore& store = document.GetStore();
    // Here the window itself is the only page: no headers are requested from the board, and the
    // page is marked as both the trigger page and the end page.
    if (IsSinglePageMode()) {
        auto* page = new CTracePage;
        page->m_nPort1Start = static_cast<int>(m_nWindowStart);
        page->m_nPort1End = static_cast<int>(m_nWindowLast);
        page->m_nTwoPorts = m_bSecondPort ? 1 : 0;
        page->m_nTrigger = 1;
        page->m_nEndPage = 1;
        store.AddPage(page);
        triggerPage = lastPage = page;
        return TRUE;
    }

    if (!SendBoardCommand(150))
        return FALSE;
    // A failure of this command does not end the upload; it only makes the next step clear the run
    // kind before the upload value is set.
    const BOOL stopped = SendBoardCommand(165);
    if (!WriteUploadRunControl(!stopped))
        return FALSE;
    if (!SendBoardCommand(150) || !SendBoardCommand(165))
        return FALSE;
    // A board that cannot be readied for the upload would hand out stale
    // headers.
    if (!PrepareUpload())
        return FALSE;
    if (m_pClock)
        m_pClock->Wait(kUploadWaitMs);
    // Over USB one header is read and dropped before the loop, so the first page is described by
    // the second header received.
    if (GetInterfaceKind() == CHwInterface::KindUsb) {
        BYTE dropped[kPageHeaderBytes] = {};
        if (!ReadPageHeader(dropped))
            return FALSE;
    }

    const BOOL quiet = m_pRunHost && m_pRunHost->IsQuiet();
    std::unique_ptr<platform::IProgress> progress;
    if (!quiet && m_nWindowCount > kSmallMemory)
        progress = platform::OpenProgress({kTextRetrieving, m_nWindowCount / 2048, false});

    CTraceInventory& inventory = document.GetInventory();
    // At least 1, because the ring is used as a divisor below.
    const LONGLONG ring = std::max<DWORD>(m_nMemorySize, 1);
    // Every page holds at least one record: a board that never marks a
    // last page is stopped there.
    const LONGLONG pageLimit = static_cast<LONGLONG>(m_nWindowCount) + 1;
    CTracePage* previous = nullptr;
    for (LONGLONG k = 1;; ++k) {
        auto* page = new CTracePage;
        // The start is not taken from the header but follows the previous page's end. In a ring of
        // 0x40000, a page after one that ends at 0x3FFFF starts at 0.
        page->m_nPort1Start =
            previous ? static_cast<int>((static_cast<LONGLONG>(previous->m_nPort1End) + 1) % ring)
                     : static_cast<int>(m_nWindowStart);
        // The page enters the store before its header is read, so that DeleteAllPages() also
        // disposes of the page whose read failed.
        store.AddPage(page);
        if (!ReadInventory(page) || k > pageLimit) {
            progress.reset();
            store.DeleteAllPages();
            return FALSE;
        }
        // The end totals run on through the capture, so the previous page's totals are what comes
        // before this one. If page 1 ends at packet 120 and page 2 at packet 200, page 2 has 120
        // packets before it and holds 80.
        if (previous) {
            page->m_nPacketsBefore = previous->m_nEndPacket;
            page->m_nEventsBefore = previous->m_nEndEvent;
            page->m_nTransactionsBefore = previous->m_nEndTransaction;
            page->m_nSplitsBefore = previous->m_nEndSplit;
            page->m_nTransfersBefore = previous->m_nEndTransfer;
        }
        page->m_nPacketCount = page->m_nEndPacket - page->m_nPacketsBefore;
        page->m_nIdleEventCount = page->m_nEndIdleEvent - (previous ? previous->m_nEndIdleEvent : 0);
        // Packets and bus events share one item numbering. With 120 packets and 10 events before
        // the page, and 200 packets and 15 events at its end, its items are 130 to 214.
        page->m_nFirstItemIndex = page->m_nPacketsBefore + page->m_nEventsBefore;
        page->m_nLastItemIndex = page->m_nEndPacket + page->m_nEndEvent - 1;
        page->m_nTwoPorts = m_bSecondPort ? 1 : 0;
        inventory.MergePageSummary(page->GetSummary());

        if (m_bTriggered && !triggerPage) {
            const LONGLONG s = page->m_nPort1Start;
            const LONGLONG e = page->m_nPort1End;
            const LONGLONG t = m_nTriggerAddress;
            // A page whose start is above its end runs across the end of the ring. From 0x3FF00 to
            // 0xFF it holds trigger 0x10 by the first test and 0x3FF80 by the second.
            const bool inside = s <= e ? (s <= t && t <= e) : (t <= e || t >= s);
            if (inside) {
                page->m_nTrigger = 1;
                triggerPage = page;
            }
        }
        if (progress) {
            // The page count is not known beforehand, so it is estimated from the average page
            // size so far. From start 0, a third page ending at 6143 gives 2048 records a page,
            // and a window of 524288 records then gives a range of 256.
            const LONGLONG perPage = std::max<LONGLONG>(
                (static_cast<LONGLONG>(page->m_nPort1End) - m_nWindowStart + ring) % ring / k + 1, 1);
            progress->SetRange(static_cast<UINT>(std::max<LONGLONG>(m_nWindowCount / perPage, 1)));
            progress->SetPos(static_cast<UINT>(k));
            platform::PumpBusy();
        }
        previous = page;
        if (page->m_nEndPage)
            break;
    }
    progress.reset();
    lastPage = previous;
    // The last page is made to end where the window ends, whatever end its header gave, so that no
    // record outside the window belongs to a page.
    lastPage->m_nPort1End = static_cast<int>(m_nWindowLast);
    inventory.SetBoardErrorMask(m_dwProtocolErrorWord);
    // Not fresh, so the errors follow the main items that ExtractSample() has already written to
    // the same report.
    appendPageReport(PageReportErrors(m_dwProtocolErrorWord), FALSE);
    return TRUE;
}

// --- the page report ---------------------------------------------------------------------------------

CString CRunEngine::PageReportMainItems() const
{
    CString text = "--------- Main items report -------------\r\n";
    text.AppendFormat("Is hardware trigged = %s\r\n", m_bTriggered ? "TRUE" : "FALSE");
    text.AppendFormat("Is RAM Roll Overed = %s\r\n", m_bRolledOver ? "TRUE" : "FALSE");
    text.AppendFormat("Offset Address = 0x%X\r\n", m_nWriteAddress);
    text.AppendFormat("Trig Address = 0x%X\r\n", m_nTriggerAddress);
    text.AppendFormat("Start Address = 0x%X\r\n", m_nWindowStart);
    text.AppendFormat("End Address = 0x%X\r\n", m_nWindowLast);
    text.AppendFormat("Total Count(Writed Lines No)= 0x%X\r\n", m_nWindowCount);
    return text;
}

CString CRunEngine::PageReportErrors(DWORD errorWord)
{
    CString text = "\r\n--------------- Protocol Errors ---------------\r\n";
    text.AppendFormat("Exist Protocol Errors: 0X%x", errorWord);
    return text;
}

void CRunEngine::appendPageReport(const CString& text, BOOL fresh) const
{
    // The report is written only when the host names a debug log folder; without one nothing is
    // touched.
    const CString folder = m_pCaptureHost ? m_pCaptureHost->GetDebugLogDir() : CString();
    if (folder.IsEmpty())
        return;
    // A diagnostic: a report that cannot be written is passed over.
    const CString path = folder + CTracePage::kPageReportName;
    if (fresh)
        std::remove(static_cast<const char*>(path));
    CFile file;
    // An existing file is opened without being emptied, and the seek to its end below makes the
    // write an append.
    if (!file.Open(path, CFile::modeCreate | CFile::modeNoTruncate | CFile::modeWrite))
        return;
    try {
        file.SeekToEnd();
        file.Write(static_cast<const char*>(text), static_cast<UINT>(text.GetLength()));
        file.Close();
    } catch (const CFileException&) {
        // Abort closes the file without throwing, so a failed report cannot interrupt the
        // capture's processing.
        file.Abort();
    }
}

// --- the information record --------------------------------------------------------------------------

DWORD CRunEngine::ExerciserClockRate(DWORD clockChoice, BOOL fixedSpeedBoard, BYTE busSpeedCode, DWORD measured)
{
    static constexpr DWORD kSlow[] = {125000, 250000, 500000, 1000000};
    static constexpr DWORD kFast[] = {2000000, 4000000, 6000000, 7500000};
    // Choices 0 to 3 index one of the two tables. Choice 2 gives 500000 on a fixed-speed board or
    // with bus speed code 2, and 6000000 otherwise. Choice 4 must be tested before the range
    // check, which would turn it into 0.
    if (clockChoice == 4)
        return measured;
    if (clockChoice > 3)
        return 0;
    return fixedSpeedBoard || busSpeedCode == 2 ? kSlow[clockChoice] : kFast[clockChoice];
}

// --- the extraction ----------------------------------------------------------------------------------

BOOL CRunEngine::ExtractSample(int mode)
{
    // Runs the whole way from the board to the file. The document lives only as long as this call,
    // so after it the written file is what remains of it. A failure at a required step returns
    // before the file is written.
    if (!m_makeSampleDocument || !m_pSettings)
        return FALSE;
    std::unique_ptr<platform::IProgress> progress;
    if (m_pRunHost && m_pRunHost->UseExtractionProgress())
        progress = platform::OpenProgress({kTextExtracting, 0, false});

    m_nExtractionMode = static_cast<DWORD>(mode);
    // Set before the window is computed, because the boundary search and the page headers are read
    // according to it.
    m_bSecondPort = m_pSettings->m_bSecondPort != 0 ? TRUE : FALSE;
    std::unique_ptr<ISampleDocument> document = m_makeSampleDocument();
    if (!document)
        return FALSE;
    document->SetStoreOption(this);

    // The endpoints the board saw.
    BYTE endpoints[4096] = {};
    // A failed read may leave part of the table filled, so it is cleared again. The endpoint lists
    // are then built from zeros and the extraction goes on.
    if (!IsSimulating() && !ReadEndpointMemory(endpoints))
        std::fill(std::begin(endpoints), std::end(endpoints), BYTE(0));
    document->GetInventory().BuildEndpointLists(endpoints);

    if (!ComputeSampleWindow())
        return FALSE;

    SCaptureParameters& info = document->GetInformation();
    // -1 stands for a value that was not measured. It remains when there is no board, the
    // measurement is switched off or the latch query fails.
    info.m_fVBusVoltage = -1.0f;
    info.m_fVBusCurrent = -1.0f;
    const int boardType = m_pRunHost ? m_pRunHost->GetBoardType() : 0;
    if (m_pHardware && boardType != 0) {
        CCurrentChip& chip = m_pHardware->GetCurrentChip();
        if (m_pSettings->m_bVBusMeasurement && m_pHardware->QueryLatchA())
            info.m_fVBusVoltage = static_cast<float>(chip.GetVBusValue());
        if (m_pSettings->m_bCurrentMeasurement && m_pHardware->QueryLatchB())
            info.m_fVBusCurrent = static_cast<float>(chip.GetOperatingCurrent());
    }

    // Needs the window members, so it follows ComputeSampleWindow(). Being fresh, it removes the
    // report of the previous capture.
    appendPageReport(PageReportMainItems(), TRUE);

    CTracePage* triggerPage = nullptr;
    CTracePage* lastPage = nullptr;
    // In simulation this returns FALSE, so no sample file is written from here; OpenDemoSample()
    // supplies one instead.
    if (!UploadPages(*document, triggerPage, lastPage))
        return FALSE;
    CTraceStore& store = document->GetStore();

    const CString folder = m_pCaptureHost ? m_pCaptureHost->GetDebugLogDir() : CString();
    if (!folder.IsEmpty()) {
        const CString raw = folder + kRawMemoryName;
        std::remove(static_cast<const char*>(raw));
        document->DumpRawMemory(raw);
    }

    const int pages = store.GetPageCount();
    document->GetInventory().SetPageCount(pages);
    document->ResetStatistics(pages);

    // The information record.
    info.m_nVBusFlag = m_bTriggered && m_pHardware && m_pHardware->IsPatternTriggerKind31() ? 1 : 0;
    // The board's time counter is read only for choice 4, the one choice whose rate is measured
    // and not taken from a table.
    const DWORD measured = m_nClockChoice == 4 && m_pHardware ? m_pHardware->GetTimeCounter() : 0;
    info.m_nSamplingClock = ExerciserClockRate(m_nClockChoice, isFixedSpeedBoard(), m_nBusSpeedCode, measured);
    info.m_nSamplingFlag = m_bExternalClock;
    info.m_nSixth = m_pSettings->GetAnalyzerSpeed();
    if (m_pHardware) {
        const CCapturePatternSettings& patterns = m_pHardware->GetCapturePatterns();
        info.m_nDataMarkEnable = static_cast<DWORD>(patterns.m_nPartialEnabled);
        info.m_nDataMarkMode = static_cast<DWORD>(patterns.m_nPartialTransaction);
        info.m_strAddressPattern = patterns.m_strPartialAddress;
        info.m_strEndpointPattern = patterns.m_strPartialEndpoint;
        document->GetCapturePatterns() = patterns;
    }

    // The trigger page first: its record's time stamp is the trace's base
    // time, which the later pages take.
    if (!m_bTriggered || !triggerPage) {
        triggerPage = lastPage;
        lastPage->m_nTrigger = 1;
        // A trigger outside the window is none of this trace: the last page
        // gives the base time, as for a capture that did not trigger.
        m_bTriggered = FALSE;
    }
    // If the last page stands in for the trigger page, both calls name the same page. The trigger
    // page must stay first, since the second call is made only after it succeeds.
    if (!document->DecodePage(triggerPage->m_nPageIndex) || !document->DecodePage(lastPage->m_nPageIndex))
        return FALSE;
    document->ReleaseDecodedPages();

    // The last item index counts from 0, so one more gives the total: a last index of 214 means
    // 215 items.
    document->SetNavigatorTotals(static_cast<DWORD>(lastPage->m_nLastItemIndex + 1),
                                 static_cast<DWORD>(lastPage->m_nEndTransaction),
                                 static_cast<DWORD>(lastPage->m_nEndSplit),
                                 static_cast<DWORD>(lastPage->m_nEndTransfer));
    document->SetLink(m_runId);

    const BOOL written = writeSampleFile(*document, m_pSettings->m_strSampleOutput);
    progress.reset();
    return written;
}

BOOL CRunEngine::writeSampleFile(ISampleDocument& document, const CString& path)
{
    if (path.IsEmpty())
        return FALSE;
    const BOOL quiet = m_pRunHost && m_pRunHost->IsQuiet();
    // Ends when the file is written, the document reports a cancelled write, or an exception is
    // not followed by a retry. Each round builds a new replacement file and archive from the
    // start.
    for (;;) {
        try {
            platform::CReplacementFile out(path);
            CArchive ar(&out.File(), CArchive::store, 4096);
            // Not written whole (the user cancelled): the earlier file
            // stays, and there is nothing to try again.
            if (!document.WriteSampleFile(ar))
                return FALSE;
            // Closing the archive flushes its 4096-byte buffer into the file. Committing before
            // that could put a file without its tail in place of the old one.
            ar.Close();
            out.Commit();
            return TRUE;
        } catch (const CException&) {
        }
        // The old file is left as it was: the user may close whoever holds
        // it and try again.
        if (quiet)
            return FALSE;
        CString text;
        text.Format(kTextCannotDelete, static_cast<const char*>(path));
        if (platform::ShowMessageBox(text, nullptr, MB_RETRYCANCEL | MB_ICONSTOP | MB_SYSTEMMODAL) != IDRETRY)
            return FALSE;
    }
}

// --- simulation ------------------------------------------------------------------------------------

BOOL CRunEngine::OpenDemoSample()
{
    if (!m_pRunHost || !m_pSettings)
        return FALSE;
    // The demo files are numbered 1 to 9; any other counter value starts again at 1.
    int n = m_pRunHost->GetDemoCounter();
    if (n < 1 || n > 9)
        n = 1;
    CString path;
    path.Format("%sDemoSmp%d.smp", static_cast<const char*>(m_pRunHost->GetSimulationDir()), n);
    // The counter moves on before the file is opened, so a missing demo file is passed over the
    // next time. After 9 it returns to 1.
    m_pRunHost->SetDemoCounter(n >= 9 ? 1 : n + 1);
    if (!m_pRunHost->OpenDocumentFile(path))
        return FALSE;
    return m_pRunHost->SaveActiveDocumentAs(m_pSettings->m_strSampleOutput);
}

BOOL CRunEngine::OpenDemoTiming()
{
    if (!m_pRunHost || !m_pSettings || m_pSettings->m_strTimingOutput.IsEmpty())
        return FALSE;
    const CString source = m_pRunHost->GetSimulationDir() + kDemoTimingName;
    // The demo file is loaded completely and closed before the output is opened, so an unreadable
    // source leaves the existing timing file alone.
    CTADoc document;
    try {
        CFile file;
        if (!file.Open(source, CFile::modeRead | CFile::shareDenyWrite))
            return FALSE;
        CArchive ar(&file, CArchive::load, 4096);
        document.Serialize(ar);
    } catch (const CException&) {
        return FALSE;
    }
    try {
        platform::CReplacementFile out(m_pSettings->m_strTimingOutput);
        CArchive ar(&out.File(), CArchive::store, 4096);
        document.Serialize(ar);
        ar.Close();
        out.Commit();
    } catch (const CException&) {
        return FALSE;
    }
    return TRUE;
}

BOOL CRunEngine::SaveTimingFile(WORD triggerItemCode, const BYTE* linkId)
{
    // FALSE also covers a timing analyzer that is switched off, and in that case no message is
    // shown.
    if (!m_pSettings || !m_pSettings->m_bTimingAnalyzer)
        return FALSE;
    const BOOL quiet = m_pRunHost && m_pRunHost->IsQuiet();
    auto tell = [this, quiet](const CString& text) {
        if (m_pRunHost && !quiet)
            m_pRunHost->ShowMessage(text);
    };
    // Also fails when there is no hardware, which is why m_pHardware can be used below without
    // another test.
    if (!ReadTimingMemory()) {
        tell(kTextTimingNotRead);
        return FALSE;
    }
    const CString& path = m_pSettings->m_strTimingOutput;
    if (path.IsEmpty())
        return FALSE;

    CTADoc document;
    document.SetTriggerItemCode(triggerItemCode);
    if (linkId)
        document.SetLink(linkId);
    const CTimingAnalyzerRam& image = m_pHardware->GetTimingAnalyzerRam();
    // The records are not copied here: the pointer leads into the hardware's image, so the
    // extraction has to finish before that image is read or cleared again. One record takes 4
    // bytes.
    STAMemory memory;
    memory.records = image.GetBuffer();
    memory.count = image.GetUsedBytes() / 4;
    // The positions count from the window's first record, as ReadTimingMemory() stored them, and a
    // speed change that did not occur is passed on as -1.
    memory.trigger = static_cast<int>(image.GetPosition());
    memory.finalSampling = image.GetSpeed();
    memory.highSpeedSwitch = image.GetFirstPosition();
    memory.fullLowSwitch = image.GetSecondPosition();
    memory.calibration = image.GetLevel();
    CTAExtractor::Extract(memory, document.GetExtractedData(), document.GetReportData());

    try {
        platform::CReplacementFile out(path);
        CArchive ar(&out.File(), CArchive::store, 4096);
        document.Serialize(ar);
        ar.Close();
        out.Commit();
    } catch (const CException&) {
        CString text;
        text.Format(kTextTimingNotWritten, static_cast<const char*>(path));
        tell(text);
        return FALSE;
    }
    return TRUE;
}

// --- the timing analyzer's memory --------------------------------------------------------------

BOOL CRunEngine::ReadTimingMemory()
{
    if (!m_pHardware || !m_pSettings)
        return FALSE;
    if (!SendBoardCommand(165))
        return FALSE;
    CTimingAnalyzerChip& chip = m_pHardware->GetTimingChip();
    CTimingAnalyzerRam& image = m_pHardware->GetTimingAnalyzerRam();
    const LONGLONG depth = image.GetDepth();
    if (depth <= 0)
        return FALSE;
    const bool triggered = chip.GetStopped() != 0;
    const bool rolled = chip.GetRolledOver() != 0;
    // A capture that did not trigger places its window before the write
    // address.
    if (!triggered)
        chip.SetTriggerAddress(chip.GetOffsetAddress());
    // Addresses beyond the memory describe no capture of it.
    const LONGLONG t = chip.GetTriggerAddress();
    const LONGLONG w = chip.GetOffsetAddress();
    // An address equal to the depth is accepted: a write address there gives the last record,
    // depth - 1, and the start is reduced by the modulo below.
    if (t > depth || w > depth)
        return FALSE;
    const LONGLONG preTrigger = std::min<DWORD>(m_pSettings->m_dwPreTrigger, 100);

    // With a depth of 1000, 25 percent and t = 100, this gives -149. A rolled-over memory starts
    // at 851 instead, and one that has not rolled over starts at 0.
    LONGLONG start = t + 1 - preTrigger * depth / 100;
    if (start < 0)
        start = rolled ? start + depth : 0;
    start %= depth;
    LONGLONG last = w - 1;
    if (last < 0)
        last = rolled ? last + depth : 0;
    // With start 851 and a write address of 801, last is 800 and the difference is -50, so the
    // rolled-over window holds 950 records. With a write address of 851 it is 0, which means the
    // full 1000.
    LONGLONG count = last - start + 1;
    // A rolled-over memory whose window starts at the write address holds
    // a whole ring of records, not none.
    if (count < 0 || (count == 0 && rolled))
        count += depth;
    count = std::clamp<LONGLONG>(count, 0, depth);

    if (!image.IsAllocated() && !image.Allocate())
        return FALSE;
    image.Clear();
    // A window that runs past the ring's end is read in two pieces, so the
    // records stay in the order the board wrote them.
    if (!readRingWindow(image, start, count, depth))
        return FALSE;

    // Turns a board address into an index in the image, whose first record is the window's start.
    // With start 851 and a depth of 1000, trigger address 100 becomes 249.
    auto relative = [start, depth](LONGLONG position) {
        const LONGLONG r = position - start;
        return r < 0 ? r + depth : r;
    };
    image.SetPosition(static_cast<DWORD>(relative(chip.GetTriggerAddress())));
    image.SetSpeed(chip.GetSpeed());
    // -1 marks a change that did not occur and must bypass the conversion; with start 851 and a
    // depth of 1000 it would otherwise become the valid-looking index 148.
    image.SetFirstPosition(chip.GetFullToHighChange() == -1
                               ? -1
                               : static_cast<int>(relative(chip.GetFullToHighChange())));
    image.SetSecondPosition(chip.GetHighToFullChange() == -1
                                ? -1
                                : static_cast<int>(relative(chip.GetHighToFullChange())));
    // The clock ratio travels in the image's level, from where SaveTimingFile() hands it to the
    // extractor as the calibration.
    image.SetLevel(chip.GetClockRatio());
    return TRUE;
}
