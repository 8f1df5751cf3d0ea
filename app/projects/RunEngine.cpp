#include "app/projects/RunEngine.h"

#include "app/capture/TracePage.h"
#include "app/hardware/AnalyzerHardware.h"
#include "app/hardware/MemoryImages.h"
#include "app/projects/AnalPrjSettings.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace {

constexpr int kRecordBytes = 8;
// Records of the smallest sample memory: a capture of this size is never
// read as one page.
constexpr DWORD kSmallMemory = 0x40000;

// The 40-bit time stamp of a capture record (bytes 2 to 6), sign-extended.
LONGLONG recordTime(const BYTE* record)
{
    ULONGLONG t = 0;
    for (int i = 6; i >= 2; --i)
        t = (t << 8) | record[i];
    if (t & (1ULL << 39))
        t |= ~((1ULL << 40) - 1);
    return static_cast<LONGLONG>(t);
}

LONGLONG wrapNegative(LONGLONG v, LONGLONG ring)
{
    return v < 0 ? v + ring : v;
}

} // namespace

CRunEngine::CRunEngine(CAnalyzerHardware* hardware) : m_pHardware(hardware)
{
}

CRunEngine::~CRunEngine() = default;

void CRunEngine::AttachSettings(CAnalPrjSettings* settings)
{
    m_pSettings = settings;
    if (!settings)
        return;
    m_bExternalClock = settings->m_bExternalClock;
    m_nClockChoice = settings->m_nClockChoice;
    m_nBusSpeedCode = settings->m_nBusSpeedCode;
}

LONG CRunEngine::RangeRecordCount(LONG first, LONG last) const
{
    if (m_nTriggerAddress == 0 && m_nWriteAddress == 0)
        return 0;
    LONGLONG n = static_cast<LONGLONG>(last) - first + 1;
    if (n < 1 && m_nTriggerAddress != m_nWriteAddress)
        n += m_nMemorySize;
    return static_cast<LONG>(std::clamp<LONGLONG>(n, 0, 0x7FFFFFFF));
}

BOOL CRunEngine::IsSinglePageMode() const
{
    return m_nExtractionMode != 0 && !m_bSecondPort && m_nMemorySize != kSmallMemory ? TRUE : FALSE;
}

void CRunEngine::ensureDepth(CHwRam& image, LONG count)
{
    // The sampling reader fetches one record more than asked.
    if (count + 1 > image.GetDepth())
        image.SetDepth(count + 1);
}

BOOL CRunEngine::readRingWindow(CHwRam& image, LONGLONG first, LONGLONG count, LONGLONG ring)
{
    const LONGLONG head = std::min(count, ring - first);
    if (head >= count)
        return ReadImageRange(image, static_cast<LONG>(first), static_cast<LONG>(count));
    const LONGLONG tail = count - head;
    const int width = image.GetRecordSize();
    if (!ReadImageRange(image, static_cast<LONG>(first), static_cast<LONG>(head)) || !image.GetBuffer())
        return FALSE;
    const std::vector<BYTE> front(image.GetBuffer(), image.GetBuffer() + head * width);
    if (!ReadImageRange(image, 0, static_cast<LONG>(tail)))
        return FALSE;
    BYTE* buffer = image.GetBuffer();
    std::memmove(buffer + head * width, buffer, static_cast<size_t>(tail * width));
    std::memcpy(buffer, front.data(), front.size());
    image.SetUsedBytes(static_cast<int>(count * width));
    return TRUE;
}

BOOL CRunEngine::ReadImageRange(CHwRam& image, LONG first, LONG count)
{
    // The image reads the board through the engine's hardware.
    image.SetInterface(m_pHardware ? m_pHardware->GetInterface() : nullptr);
    if (auto* samples = dynamic_cast<CSamplingRam*>(&image))
        return samples->ReadCapture(first, count);
    if (auto* errors = dynamic_cast<CProtocolErrorRam*>(&image))
        return errors->ReadCapture(first, count);
    return image.ReadRange(first, count);
}

// --- a fresh page's records ---------------------------------------------------------------

BOOL CRunEngine::AttachSampleRams(CTracePage* page, int)
{
    if (!page)
        return FALSE;
    if (!m_pSamples) {
        m_pSamples = std::make_unique<CSamplingRam>();
        m_pSamples->Allocate();
        m_pSamples->SetSimulationMode(FALSE);
        m_pSamples->Reset(1, m_bSecondPort);
    }
    if (!m_pErrors) {
        m_pErrors = std::make_unique<CProtocolErrorRam>();
        m_pErrors->Allocate();
        m_pErrors->SetSimulationMode(FALSE);
        m_pErrors->Clear();
    }
    page->SetPort1Memory(m_pSamples.get());
    page->SetErrorMemory(m_pErrors.get());
    if (!ReadPageRecords(page))
        return FALSE;
    // A two-port page keeps the second port's records in an image of its
    // own.
    if (page->m_nTwoPorts) {
        auto port2 = std::make_unique<CSamplingRam>();
        if (!ReadSampleRange(*port2))
            return FALSE;
        page->m_dwPort2Bytes = static_cast<DWORD>(port2->GetUsedBytes());
        page->SetPort2Memory(port2.release());
    }
    return TRUE;
}

BOOL CRunEngine::ReadSampleRange(CSamplingRam& image)
{
    // The second port records into the other half of the sample memory.
    const LONGLONG half = m_nMemorySize / 2;
    if (half <= 0)
        return FALSE;
    const bool whole = m_pSettings && m_pSettings->m_bWholeMemory != 0;
    const LONGLONG sampleCount = m_pSettings ? std::min<LONGLONG>(m_pSettings->m_dwSampleCount, half) : half;
    const LONGLONG preTrigger = m_pSettings ? std::min<DWORD>(m_pSettings->m_dwPreTrigger, 100) : 0;
    const LONGLONG before = preTrigger * (whole ? half : sampleCount) / 100;

    if (!SendBoardCommand(165))
        return FALSE;
    SCaptureState state;
    if (!ReadPort2CaptureState(state))
        return FALSE;
    // Addresses the chip cannot hold in the second port's half describe no
    // capture of it.
    const LONGLONG t = state.trigger;
    const LONGLONG w = state.write;
    if (t >= half || w >= half)
        return FALSE;

    LONGLONG start = 0;
    if (!state.triggered) {
        start = whole ? 0 : std::max<LONGLONG>(w - sampleCount, 0);
    } else if (state.rolledOver) {
        start = wrapNegative(t - before + 1, half);
        // The oldest record is the one at the write address: a start that
        // would reach back past it begins there.
        const LONGLONG toTrigger = (t - start + half) % half;
        const LONGLONG toWrite = (w - start + half) % half;
        if (toWrite > 0 && toWrite <= toTrigger)
            start = w;
    } else {
        start = std::max<LONGLONG>(t - before + 2, 0);
    }
    LONGLONG last = w - 1;
    if (last < 0)
        last = state.rolledOver ? last + half : 0;
    LONGLONG count = last - start + 1;
    if (count < 1 && t != w)
        count += half;
    if (t == 0 && w == 0)
        count = 0;
    count = std::clamp<LONGLONG>(count, 0, half);
    LONGLONG triggerIndex = state.triggered ? wrapNegative(t - start, half) : last - start - 1;

    // The second port's own roll-over decides whether its window runs on
    // from record 0.
    ensureDepth(image, static_cast<LONG>(count));
    if (!image.IsAllocated() && !image.Allocate())
        return FALSE;
    image.SetSimulationMode(FALSE);
    image.Reset(0, TRUE);
    image.SetWrapped(state.rolledOver);
    // The second port's ring is its half: a window over its end goes on
    // from its record 0.
    if (!readRingWindow(image, start, count, half))
        return FALSE;
    image.SetTriggerRecord(static_cast<int>(triggerIndex));
    image.SetTriggerTime(m_nTriggerTime);
    return TRUE;
}

CSamplingRam* CRunEngine::ReadSampledPage(DWORD maxRecords)
{
    const DWORD count = std::min(m_nWindowCount, maxRecords);
    if (count == 0)
        return nullptr;
    DWORD last = m_nWindowStart + count - 1;
    if (m_nMemorySize > 0)
        last %= m_nMemorySize;
    CTracePage page;
    page.m_nPort1Start = static_cast<int>(m_nWindowStart);
    page.m_nPort1End = static_cast<int>(last);
    if (!AttachSampleRams(&page) || !m_pSamples || m_pSamples->GetUsedBytes() <= 0)
        return nullptr;
    return m_pSamples.get();
}

BOOL CRunEngine::ReadPageRecords(CTracePage* page)
{
    if (!page || !m_pSamples || !m_pErrors)
        return FALSE;
    const LONG start = page->m_nPort1Start;
    const LONG last = page->m_nPort1End;
    const LONGLONG ring = m_nMemorySize;
    const LONG n = RangeRecordCount(start, last);

    // 1. The page's records.
    ensureDepth(*m_pSamples, n);
    m_pSamples->SetWrapped(m_bRolledOver);
    if (!ReadImageRange(*m_pSamples, start, n))
        return FALSE;

    // 2. The trigger reference: the trigger record of a capture that
    // triggered, else the page's last record but one; its stamp becomes the
    // capture's base time. Every other page takes the base time as it is.
    LONG triggerIndex = -1;
    if (page->m_nTrigger && n > 0) {
        LONGLONG index = 0;
        if (m_bTriggered) {
            index = static_cast<LONGLONG>(m_nTriggerAddress) - start;
            if (index < 0)
                index += ring;
        } else {
            index = std::clamp<LONGLONG>(static_cast<LONGLONG>(last) - start - 1, 0, n - 1);
        }
        if (index >= 0 && index < m_pSamples->GetRecordCount()) {
            triggerIndex = static_cast<LONG>(index);
            m_nTriggerTime = recordTime(m_pSamples->GetBuffer() + index * kRecordBytes);
        }
    }
    m_pSamples->SetBaseRecord(0);
    m_pSamples->SetTriggerRecord(triggerIndex);
    m_pSamples->SetTriggerTime(m_nTriggerTime);

    // 3. The protocol-error words of the records. The error memory is a
    // ring of kErrorWindow words ending with the last record the board
    // kept; the page's words are found back from that end.
    if (IsSinglePageMode()) {
        ensureDepth(*m_pErrors, n);
        if (!ReadImageRange(*m_pErrors, start, n))
            return FALSE;
    } else {
        const LONGLONG window = kErrorWindow;
        const LONGLONG base = (m_bTriggered ? m_nTriggerAddress : m_nWindowLast) & (kErrorWindow - 1);
        LONGLONG offset = 0;
        if (m_bTriggered) {
            offset = static_cast<LONGLONG>(m_nWriteAddress) - m_nTriggerAddress;
            if (offset < 0)
                offset += ring;
            offset = std::min<LONGLONG>(offset, m_nTriggerLimit);
        }
        const LONGLONG end = (base + offset) % window;
        LONGLONG endRecord = m_nWindowLast;
        if (m_bTriggered)
            endRecord = ring > 0 ? (static_cast<LONGLONG>(m_nTriggerAddress) + offset) % ring
                                 : static_cast<LONGLONG>(m_nTriggerAddress) + offset;
        LONGLONG length = endRecord - start;
        if (length < 0)
            length += ring;
        length = std::clamp<LONGLONG>(length, 0, window);
        LONGLONG first = end - length;
        if (first < 0)
            first += window;
        ensureDepth(*m_pErrors, static_cast<LONG>(length));
        if (!ReadImageRange(*m_pErrors, static_cast<LONG>(first), static_cast<LONG>(length)))
            return FALSE;
    }

    // 4. What the page keeps of its memories.
    page->m_dwPort1Bytes = static_cast<DWORD>(m_pSamples->GetUsedBytes());
    page->m_dwErrorBytes = static_cast<DWORD>(m_pErrors->GetUsedBytes());
    page->m_nStartRecord = m_pSamples->GetTriggerRecord();
    page->m_nStoredBaseTime = static_cast<LONG>(m_pSamples->GetTriggerTime());
    return TRUE;
}

// --- upload windows -----------------------------------------------------------------------

BOOL CRunEngine::ReadRawImages(DWORD first, DWORD last)
{
    if (!m_pRawSamples) {
        m_pRawSamples = std::make_unique<CSamplingRam>();
        m_pRawSamples->Allocate();
        m_pRawSamples->SetSimulationMode(FALSE);
        m_pRawSamples->Reset(1, m_bSecondPort);
    }
    if (!m_pRawErrors) {
        m_pRawErrors = std::make_unique<CProtocolErrorRam>();
        m_pRawErrors->Allocate();
        m_pRawErrors->SetSimulationMode(FALSE);
        m_pRawErrors->Clear();
    }
    const LONG count = RangeRecordCount(static_cast<LONG>(first), static_cast<LONG>(last));
    ensureDepth(*m_pRawSamples, count);
    ensureDepth(*m_pRawErrors, count);
    m_pRawSamples->SetWrapped(m_bRolledOver);
    if (!ReadImageRange(*m_pRawSamples, static_cast<LONG>(first), count))
        return FALSE;
    m_pRawSamples->SetTriggerRecord(-1);
    m_pRawSamples->SetTriggerTime(m_nTriggerTime);
    return ReadImageRange(*m_pRawErrors, static_cast<LONG>(first), count);
}

void CRunEngine::ReleaseRawImages()
{
    m_pRawSamples.reset();
    m_pRawErrors.reset();
}
