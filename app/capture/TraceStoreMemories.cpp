// The trace store's raw page memories: writing a page's capture memories
// into the sample file and reading them back, the diagnostic reload, the
// pages of a fresh capture taken from the run engine's upload windows, and
// the RAM-format file.
//
// Page data in the sample file, at the page's data offset, without framing:
// the port-1 records (8 bytes each, 7 in the older packed format), the
// port-2 records when the page had them, and the protocol-error words (4
// bytes each, 2 in the older format) only when one of them is not 0.
#include "app/capture/CaptureHost.h"
#include "app/capture/CaptureMemory.h"
#include "app/capture/LevelNavigator.h"
#include "app/capture/TracePage.h"
#include "app/capture/TraceStore.h"
#include "app/capture/TransferList.h"
#include "app/hardware/AnalyzerHardware.h"
#include "app/hardware/MemoryImages.h"
#include "platform/Archive.h"
#include "platform/File.h"
#include "platform/MessageBox.h"
#include "platform/Progress.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>

namespace {

constexpr int kRecordBytes = 8;
constexpr int kErrorBytes = 4;
constexpr int kPackedErrorBytes = 2;
// The buffer of the archive a page is written through.
constexpr int kPageBuffer = 0x10000;
// The protocol-error words a page can have beyond its own records: the
// board's error memory holds the words of this many records.
constexpr ULONGLONG kErrorWindowBytes = static_cast<ULONGLONG>(ICaptureMemory::kErrorWindow) * kErrorBytes;

ULONGLONG recordsFor(ULONGLONG bytes, int width)
{
    return (bytes + static_cast<ULONGLONG>(width) - 1) / static_cast<ULONGLONG>(width);
}

// Reads exactly count bytes of the file, or raises the archive's end of
// file: page data must be whole.
void readExact(CFile& file, BYTE* data, ULONGLONG count)
{
    while (count > 0) {
        const UINT n = static_cast<UINT>(std::min<ULONGLONG>(count, 0x40000000));
        const UINT got = file.Read(data, n);
        if (got == 0)
            AfxThrowArchiveException(CArchiveException::endOfFile, file.GetFilePath());
        data += got;
        count -= got;
    }
}

[[noreturn]] void damaged(const CFile& file)
{
    AfxThrowArchiveException(CArchiveException::genericException, file.GetFilePath());
}

// An image of the store's own for bytes of records of the given width, in
// simulation mode: made of depth records (or as many as the bytes need,
// when more) when there is none, deepened when too shallow, and given an
// own buffer again when it was a view.
template <class IMAGE>
IMAGE& ownedImage(std::unique_ptr<IMAGE>& image, int depth, ULONGLONG bytes, int width)
{
    const int records = static_cast<int>(std::max<ULONGLONG>(recordsFor(bytes, width), 1));
    if (!image)
        image = std::make_unique<IMAGE>(std::max(depth, records));
    image->DetachBuffer();
    if (image->GetDepth() < records)
        image->SetDepth(records);
    image->Allocate();
    image->SetSimulationMode(TRUE);
    return *image;
}

// Reads bytes of the file, from where it stands, into an image of the
// store's own (made of depth records when there is none, deepened when too
// small), in simulation mode; the bytes are its used bytes.
template <class IMAGE>
IMAGE& readImage(std::unique_ptr<IMAGE>& image, int depth, CFile& file, ULONGLONG bytes, int width)
{
    if (!image)
        image = std::make_unique<IMAGE>(depth);
    if (static_cast<ULONGLONG>(image->GetMemorySize()) < bytes)
        image->SetDepth(static_cast<int>(recordsFor(bytes, width)));
    image->Allocate();
    image->SetSimulationMode(TRUE);
    readExact(file, image->GetBuffer(), bytes);
    image->SetUsedBytes(static_cast<int>(bytes));
    return *image;
}

} // namespace

// --- views --------------------------------------------------------------------------------

CSamplingRam& CTraceStore::ownedPort1View(int depth, ULONGLONG bytes)
{
    CSamplingRam& view = ownedImage(m_images.port1, depth, bytes, kRecordBytes);
    view.SetBaseRecord(0);
    return view;
}

CProtocolErrorRam& CTraceStore::ownedErrorView(int depth, ULONGLONG bytes)
{
    return ownedImage(m_images.errors, depth, bytes, kErrorBytes);
}

void CTraceStore::deleteViews()
{
    for (INT_PTR i = 0; i < m_pages.GetSize(); ++i) {
        CTracePage* page = m_pages[i];
        if (page->GetPort1Memory() && page->GetPort1Memory() == m_images.port1.get())
            page->DetachPort1Memory();
        if (page->GetErrorMemory() && page->GetErrorMemory() == m_images.errors.get())
            page->DetachErrorMemory();
    }
    m_images.port1.reset();
    m_images.errors.reset();
    m_images.errorConversion.reset();
    m_images.recordConversion.reset();
}

void CTraceStore::releaseUploadMemories()
{
    if (!m_pRunEngine)
        return;
    m_pRunEngine->ReleaseRawImages();
    deleteViews();
    // The window's memory is gone: the next upload reads a new one.
    m_nUploadFirst = m_nUploadLast = -1;
}

int CTraceStore::sampleMemorySize() const
{
    CAnalyzerHardware* board = hardware();
    return board ? board->GetSampleMemorySize(0) : -1;
}

// --- writing ---------------------------------------------------------------------------------

BOOL CTraceStore::WriteRawPage(CTracePage* page, CArchive* archive, DWORD* offsetPtr)
{
    if (!page)
        return FALSE;
    DWORD* offset = offsetPtr ? offsetPtr : (m_pNavigator ? m_pNavigator->GetNextFreeDataOffset() : nullptr);
    const bool written = page->m_nState == CTracePage::StateWritten || page->m_nState == CTracePage::StateReleased;
    std::unique_ptr<CArchive> own;
    CArchive* ar = archive;
    if (ar) {
        if (written)
            return TRUE;
        if (!offset)
            return FALSE;
        ar->Flush();
        ar->GetFile()->Seek(*offset, CFile::begin);
    } else {
        if (!m_pSampleFile)
            return FALSE;
        m_pSampleFile->Flush();
        if (written)
            return TRUE;
        if (!offset)
            return FALSE;
        own = std::make_unique<CArchive>(m_pSampleFile, CArchive::store, kPageBuffer);
        ar = own.get();
        m_pSampleFile->Seek(*offset, CFile::begin);
    }

    page->m_dwDataOffset = *offset;
    if (m_nPageForm == kFormTransfers)
        writeTransferList(page, *ar);
    else
        writeMemories(page, *ar);
    ar->Flush();
    *offset = static_cast<DWORD>(ar->GetFile()->GetPosition());
    if (own)
        own->Close();
    page->SetModified(FALSE);
    page->Build();
    return TRUE;
}

void CTraceStore::writeTransferList(CTracePage* page, CArchive& ar)
{
    // A page of transfer lists keeps its list as its data.
    CTransferList* list = page->GetTransfers();
    if (!list) {
        ar << CTransferList::kFormCompact << static_cast<DWORD>(0);
        return;
    }
    const DWORD form = list->GetForm();
    list->SetForm(CTransferList::kFormCompact);
    list->Serialize(ar);
    list->SetForm(form);
}

void CTraceStore::writeMemories(CTracePage* page, CArchive& ar)
{
    if (const CSamplingRam* port1 = page->GetPort1Memory()) {
        page->m_dwPort1Bytes = static_cast<DWORD>(port1->GetUsedBytes());
        ar.Write(port1->GetBuffer(), page->m_dwPort1Bytes);
    }
    // A page written again without its second port's records (read from
    // the board once more) says so: its record must not announce bytes the
    // file does not hold.
    page->m_dwPort2Bytes = 0;
    if (const CSamplingRam* port2 = page->GetPort2Memory()) {
        page->m_dwPort2Bytes = static_cast<DWORD>(port2->GetUsedBytes());
        ar.Write(port2->GetBuffer(), page->m_dwPort2Bytes);
    }
    if (const CProtocolErrorRam* errors = page->GetErrorMemory()) {
        page->m_dwErrorBytes = static_cast<DWORD>(errors->GetUsedBytes());
        const BYTE* words = errors->GetBuffer();
        const int width = page->m_nRecordFormat ? kErrorBytes : kPackedErrorBytes;
        DWORD any = 0;
        for (DWORD at = 0; words && at + static_cast<DWORD>(width) <= page->m_dwErrorBytes; at += width) {
            DWORD word = 0;
            std::memcpy(&word, words + at, static_cast<size_t>(width));
            any |= word;
        }
        page->GetSummary().SetErrorMask(any);
        page->m_nHasErrors = any != 0 ? 1 : 0;
        if (any != 0)
            ar.Write(words, page->m_dwErrorBytes);
    }
}

// --- reading back --------------------------------------------------------------------------------

CTraceStore::SPageImages::SPageImages() = default;
CTraceStore::SPageImages::~SPageImages() = default;
CTraceStore::SPageImages::SPageImages(SPageImages&&) noexcept = default;

BOOL CTraceStore::loadRawMemories(CTracePage* page, int viewDepth)
{
    if (!m_pSampleFile || m_pSampleFile->GetFilePath().IsEmpty())
        return FALSE;
    CSamplingRam* port1 = nullptr;
    CProtocolErrorRam* errors = nullptr;
    // The page refers to what was read, also when reading failed part way.
    auto attach = [&] {
        if (port1) {
            page->SetPort1Memory(port1);
            page->DeletePort2Memory();
        }
        if (errors)
            page->SetErrorMemory(errors);
    };
    try {
        ReadPageMemories(*m_pSampleFile, *page, viewDepth, m_images, port1, errors);
    } catch (...) {
        attach();
        throw;
    }
    attach();
    return TRUE;
}

void CTraceStore::ReadPageMemories(CFile& file, const CTracePage& page, int viewDepth, SPageImages& images,
                                   CSamplingRam*& port1Out, CProtocolErrorRam*& errorsOut)
{
    port1Out = nullptr;
    errorsOut = nullptr;
    if (page.m_dwPort1Bytes == 0)
        return;
    // Sizes are taken from the file: each is checked against what a board
    // delivers and what the file holds before anything is allocated or
    // read, so a damaged file gives a clear error and never an overflow.
    const bool current = page.m_nRecordFormat != 0;
    const ULONGLONG port1 = page.m_dwPort1Bytes;
    const ULONGLONG port2 = page.m_dwPort2Bytes;
    const ULONGLONG errors = page.m_dwErrorBytes;
    const ULONGLONG maxPort1 = static_cast<ULONGLONG>(kMaxPageRecords) * kRecordBytes;
    if (page.m_dwDataOffset == kNoData)
        damaged(file);  // recorded before its memories were written
    if (port1 > maxPort1 || port2 > maxPort1 || errors > std::max(port1, kErrorWindowBytes))
        damaged(file);
    // An older-format page expands: each packed record or data unit gives
    // one 8-byte record, and one error entry per record.
    const ULONGLONG port1Expanded = current ? port1 : page.m_dwPort1ExpandedSize;
    const ULONGLONG errorExpanded = current ? errors : page.m_dwErrorExpandedSize;
    if (!current && (port1Expanded > std::min(maxPort1, port1 * 4 + kRecordBytes) ||
                     errorExpanded > std::max(port1Expanded / 2, kErrorWindowBytes)))
        damaged(file);
    file.Flush();
    const ULONGLONG needed = port1 + port2 + (page.m_nHasErrors ? errors : 0);
    if (static_cast<ULONGLONG>(page.m_dwDataOffset) + needed > file.GetLength())
        AfxThrowArchiveException(CArchiveException::endOfFile, file.GetFilePath());
    file.Seek(page.m_dwDataOffset, CFile::begin);

    // Port 1.
    CSamplingRam& view = ownedImage(images.port1, viewDepth, port1Expanded, kRecordBytes);
    view.SetBaseRecord(0);
    if (current) {
        readExact(file, view.GetBuffer(), port1);
        view.SetUsedBytes(static_cast<int>(port1));
    } else {
        CSamplingRam& packed = readImage(images.recordConversion, viewDepth, file, port1, kRecordBytes);
        ICaptureMemory::ExpandPacketRecords(view, packed, static_cast<int>(port1Expanded), static_cast<int>(port1));
    }
    view.SetTriggerTime(page.GetStoredBaseTime());
    view.SetTriggerRecord(page.m_nStartRecord);
    port1Out = &view;

    // Port 2 is not read back; the file position moves past it.
    file.Seek(static_cast<LONGLONG>(port2), CFile::current);

    // Protocol errors: read when one of them is set, else an all-clear
    // memory of the page's size.
    if (errors == 0)
        return;
    CProtocolErrorRam& errorView = ownedImage(images.errors, viewDepth, std::max(errors, errorExpanded), kErrorBytes);
    errorsOut = &errorView;
    if (page.m_nHasErrors) {
        if (current) {
            readExact(file, errorView.GetBuffer(), errors);
            errorView.SetUsedBytes(static_cast<int>(errors));
        } else {
            CProtocolErrorRam& packed = readImage(images.errorConversion, viewDepth, file, errors, kErrorBytes);
            std::memset(errorView.GetBuffer(), 0, static_cast<size_t>(errorExpanded));
            ICaptureMemory::ExpandWordPairs(errorView, packed, static_cast<int>(errorExpanded),
                                        static_cast<int>(errors / kPackedErrorBytes));
        }
    } else {
        const ULONGLONG size = current ? errors : errorExpanded;
        std::memset(errorView.GetBuffer(), 0, static_cast<size_t>(size));
        errorView.SetUsedBytes(static_cast<int>(size));
    }
}

BOOL CTraceStore::LoadRawPage(CTracePage* page)
{
    if (!page)
        return FALSE;
    if (m_nPageForm == kFormTransfers) {
        loadTransferList(page);
    } else {
        loadRawMemories(page, kLoadViewDepth);
        buildItems(page);
    }
    prepareReadList(*page, *page->GetTransfers());
    page->m_nPending = static_cast<BYTE>(page->m_nPending | CTracePage::kPendingViewFilter);
    return TRUE;
}

void CTraceStore::prepareReadList(const CTracePage& page, CTransferList& list) const
{
    list.m_nFirstEvent = static_cast<DWORD>(page.m_nEventsBefore);
    list.m_nFirstPacket = static_cast<DWORD>(page.m_nPacketsBefore);
    list.m_nFirstSplit = static_cast<DWORD>(page.m_nSplitsBefore);
    list.m_nFirstTransaction = static_cast<DWORD>(page.m_nTransactionsBefore);
    switch (m_nViewLevelMask) {
    case 1:
        list.BuildPacketList();
        break;
    case 3:
        list.BuildTransactionList();
        break;
    case 7:
        list.BuildSplitList();
        break;
    default:
        break;
    }
}

BOOL CTraceStore::ReloadRawPage(CTracePage* page)
{
    if (!page || !m_pSampleFile || m_pSampleFile->GetFilePath().IsEmpty())
        return FALSE;
    if (page->m_dwPort1Bytes == 0)
        return TRUE;
    loadRawMemories(page, kReloadViewDepth);

    // The hex dump goes to the user's log folder, and only when the user
    // made that folder.
    const CString folder = m_pHost ? m_pHost->GetDebugLogDir() : CString();
    if (folder.IsEmpty())
        return FALSE;
    CFile log;
    const CString path = folder + kReloadLogName;
    if (!log.Open(path, CFile::modeCreate | CFile::modeNoTruncate | CFile::modeWrite))
        return FALSE;
    const std::string line80(80, '=');
    CString text;
    text += "\r\n";
    text += line80.c_str();
    text += "\r\n\r\n";
    text += std::string(32, '=').c_str();
    text.AppendFormat(" Loaded Page NO: %d ", page->m_nPageIndex);
    text += std::string(35, '=').c_str();
    text += "\r\n\r\n";
    text += line80.c_str();
    text += "\r\n";
    text.AppendFormat(" ----- Pos In File: 0x%x --- Size: 0x%x ", page->m_dwDataOffset, page->m_dwPort1Bytes);
    text += "\r\n ";
    const CSamplingRam* port1 = page->GetPort1Memory();
    const BYTE* bytes = port1 ? port1->GetBuffer() : nullptr;
    const int count = port1 ? port1->GetUsedBytes() : 0;
    for (int i = 0; bytes && i < count; ++i) {
        if (i % 8 == 0)
            text += "\r\n";
        text.AppendFormat(" %x ", static_cast<unsigned>(bytes[i]));
    }
    try {
        log.SeekToEnd();
        log.Write(static_cast<const char*>(text), static_cast<UINT>(text.GetLength()));
        log.Close();
    } catch (const CFileException&) {
        log.Abort();
        return FALSE;
    }

    // A two-port page gets its port-2 records in an image of its own.
    if (page->m_nTwoPorts && page->m_dwPort2Bytes > 0) {
        std::unique_ptr<CSamplingRam> port2;
        m_pSampleFile->Seek(static_cast<ULONGLONG>(page->m_dwDataOffset) + page->m_dwPort1Bytes, CFile::begin);
        readImage(port2, kReloadViewDepth, *m_pSampleFile, page->m_dwPort2Bytes, kRecordBytes);
        page->SetPort2Memory(port2.release());
    }
    return TRUE;
}

// --- a fresh capture's upload windows ------------------------------------------------------------

int CTraceStore::uploadWindowEnd(int p, BOOL toLastPage) const
{
    const int count = GetPageCount();
    const CTracePage* first = GetPage(p);
    if (!first)
        return p;
    const int block = first->m_nPort1Start / static_cast<int>(kUploadBlock);
    int last = p;
    LONGLONG total = 0;
    const int limit = toLastPage ? count : count - 1;
    for (int k = p; k < limit; ++k) {
        const CTracePage* page = m_pages[k];
        total += (static_cast<LONGLONG>(page->m_nPort1End) - page->m_nPort1Start) * kRecordBytes + kRecordBytes;
        if (page->m_nPort1End / static_cast<int>(kUploadBlock) != block ||
            total > static_cast<LONGLONG>(kUploadWindowBytes))
            break;
        last = k;
    }
    return last;
}

BOOL CTraceStore::UploadPage(CTracePage* page)
{
    if (!page)
        return FALSE;
    if (!m_pRunEngine)
        AfxThrowUserException();
    const int p = page->m_nPageIndex;
    if (m_nUploadFirst < 0 || p < m_nUploadFirst || p > m_nUploadLast) {
        const int last = uploadWindowEnd(p, FALSE);
        if (!m_pRunEngine->ReadRawImages(static_cast<DWORD>(page->m_nPort1Start),
                                         static_cast<DWORD>(m_pages[last]->m_nPort1End)))
            AfxThrowUserException();
        m_nUploadFirst = p;
        m_nUploadLast = last;
    }
    const CTracePage& first = *m_pages[m_nUploadFirst];

    // The page's place in the window, and its record count; a range that
    // wraps round the ring takes the memory's size into account.
    LONGLONG offset = static_cast<LONGLONG>(page->m_nPort1Start) - first.m_nPort1Start;
    LONGLONG count = static_cast<LONGLONG>(page->m_nPort1End) - page->m_nPort1Start + 1;
    if (page->m_nPort1Start < first.m_nPort1Start || page->m_nPort1Start > page->m_nPort1End) {
        const int size = sampleMemorySize();
        if (size < 0)
            return FALSE;
        if (page->m_nPort1Start < first.m_nPort1Start)
            offset += static_cast<LONGLONG>(size) + 1;
        if (page->m_nPort1Start > page->m_nPort1End)
            count += static_cast<LONGLONG>(size) + 1;
    }

    if (!m_images.port1)
        m_images.port1 = std::make_unique<CSamplingRam>();
    if (!m_images.errors)
        m_images.errors = std::make_unique<CProtocolErrorRam>();
    CSamplingRam& view = *m_images.port1;
    CProtocolErrorRam& errorView = *m_images.errors;
    view.SetSimulationMode(FALSE);
    errorView.SetSimulationMode(FALSE);
    view.SetTriggerRecord(-1);
    view.SetTriggerTime(m_pRunEngine->GetTriggerTime());
    view.SetBaseRecord(0);

    CSamplingRam* raw = m_pRunEngine->GetRawSampleImage();
    CProtocolErrorRam* rawErrors = m_pRunEngine->GetRawErrorImage();
    // A view points at a slice of the window's memory; a slice beyond what
    // was read holds nothing.
    auto point = [](CHwRam& v, CHwRam* source, LONGLONG at, LONGLONG bytes) {
        const LONGLONG capacity = source && source->GetBuffer() ? source->GetBufferBytes() : 0;
        if (at < 0 || at > capacity) {
            v.AttachBuffer(nullptr, 0);
            return;
        }
        v.AttachBuffer(source->GetBuffer() + at, static_cast<int>(capacity - at));
        v.SetUsedBytes(static_cast<int>(std::clamp<LONGLONG>(bytes, 0, capacity - at)));
    };
    if (page->m_nRecordFormat) {
        point(view, raw, offset * kRecordBytes, count * kRecordBytes);
        point(errorView, rawErrors, offset * kErrorBytes, count * kErrorBytes);
    } else {
        // The older board memory is packed: the slice is found by the
        // packed sizes of the window's pages before this one.
        LONGLONG port1At = 0;
        LONGLONG errorsAt = 0;
        LONGLONG packed = 0;
        LONGLONG errorBytes = 0;
        for (int k = m_nUploadFirst; k <= p; ++k) {
            const CTracePage& pk = *m_pages[k];
            const CTracePage* before = GetPage(k - 1);
            const LONGLONG n = m_pRunEngine->RangeRecordCount(pk.m_nPort1Start, pk.m_nPort1End);
            const LONGLONG packets = pk.m_nEndPacket - (before ? before->m_nEndPacket : 0);
            const LONGLONG idles = pk.m_nEndIdleEvent - (before ? before->m_nEndIdleEvent : 0);
            packed = 2 * n + 5 * (packets + idles);
            errorBytes = 2 * n;
            if (k < p) {
                port1At += packed;
                errorsAt += errorBytes;
            }
        }
        point(view, raw, port1At, packed);
        point(errorView, rawErrors, errorsAt, errorBytes);
        page->m_dwPort1ExpandedSize = static_cast<DWORD>(count * kRecordBytes);
        page->m_dwErrorExpandedSize = static_cast<DWORD>(count * kErrorBytes);
    }
    page->SetPort1Memory(&view);
    page->SetErrorMemory(&errorView);
    page->m_dwPort1Bytes = static_cast<DWORD>(view.GetUsedBytes());
    page->m_nStoredBaseTime = static_cast<LONG>(view.GetTriggerTime());
    page->m_nStartRecord = view.GetTriggerRecord();
    page->m_dwErrorBytes = static_cast<DWORD>(errorView.GetUsedBytes());
    return TRUE;
}

BOOL CTraceStore::SaveRamFormat(const char* path)
{
    if (!m_pRunEngine)
        return FALSE;
    clearIdleFlag();
    const BOOL silent = isSilent();
    CFile file;
    if (!path || !file.Open(path, CFile::modeCreate | CFile::modeWrite)) {
        if (!silent)
            platform::ShowMessageBox(kTextCannotCreate, kCaptionWarning, MB_OK | MB_ICONWARNING);
        return FALSE;
    }
    const int count = GetPageCount();
    std::unique_ptr<platform::IProgress> progress;
    if (!silent)
        progress = platform::OpenProgress({kTextSavingRam, static_cast<UINT>(count)});
    // The windows read here replace the run engine's upload memory.
    m_nUploadFirst = m_nUploadLast = -1;
    auto fail = [&] {
        releaseUploadMemories();
        file.Abort();
        return FALSE;
    };
    try {
        const DWORD header[2] = {m_pRunEngine->GetTriggerAddress(), 0};
        file.Write(header, sizeof(header));
        for (int p = 0; p < count;) {
            const int last = uploadWindowEnd(p, TRUE);
            if (!m_pRunEngine->ReadRawImages(static_cast<DWORD>(m_pages[p]->m_nPort1Start),
                                             static_cast<DWORD>(m_pages[last]->m_nPort1End)))
                return fail();
            const CSamplingRam* raw = m_pRunEngine->GetRawSampleImage();
            if (raw && raw->GetBuffer() && raw->GetUsedBytes() > 0)
                file.Write(raw->GetBuffer(), static_cast<UINT>(raw->GetUsedBytes()));
            if (stepProgress(progress.get(), static_cast<UINT>(last)))
                return fail();
            p = last + 1;
        }
    } catch (const CException&) {
        releaseUploadMemories();
        file.Abort();
        throw;
    }
    progress.reset();
    file.Close();
    return TRUE;
}

void CTraceStore::loadTransferList(CTracePage* page)
{
    if (!m_pSampleFile)
        AfxThrowFileException(CFileException::fileNotFound);
    if (page->m_dwDataOffset == kNoData || page->m_dwDataOffset >= m_pSampleFile->GetLength())
        AfxThrowArchiveException(CArchiveException::endOfFile, m_pSampleFile->GetFilePath());
    m_pSampleFile->Seek(page->m_dwDataOffset, CFile::begin);
    auto list = std::make_unique<CTransferList>(listSpeed());
    list->SetForm(CTransferList::kFormCompact);
    {
        CArchive ar(m_pSampleFile, CArchive::load);
        list->Serialize(ar);
        ar.Close();
    }
    // Items read back keep no view marks.
    list->NoteUnmarked();
    page->SetTransfers(list.release());
}
