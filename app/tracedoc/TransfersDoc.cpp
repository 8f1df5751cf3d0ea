#include "app/tracedoc/TransfersDoc.h"

#include "app/capture/SplitsFilterData.h"
#include "app/capture/TracePage.h"
#include "app/hld/UDDScriptList.h"
#include "app/model/USBPacket.h"
#include "app/model/USBTransfer.h"
#include "app/tracedoc/BackgroundWrite.h"
#include "app/tracedoc/InformationHeaderFill.h"
#include "app/tracedoc/TraceDocumentHost.h"
#include "fileinfo/HdrHeaderFileInfo.h"
#include "platform/Archive.h"
#include "platform/File.h"
#include "platform/FileBytesReader.h"
#include "platform/MessageBox.h"
#include "platform/Paths.h"
#include "platform/ReplaceFile.h"

#include <wx/log.h>

#include <sys/stat.h>
#include <sys/statvfs.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <typeinfo>

namespace {

// The holder bit that keeps the page of an old single-list file in memory.
constexpr WORD kOldListHold = 0x8000;

// The progress text of the statistics counted again on open.
constexpr const char* kTextUpdatingStatistics = "Updating Sample File ...";

// Buffer sizes of the archives of an in-place save and of other saves.
constexpr int kInPlaceBuffer = 5242880;
constexpr int kOtherBuffer = 4096;
// Opening reads through a large buffer: a long trace's page table is read in
// few large blocks.
constexpr int kOpenBuffer = 0x100000;

// The format with "%s" replaced by the system's text for the error; a
// format without "%s" gets "%s\r\n\r\n" in front.
CString formatFileErrorText(const char* format, const CFileException& e)
{
    CString text(format);
    if (text.Find("%s") < 0)
        text = CString("%s\r\n\r\n") + text;
    text.Replace("%s", e.GetErrorMessage());
    return text;
}

int ask(const CString& text, UINT type)
{
    return platform::ShowMessageBox(text, nullptr, type);
}

// The path without trailing "_" characters.
CString withoutWorkingMark(CString path)
{
    while (!path.IsEmpty() && path[path.GetLength() - 1] == '_')
        path = path.Left(path.GetLength() - 1);
    return path;
}

bool removeQuietly(const char* path)
{
    try {
        CFile::Remove(path);
        return true;
    } catch (const CFileException&) {
        return false;
    }
}

// Copies the whole of an open file into another open file, from its start.
void copyInto(CFile& source, CFile& out)
{
    source.Flush();
    source.SeekToBegin();
    out.SeekToBegin();
    std::vector<BYTE> chunk(1 << 20);
    for (;;) {
        const UINT n = source.Read(chunk.data(), static_cast<UINT>(chunk.size()));
        if (n == 0)
            break;
        out.Write(chunk.data(), n);
    }
}

// Copies the first length bytes of source into out from its start, on a
// worker: tells progress of every chunk and stops when it was cancelled.
void copyBytes(const CFileBytesReader& source, ULONGLONG length, CFile& out, CWriteProgress& progress)
{
    out.SeekToBegin();
    std::vector<BYTE> chunk(1u << 20);
    for (ULONGLONG at = 0; at < length;) {
        const UINT want = static_cast<UINT>(std::min<ULONGLONG>(chunk.size(), length - at));
        const UINT n = source.ReadAt(at, chunk.data(), want);
        if (n == 0)
            break;
        out.Write(chunk.data(), n);
        at += n;
        progress.Add(n);
        progress.CheckCancel();
    }
}

// Free bytes for the caller on the file system of a folder; -1 unknown.
LONGLONG freeBytes(const std::string& folder)
{
    struct statvfs fs {};
    if (statvfs(folder.c_str(), &fs) != 0)
        return -1;
    return static_cast<LONGLONG>(fs.f_bavail) * static_cast<LONGLONG>(fs.f_frsize);
}

// The device of a folder's file system; 0 unknown.
dev_t deviceOf(const std::string& folder)
{
    struct stat st {};
    return stat(folder.c_str(), &st) == 0 ? st.st_dev : 0;
}

std::string folderOf(const char* path)
{
    std::string folder = platform::PathFolder(path);
    return folder.empty() ? std::string(".") : folder;
}

} // namespace

// --- identifiers ------------------------------------------------------------------------------

void SRunIdentifier::Serialize(CArchive& ar)
{
    if (ar.IsStoring()) {
        ar << data1 << data2 << data3;
        ar.Write(data4, sizeof data4);
    } else {
        ar >> data1 >> data2 >> data3;
        ar.EnsureRead(data4, sizeof data4);
    }
}

bool SRunIdentifier::operator==(const SRunIdentifier& other) const
{
    return data1 == other.data1 && data2 == other.data2 && data3 == other.data3 &&
           std::memcmp(data4, other.data4, sizeof data4) == 0;
}

// --- construction --------------------------------------------------------------------------------

wxIMPLEMENT_DYNAMIC_CLASS(CTransfersDoc, wxDocument);

struct CTransfersDoc::SPageSnapshot
{
    BYTE state = 0;
    DWORD dataOffset = 0;
    DWORD port1Bytes = 0;
    DWORD port2Bytes = 0;
    DWORD errorBytes = 0;
};

namespace {

// What the document's parts take from the host.
CDisplaySettings* displaySettingsOf(ITraceDocumentHost* host)
{
    return host ? host->GetDisplaySettings() : nullptr;
}

CSplitsFilterData* viewFilterOf(ITraceDocumentHost* host)
{
    return host ? host->GetViewFilter() : nullptr;
}

BYTE speedOf(ITraceDocumentHost* host)
{
    return host ? static_cast<BYTE>(host->GetAnalyzerSpeed()) : 1;
}

} // namespace

CTransfersDoc::CTransfersDoc() : CTransfersDoc(nullptr)
{
}

CTransfersDoc::CTransfersDoc(ITraceDocumentHost* host)
    : m_engine(displaySettingsOf(host), viewFilterOf(host)), m_navigator(displaySettingsOf(host), speedOf(host)),
      m_transferList(speedOf(host)), m_pHost(host)
{
    m_header.Initialize(kType, kVersionRecords);
    // A trace captured without measurements: no VBus values, marking of all
    // transactions' data off, any address and endpoint.
    m_captureConditions.m_fVBusVoltage = -1.0f;
    m_captureConditions.m_fVBusCurrent = -1.0f;
    m_captureConditions.m_nSixth = 1;
    m_captureConditions.m_nDataMarkEnable = 0;
    m_captureConditions.m_nDataMarkMode = 1;
    m_captureConditions.m_strAddressPattern = "XX";
    m_captureConditions.m_strEndpointPattern = "XXXX";
    // No run yet.
    m_runId.data1 = 0xFFFFFFFF;
    m_runId.data2 = m_runId.data3 = 0xFFFF;
    std::memset(m_runId.data4, 0xFF, sizeof m_runId.data4);

    m_engine.SetStore(&m_store);
    m_engine.SetDocument(this);
    m_engine.SetHardwareSearch(host ? host->GetHardwareSearch() : nullptr);
    m_engine.SetStatistics(&m_statistics);
    m_statistics.SetTraceEngine(&m_engine);
    // Pages read from the board or saved are counted as they pass.
    m_store.SetStatistics(&m_statistics);
    m_endpointConfig.SetInventory(&m_inventory);
    m_engine.GetZuvBuilder().SetEndpointConfig(&m_endpointConfig);
    m_navigator.SetEngine(&m_engine);
    m_store.SetDocumentParts(&m_navigator, &m_inventory);
    m_store.SetCaptureInfo(&m_captureConditions);
    m_store.SetCaptureHost(host);
    // The inventory answers presence questions through the statistics once
    // every page is counted.
    m_inventory.SetDelegate(&m_statistics);
    // A page of a damaged file is left out, with one word to the user.
    m_store.SetPageDamageReport([this](int page, const CString& reason) {
        CString text;
        text.Format(kTextPageDamaged, reason.c_str(), page + 1);
        tell(text);
    });
}

CTransfersDoc::SFreshTrace::SFreshTrace(ITraceDocumentHost* host)
    : speed(speedOf(host)), navigator(displaySettingsOf(host), speedOf(host)),
      engine(displaySettingsOf(host), viewFilterOf(host))
{
    store.SetCaptureHost(host);
    store.SetViewSettings(viewFilterOf(host));
}

CTransfersDoc::~CTransfersDoc()
{
    // The non-control view's pages refer to the store pages' items: they
    // go first. The store goes before the engine and navigator it refers
    // to.
    m_engine.ClearZuvPages();
    m_store.SetSampleFile(nullptr);
    m_store.SetWordsFile(nullptr);
    m_store.DeleteAllPages();
    m_pSampleFile = nullptr;
    m_ownFile.reset();
}

void CTransfersDoc::SetSampleFile(CFile* file)
{
    if (m_ownFile && m_ownFile.get() != file)
        m_ownFile.reset();
    m_pSampleFile = file;
    m_store.SetSampleFile(file);
    m_store.SetWordsFile(nullptr);
}

void CTransfersDoc::bind()
{
    m_navigator.SetEngine(&m_engine);
    m_engine.SetStore(&m_store);
    m_store.SetSampleFile(m_pSampleFile);
    m_store.SetWordsFile(m_pSampleFile);
    m_store.SetDocumentParts(&m_navigator, &m_inventory);
}

void CTransfersDoc::SetShowNonControlTransfers(int show)
{
    m_bShowNonControl = show;
    m_engine.SetZuvViewEnabled(show ? TRUE : FALSE);
    SetModifiedFlag(TRUE);
}

void CTransfersDoc::SerializeTALink(CArchive& ar)
{
    m_taLink.Serialize(ar);
    if (ar.IsStoring())
        ar << static_cast<DWORD>(m_bHasTALink);
    else {
        DWORD present = 0;
        ar >> present;
        m_bHasTALink = present != 0 ? TRUE : FALSE;
    }
}

WORD CTransfersDoc::GetTriggerItemCode()
{
    CTracePosition trigger = *m_navigator.GetTriggerCursor();
    if (trigger.IsNull())
        return 0;
    CTracePosition packetLevel;
    m_navigator.ConvertLevel(packetLevel, trigger, 1);
    if (packetLevel.GetPacketIndex() < 0)
        return 0;
    const CUSBPacket* packet =
        m_engine.GetPacket(packetLevel.GetPage(), packetLevel.GetPacketIndex(), CTraceNavigator::kBrowseBits);
    if (!packet)
        return 0;
    if (packet->IsPacket())
        return static_cast<WORD>(0x100 + packet->GetPid());
    return static_cast<WORD>(packet->GetEventCode());
}

CString CTransfersDoc::DescribeContents()
{
    const int pages = m_store.GetPageCount();
    const CTracePage* last = m_store.GetPage(pages - 1);
    CString text;
    text.Format("%d page(s), %d packet(s), %d bus event(s), %d transaction(s), %d split(s), %d transfer(s)", pages,
                last ? last->m_nEndPacket : 0, last ? last->m_nEndEvent : 0, last ? last->m_nEndTransaction : 0,
                last ? last->m_nEndSplit : 0, last ? last->m_nEndTransfer : 0);
    return text;
}

// --- file names ------------------------------------------------------------------------------

bool CTransfersDoc::isQuiet() const
{
    return m_pHost && m_pHost->IsQuiet();
}

void CTransfersDoc::tell(const CString& text) const
{
    tell(text, MB_OK | MB_ICONEXCLAMATION);
}

void CTransfersDoc::tell(const CString& text, UINT type) const
{
    if (isQuiet())
        return;
    if (m_pCollected) {
        if (!m_pCollected->IsEmpty())
            *m_pCollected += "\r\n\r\n";
        *m_pCollected += text;
        return;
    }
    platform::ShowMessageBox(text, nullptr, type);
}

CString CTransfersDoc::GetTempDir() const
{
    // The program's folder once the program has set its folders up.
    if (m_pHost) {
        const CString folder = m_pHost->GetTempDir();
        if (!folder.IsEmpty())
            return folder;
    }
    const std::string folder = platform::PathJoin(platform::UserDataDir(), "Temp");
    platform::MakeDirectories(folder);
    return CString(platform::PathWithTrailingSeparator(folder).c_str());
}

CString CTransfersDoc::MakeTempSampleName(const char* path) const
{
    const CString folder = GetTempDir();
    const CString first = folder + "~$" + CString(platform::PathFileName(path ? path : "").c_str());
    CString candidate = first;
    for (int counter = 1; platform::FileExists(candidate); ++counter)
        candidate.Format("%s%d.smp", first.Left(first.GetLength() - 4).c_str(), counter);
    return candidate;
}

CString CTransfersDoc::GetFileTitleWithoutExtension(const char* path)
{
    const CString name(platform::PathFileName(path ? path : "").c_str());
    return name.Left(name.GetLength() - 4);
}

// --- the sample file ---------------------------------------------------------------------------

void CTransfersDoc::Serialize(CArchive& ar)
{
    CFile* file = ar.GetFile();
    m_bLoadComplete = FALSE;
    if (!file)
        return;
    ar.Flush();
    file->SeekToBegin();

    const bool storing = ar.IsStoring();
    const bool rangeSave = storing && (m_nSaveMode == SaveToOther || m_nSaveMode == SaveFiltered);
    // A range or filtered save writes a file of transfer lists; the
    // document's own header stays that of its own file.
    ostrelva::CHeaderFile rangeHeader;
    rangeHeader.Initialize(kType, kVersionTransfers);
    ostrelva::CHeaderFile& header = rangeSave ? rangeHeader : m_header;
    if (!header.Serialize(ar) || !header.Check(kType, kVersionRecords)) {
        // Nothing was read or written: the document is not busy.
        m_bLoadComplete = TRUE;
        return;
    }

    // From here on the document is no longer busy when this ends, however
    // it ends.
    struct SDone
    {
        BOOL& flag;
        ~SDone() { flag = TRUE; }
    } done{m_bLoadComplete};

    const long long version = ostrelva::CHeaderFile::ReadVersionNumber(header.GetVersion(), 16);
    if (version <= 1) {
        // The single-list layout of old files.
        m_transferList.SetForm(CTransferList::kFormFull);
        m_transferList.Serialize(ar);
        if (storing) {
            ar << m_strNote << m_strNoteTime;
            m_bSaveSucceeded = TRUE;
            return;
        }
        ar >> m_strNote >> m_strNoteTime;
        convertOldList();
        m_bSaveSucceeded = TRUE;
        return;
    }

    if (storing) {
        if (rangeSave) {
            auto fresh = std::make_unique<SFreshTrace>(m_pHost);
            fresh->store.SetPageForm(CTraceStore::kFormTransfers);
            fresh->engine.SetStore(&fresh->store);
            fresh->navigator.SetEngine(&fresh->engine);
            const CString working = MakeTempSampleName(file->GetFilePath());
            const BOOL built = m_nSaveMode == SaveFiltered ? SaveFilteredData(*fresh, working)
                                                           : SaveSelectedSamples(*fresh, working);
            if (!built) {
                m_bSaveSucceeded = FALSE;
                return;
            }
            storeTrace(ar, fresh->navigator, fresh->store, fresh->inventory, fresh->statistics, working);
        } else {
            m_store.SetPageForm(version == 2 ? CTraceStore::kFormTransfers : CTraceStore::kFormRecords);
            storeTrace(ar, m_navigator, m_store, m_inventory, m_statistics, nullptr);
        }
        return;
    }

    // Loading a file of version "2" or "3".
    m_strHeaderError.Empty();
    m_store.SetPageForm(version == 2 ? CTraceStore::kFormTransfers : CTraceStore::kFormRecords);
    m_navigator.Serialize(ar);
    m_bShowNonControl = m_navigator.GetShowNonControlTransfers() != 0 ? TRUE : FALSE;
    m_engine.SetZuvViewEnabled(m_bShowNonControl);
    m_store.ReadPageTable(static_cast<DWORD>(m_navigator.GetPageTableOffset()), &ar);
    ar >> m_strNote >> m_strNoteTime;
    m_inventory.Serialize(ar);
    const DWORD revision = m_inventory.GetVersion();
    if (revision > 3 && revision < 7)
        m_navigator.GetBookmarks()->Serialize(ar);
    if (revision > 4)
        m_decoderAssignments.Serialize(ar);
    if (revision > 7)
        SerializeTALink(ar);
    if (revision > 8)
        m_statistics.Serialize(ar);
    if (revision > 9) {
        m_endpointConfig.Serialize(ar);
        m_engine.SerializeZuvPages(ar);
    }
    if (revision >= 11 && !serializeHeaderPart(ar, revision)) {
        m_store.SetCaptureInfo(nullptr);
        m_bOldFile = revision < 11 ? TRUE : FALSE;
        m_bSaveSucceeded = TRUE;
        return;
    }
    if (revision > 12)
        m_capturePatterns.Serialize(ar);
    if (revision > 15) {
        serializeCaptureConditions(ar);
        m_store.SetCaptureInfo(&m_captureConditions);
    } else {
        m_store.SetCaptureInfo(nullptr);
    }
    if (revision >= 7)
        m_navigator.GetBookmarks()->Serialize(ar);
    m_bOldFile = revision < 11 ? TRUE : FALSE;
    m_bSaveSucceeded = TRUE;
}

void CTransfersDoc::storeTrace(CArchive& ar, CTraceNavigator& navigator, CTraceStore& store,
                               CTraceInventory& inventory, CTraceStatistics& statistics, const char* workingFile)
{
    navigator.SetShowNonControlTransfers(static_cast<DWORD>(m_bShowNonControl));
    navigator.Serialize(ar);
    ar.Flush();
    // The offset is a 32-bit place in the file: only -1 means none (a table
    // beyond 2 GB reads as negative and must stay where it is, or the new
    // table would go over the page data).
    const LONG stored = navigator.GetPageTableOffset();
    DWORD offset = stored == -1 || workingFile ? static_cast<DWORD>(ar.GetFile()->GetPosition())
                                               : static_cast<DWORD>(stored);
    const BOOL written = workingFile ? store.AppendDataFile(&ar, &offset, workingFile) : store.SaveAll(&ar, &offset);
    store.WritePageTable(offset, &ar);
    navigator.PatchPageTableOffset(static_cast<LONG>(offset), ar);
    if (!written) {
        m_bSaveSucceeded = FALSE;
        return;
    }
    ar << m_strNote << m_strNoteTime;
    inventory.Serialize(ar);
    m_decoderAssignments.Serialize(ar);
    SerializeTALink(ar);
    statistics.Serialize(ar);
    m_endpointConfig.Serialize(ar);
    // A range or filtered save has no pages of the non-control view.
    if (workingFile)
        ar << static_cast<DWORD>(0);
    else
        m_engine.SerializeZuvPages(ar);
    serializeHeaderPart(ar, kRevision);
    m_capturePatterns.Serialize(ar);
    serializeCaptureConditions(ar);
    navigator.GetBookmarks()->Serialize(ar);
    ar.Flush();
    m_bSaveSucceeded = TRUE;
}

void CTransfersDoc::prepareSaveHeader()
{
    DeleteInformationHeader();
    FillInformationHeader(CollectHeaderFillSources(m_pHost, GetPathName(), m_bOldFile));
    m_bHeaderPrepared = TRUE;
}

bool CTransfersDoc::arePagesInFile() const
{
    for (int p = 0; p < m_store.GetPageCount(); ++p) {
        const BYTE state = m_store.GetPage(p)->m_nState;
        if (state != CTracePage::StateWritten && state != CTracePage::StateReleased &&
            state != CTracePage::StateRecorded)
            return false;
    }
    return true;
}

bool CTransfersDoc::serializeHeaderPart(CArchive& ar, DWORD revision)
{
    if (ar.IsStoring()) {
        // A new header, filled from the running program, goes with every
        // save (a save on a worker has filled it before it began).
        if (!m_bHeaderPrepared)
            prepareSaveHeader();
        ar << static_cast<DWORD>(1);
        m_runId.Serialize(ar);
        m_pInformationHeader->Serialize(ar);
        m_bHeaderPrepared = FALSE;
        return true;
    }
    DWORD present = 1;
    if (revision > 11)
        ar >> present;
    if (revision > 13)
        m_runId.Serialize(ar);
    if (present == 0)
        return true;
    // Filled first, so that what the file lacks keeps current values; a
    // damaged header ends the reading there: the trace read so far stays.
    return ReadInformationHeader(ar, CollectHeaderFillSources(m_pHost, GetPathName(), revision < 11),
                                 &m_strHeaderError) != FALSE;
}

void CTransfersDoc::serializeCaptureConditions(CArchive& ar)
{
    SCaptureParameters& c = m_captureConditions;
    if (ar.IsStoring()) {
        ar << static_cast<DWORD>(0) << c.m_fVBusVoltage << c.m_fVBusCurrent << c.m_nVBusFlag << c.m_nSamplingClock
           << c.m_nSamplingFlag << static_cast<BYTE>(c.m_nSixth) << c.m_nDataMarkEnable << c.m_nDataMarkMode
           << c.m_strAddressPattern << c.m_strEndpointPattern;
        return;
    }
    DWORD ignored = 0;
    BYTE sixth = 0;
    ar >> ignored >> c.m_fVBusVoltage >> c.m_fVBusCurrent >> c.m_nVBusFlag >> c.m_nSamplingClock >>
        c.m_nSamplingFlag >> sixth >> c.m_nDataMarkEnable >> c.m_nDataMarkMode >> c.m_strAddressPattern >>
        c.m_strEndpointPattern;
    c.m_nSixth = sixth;
}

void CTransfersDoc::convertOldList()
{
    m_header.Initialize(kType, kVersionTransfers);
    m_store.SetPageForm(CTraceStore::kFormTransfers);
    m_navigator.SetXCursor(m_transferList.GetCursor(0));
    m_navigator.SetYCursor(m_transferList.GetCursor(1));
    m_navigator.SetTriggerCursor(m_transferList.GetCursor(2));
    m_navigator.SetAnalyzerSpeed(m_transferList.GetSpeed());
    m_transferList.SetForm(CTransferList::kFormCompact);

    auto page = std::make_unique<CTracePage>();
    page->m_nState = CTracePage::StateBuilt;
    page->m_dwDataOffset = CTraceStore::kNoData;
    auto* list = new CTransferList(speedOf(m_pHost));
    list->Copy(m_transferList);
    // The page's counts: packets and bus events apart, and every
    // transaction but a lone item's wrapper (runs of SOFs and keep-alives
    // are transactions too, as a page built from the capture counts them).
    int records = 0;
    int packets = 0;
    int events = 0;
    int transactions = 0;
    int splits = 0;
    int transfers = 0;
    for (int t = 0; t < list->GetCount(); ++t) {
        const CUSBTransfer* transfer = list->GetAt(t);
        records += transfer->GetPacketCount();
        packets += transfer->GetRealPacketCount();
        events += transfer->GetEventCount();
        transactions += transfer->GetRealTransactionCount();
        splits += transfer->GetRealSplitCount();
        transfers += transfer->GetType() != 4 ? 1 : 0;
    }
    page->m_nEndPacket = packets;
    page->m_nEndEvent = events;
    page->m_nPacketCount = packets;
    page->m_nEndTransaction = transactions;
    page->m_nEndSplit = splits;
    page->m_nEndTransfer = transfers;
    page->m_nFirstItemIndex = 0;
    page->m_nLastItemIndex = records - 1;
    page->SetTransfers(list);
    list->BuildPacketList();
    // The page has no place in the old file: it stays in memory (held by
    // a bit of its own) until the trace is saved in the layout of today.
    page->Lock(kOldListHold);
    m_navigator.SetWord(0, static_cast<DWORD>(records));
    m_store.AddPage(page.release());
    m_inventory.SetPageCount(1);
    m_statistics.Reset(1);
    m_store.ComputePageStatistics(0);
    m_store.RefreshPageSummary(0);
    m_inventory.MergePageSummary(m_store.GetPage(0)->GetSummary());
}

// --- opening -------------------------------------------------------------------------------

std::unique_ptr<CFile> CTransfersDoc::openOwnFile(const char* path, UINT flags, CFileException* error)
{
    auto file = std::make_unique<CFile>();
    if (!file->Open(path, flags, error))
        return nullptr;
    return file;
}

BOOL CTransfersDoc::OnOpenDocument(const char* path)
{
    if (!openSampleFile(path, ""))
        return FALSE;
    // The scripts changed since they were compiled are compiled again, and
    // the assignments keep only scripts that are listed and compiled,
    // before any view builds its interpreters from them.
    if (CUDDScriptList* scripts = m_pHost ? m_pHost->GetScriptRegistry() : nullptr) {
        scripts->Refresh();
        m_decoderAssignments.PurgeScriptAssignments(
            [scripts](const CString& script) { return scripts->IsUsable(script); });
    }
    // The filter menus list the devices and endpoints the trace holds. A
    // file saved without them has every page built for them, on all cores;
    // cancelled, the trace opens without (searches then walk its pages).
    m_inventory.FillFromPages(m_store, kTextUpdating);
    if (m_endpointConfig.LacksDirections()) {
        tell(kTextOldZuv, MB_OK);
        m_endpointConfig.RemoveAll();
    }
    // One page of a short trace, or a first packet recorded in a version
    // that carries the information header.
    m_bHeaderAvailable = m_store.GetPageCount() < 2 ? TRUE : FALSE;
    if (!m_bHeaderAvailable && m_engine.EnsurePageLoaded(0, CTraceNavigator::kBrowseBits, TRUE)) {
        const CUSBPacket* first = m_store.GetPacket(0, 0);
        m_bHeaderAvailable = first && first->GetVersion() > 4 ? TRUE : FALSE;
        // The first screen shows this page: it stays built for it, in the
        // engine's care like any page it built.
        m_store.GetPage(0)->Unlock(CTraceNavigator::kBrowseBits);
    }
    return TRUE;
}

BOOL CTransfersDoc::openSampleFile(const char* path, const char* messagePrefix)
{
    // Another opener (this program or another process) holding the file is
    // told apart from other failures.
    for (;;) {
        CFileException error;
        if (std::unique_ptr<CFile> test = openOwnFile(path, CFile::modeRead | CFile::shareExclusive, &error)) {
            test->Close();
            // Nobody holds the trace: a ".part" beside it is what a killed
            // save left.
            platform::RemoveStaleReplacement(path);
            break;
        }
        const char* format = messagePrefix && *messagePrefix ? messagePrefix
                             : error.m_cause == CFileException::sharingViolation ? kTextAlreadyOpened
                                                                                 : kTextOpenError;
        if (isQuiet())
            return FALSE;
        if (ask(formatFileErrorText(format, error), MB_RETRYCANCEL | MB_ICONSTOP) != IDRETRY)
            return FALSE;
    }

    // Set by a read that got past the signature header.
    m_bSaveSucceeded = FALSE;
    try {
        CFile file(path, CFile::modeRead | CFile::shareDenyWrite);
        CArchive ar(&file, CArchive::load, kOpenBuffer);
        Serialize(ar);
        ar.Close();
    } catch (const CFileException& e) {
        tell(formatFileErrorText(kTextOpenError, e));
        return FALSE;
    } catch (const CArchiveException& e) {
        tell(CString("The file is damaged and cannot be opened.\r\n") + e.GetErrorMessage());
        return FALSE;
    }
    if (!m_header.CheckAndShowMessage(kType, kVersionRecords))
        return FALSE;
    // A file too short for its signature header (already said so).
    if (!m_bSaveSucceeded)
        return FALSE;
    if (!m_strHeaderError.IsEmpty())
        tell(m_strHeaderError + "\r\nThe trace itself was read; what the file holds behind the header keeps its defaults.");

    // Writable by its owner from now on, for the saves in place; the other
    // permission bits stay as the user set them (a private trace stays private).
    if (struct stat st {}; ::stat(path, &st) == 0 && !(st.st_mode & S_IWUSR))
        ::chmod(path, (st.st_mode & 07777) | S_IWUSR);

    CFileException error;
    std::unique_ptr<CFile> file = openOwnFile(path, CFile::modeReadWrite | CFile::shareExclusive, &error);
    // A file the user may only read (an installed example) is still shown;
    // saving it in place then says why it cannot.
    if (!file && error.m_cause == CFileException::accessDenied)
        file = openOwnFile(path, CFile::modeRead | CFile::shareExclusive, &error);
    if (!file) {
        tell(formatFileErrorText(kTextOpenError, error));
        return FALSE;
    }
    m_ownFile = std::move(file);
    m_pSampleFile = m_ownFile.get();
    bind();
    if (m_inventory.GetVersion() < 9)
        m_statistics.Reset(m_store.GetPageCount());
    SetPathName(path);

    if (!IsTraceSaved()) {
        // A capture not saved yet lives under its working name.
        const CString working = CString(path) + "_";
        removeQuietly(working);
        releaseSampleFile();
        CFile::Rename(path, working);
        m_ownFile = openOwnFile(working, CFile::modeReadWrite | CFile::shareDenyNone, &error);
        m_pSampleFile = m_ownFile.get();
        bind();
        SetModifiedFlag(TRUE);
    } else {
        SetModifiedFlag(FALSE);
        // Statistics stored in an older form (or none), or covering fewer
        // pages than the trace holds, are counted again; the next save
        // writes them.
        const int pages = m_store.GetPageCount();
        const bool outdated = m_statistics.IsOutdated() != FALSE;
        if (outdated || !m_statistics.IsWhole(pages)) {
            m_statistics.DropIfInconsistent(pages);
            m_statistics.Build(nullptr, nullptr, kTextUpdatingStatistics, FALSE);
            if (outdated || m_statistics.IsTotalChanged())
                SetModifiedFlag(TRUE);
        }
    }
    return m_pSampleFile ? TRUE : FALSE;
}

BOOL CTransfersDoc::CreateWorkingFile(const char* path)
{
    CFileException error;
    const CString working = CString(path) + "_";
    std::unique_ptr<CFile> file =
        openOwnFile(working, CFile::modeCreate | CFile::modeReadWrite | CFile::shareDenyNone, &error);
    if (!file) {
        reportFileError(error, kTextOpenError);
        return FALSE;
    }
    releaseSampleFile();
    m_ownFile = std::move(file);
    m_pSampleFile = m_ownFile.get();
    bind();
    // The signature header and the navigator record go first; the pages'
    // memories are written behind them as the pages are read from the
    // board.
    {
        CArchive ar(m_pSampleFile, CArchive::store);
        m_header.Serialize(ar);
        m_navigator.Serialize(ar);
        ar.Flush();
        m_navigator.SetPageTableOffset(static_cast<LONG>(m_pSampleFile->GetPosition()));
        ar.Close();
    }
    SetPathName(path);
    SetModifiedFlag(TRUE);
    return TRUE;
}

void CTransfersDoc::releaseSampleFile()
{
    m_store.SetSampleFile(nullptr);
    m_store.SetWordsFile(nullptr);
    m_pSampleFile = nullptr;
    m_ownFile.reset();
}

// --- closing ---------------------------------------------------------------------------------

bool CTransfersDoc::OnCloseDocument()
{
    CloseSampleFile();
    return wxDocument::OnCloseDocument();
}

bool CTransfersDoc::OnOpenDocument(const wxString& path)
{
    if (!OnOpenDocument(static_cast<const char*>(path.utf8_str())))
        return false;
    // The trace window comes later; until then the program says what the
    // trace holds.
    wxLogStatus("%s", wxString::FromUTF8(DescribeContents().c_str()));
    return true;
}

bool CTransfersDoc::OnSaveDocument(const wxString& path)
{
    return OnSaveDocument(static_cast<const char*>(path.utf8_str())) != FALSE;
}

void CTransfersDoc::CloseSampleFile()
{
    if (m_pSampleFile) {
        const CString path = m_pSampleFile->GetFilePath();
        const bool own = m_ownFile != nullptr;
        releaseSampleFile();
        if (own && !path.IsEmpty()) {
            if (IsTraceSaved() && path.Right(1) == "_") {
                try {
                    CFile::Rename(path, withoutWorkingMark(path));
                } catch (const CFileException& e) {
                    tell(formatFileErrorText(kTextOpenError, e));
                }
            } else if (!IsTraceSaved()) {
                removeQuietly(path);
            }
        }
    }
    m_pSampleFile = nullptr;
    m_store.SetSampleFile(nullptr);
    m_store.SetWordsFile(nullptr);
}

bool CTransfersDoc::OnSaveModified()
{
    // A save on a worker is under way further up this thread: a close asked
    // by an event answered meanwhile is refused.
    if (IsWritingInBackground())
        return false;
    if (!m_bAskOnClose)
        return wxDocument::OnSaveModified();
    if (!CanCloseFrame())
        return false;
    // Answered: a close that goes on does not ask again.
    m_bAskOnClose = FALSE;
    return true;
}

BOOL CTransfersDoc::CanCloseFrame()
{
    if (!m_bAskOnClose)
        return TRUE;
    CString text;
    text.Format(kTextAskSave, platform::PathFileName(GetTitleText()).c_str());
    switch (ask(text, MB_YESNOCANCEL | MB_ICONQUESTION)) {
    case IDYES:
        SetModifiedFlag(FALSE);
        OnSaveDocument(GetPathName());
        return TRUE;
    case IDNO:
        SetModifiedFlag(FALSE);
        return TRUE;
    default:
        return FALSE;
    }
}

// --- saving ------------------------------------------------------------------------------------

BOOL CTransfersDoc::checkDiskSpace(const char* path)
{
    const CTracePage* last = m_store.GetPage(m_store.GetPageCount() - 1);
    if (!last)
        return TRUE;
    const LONGLONG estimate =
        static_cast<LONGLONG>(kBytesPerRecord) * (static_cast<LONGLONG>(last->m_nEndPacket) + last->m_nEndEvent);
    const std::string temp = platform::PathWithoutTrailingSeparator(GetTempDir());
    const std::string target = folderOf(path);
    const bool oneDevice = deviceOf(temp) == deviceOf(target);
    const LONGLONG need = oneDevice ? estimate : estimate / 2;
    std::vector<std::string> folders{target};
    if (!oneDevice)
        folders.push_back(temp);
    for (const std::string& folder : folders) {
        const LONGLONG free = freeBytes(folder);
        if (free < 0 || free >= need)
            continue;
        const CString text = CString(kTextLowDiskSpace) + folder.c_str() + kTextLowDiskSpaceTail;
        if (ask(text, MB_YESNO | MB_ICONEXCLAMATION) == IDNO)
            return FALSE;
    }
    return TRUE;
}

std::vector<CTransfersDoc::SPageSnapshot> CTransfersDoc::snapshotPages() const
{
    std::vector<SPageSnapshot> snapshot;
    for (int p = 0; p < m_store.GetPageCount(); ++p) {
        const CTracePage* page = m_store.GetPage(p);
        snapshot.push_back(
            {page->m_nState, page->m_dwDataOffset, page->m_dwPort1Bytes, page->m_dwPort2Bytes, page->m_dwErrorBytes});
    }
    return snapshot;
}

void CTransfersDoc::restorePages(const std::vector<SPageSnapshot>& snapshot)
{
    for (int p = 0; p < m_store.GetPageCount() && p < static_cast<int>(snapshot.size()); ++p) {
        CTracePage* page = m_store.GetPage(p);
        const SPageSnapshot& s = snapshot[static_cast<size_t>(p)];
        // A page that the failed save wrote keeps its items in memory when
        // it has them, else it is read again where it was.
        page->m_nState = s.state;
        page->m_dwDataOffset = s.dataOffset;
        page->m_dwPort1Bytes = s.port1Bytes;
        page->m_dwPort2Bytes = s.port2Bytes;
        page->m_dwErrorBytes = s.errorBytes;
    }
}

BOOL CTransfersDoc::serializeInto(CFile& file, int bufferSize)
{
    m_bSaveSucceeded = FALSE;
    CArchive ar(&file, CArchive::store | CArchive::bNoFlushOnDelete, bufferSize);
    Serialize(ar);
    ar.Flush();
    // Bytes of an earlier, longer content behind the new end go.
    file.SetLength(file.GetPosition());
    ar.Close();
    file.Flush();
    return m_bSaveSucceeded;
}

void CTransfersDoc::reportFileError(const CFileException& e, const char* format)
{
    tell(formatFileErrorText(format, e));
}

BOOL CTransfersDoc::OnSaveDocument(const char* path)
{
    // Asked again by an event answered while a save runs on a worker: that
    // save writes what the document holds.
    if (IsWritingInBackground())
        return FALSE;
    m_nLastSaveMode = SaveInPlace;
    if (m_store.GetPageCount() == 0 && m_transferList.GetCount() == 0) {
        m_nSaveMode = SaveInPlace;
        return FALSE;
    }
    if (!checkDiskSpace(path)) {
        m_nSaveMode = SaveInPlace;
        return FALSE;
    }
    const CString target(path);
    if (m_nSaveMode == SaveToOther && m_pSampleFile &&
        (target.CompareNoCase(m_pSampleFile->GetFilePath()) == 0 ||
         target.CompareNoCase(withoutWorkingMark(m_pSampleFile->GetFilePath())) == 0))
        m_nSaveMode = SaveInPlace;
    if (m_nSaveMode == SaveToOther && m_nSaveRangeKind == RangeAll)
        m_nSaveMode = SaveInPlace;
    const int mode = m_nSaveMode;
    m_nLastSaveMode = mode;
    m_bCreateCancelled = FALSE;
    m_bSaveCancelled = FALSE;
    m_bWriting = FALSE;
    BOOL result = FALSE;
    try {
        result = mode == SaveInPlace ? saveWhole(target) : saveRange(target);
    } catch (const CFileException& e) {
        // Once the new file was begun, the old one is still there as it was.
        reportFileError(e, e.m_cause == CFileException::sharingViolation ? kTextCannotOverwrite
                           : m_bWriting                                   ? kTextSaveFailed
                                                                          : kTextOpenError);
        result = FALSE;
    } catch (const CUserException&) {
        // A board that no longer answers; the user's cancel of the
        // target's creation needs no word.
        if (!m_bCreateCancelled && !m_bSaveCancelled)
            tell(CString("The trace could not be read from the board and was not saved; ") + path +
                 " is unchanged.");
        result = FALSE;
    } catch (const CException& e) {
        tell(CString("The file was not saved.\r\n") + e.GetErrorMessage());
        result = FALSE;
    }
    m_nSaveMode = SaveInPlace;
    if (mode != SaveInPlace)
        return FALSE;
    if (!result)
        SetModifiedFlag(TRUE);
    return result;
}

std::unique_ptr<CFile> CTransfersDoc::holdTarget(const CString& target, bool ask, bool& created)
{
    // The target must not be held by another opener; it is held while the
    // new content is written (created empty when it did not exist).
    const bool existed = platform::FileExists(target);
    for (;;) {
        CFileException error;
        std::unique_ptr<CFile> held = openOwnFile(
            target, CFile::modeCreate | CFile::modeNoTruncate | CFile::modeReadWrite | CFile::shareExclusive, &error);
        if (held) {
            created = !existed;
            return held;
        }
        if (!ask)
            AfxThrowFileException(error.m_cause, error.m_lOsError, target);
        if (isQuiet() ||
            ::ask(formatFileErrorText(kTextCreateRetry, error), MB_RETRYCANCEL | MB_ICONEXCLAMATION) != IDRETRY) {
            m_bCreateCancelled = TRUE;
            AfxThrowUserException();
        }
    }
}

BOOL CTransfersDoc::saveWhole(const CString& target)
{
    if (!m_pSampleFile) {
        tell(kTextNoFile);
        return FALSE;
    }
    const CString openPath = m_pSampleFile->GetFilePath();
    const bool inPlace = target.CompareNoCase(openPath) == 0 || target.CompareNoCase(withoutWorkingMark(openPath)) == 0;
    const CString finalPath = inPlace ? withoutWorkingMark(openPath) : target;
    bool created = false;
    std::unique_ptr<CFile> held = inPlace ? nullptr : holdTarget(finalPath, true, created);

    // The new content goes into a copy beside the target, which replaces
    // the target only when it was written whole. Until then the document
    // reads its trace from the old file: a save that fails at any step
    // leaves it working on that file, which is unchanged.
    const std::vector<SPageSnapshot> snapshot = snapshotPages();
    const LONG tableOffset = m_navigator.GetPageTableOffset();
    auto keepOldFile = [&] {
        m_store.SetSampleFile(m_pSampleFile);
        restorePages(snapshot);
        m_navigator.SetPageTableOffset(tableOffset);
        if (created) {
            held.reset();
            removeQuietly(finalPath);
        }
    };
    try {
        platform::CReplacementFile out(finalPath);
        m_bWriting = TRUE;
        // Write errors name the file the user knows.
        out.File().SetFilePath(finalPath);
        const int bufferSize = inPlace ? kInPlaceBuffer : kOtherBuffer;
        BOOL ok = FALSE;
        bool committed = false;
        if (arePagesInFile() && typeid(*m_pSampleFile) == typeid(CFile)) {
            // Everything the file needs is in the old file and in memory:
            // the long steps (the copy of the old file's bytes, the flush
            // and rename of the new one) run on a worker while the program
            // stays live. The worker shares nothing with this thread, which
            // meanwhile answers events that may read the trace: it reads the
            // old file through a descriptor of its own and writes the
            // ".part", which nothing else reads, while the trace keeps
            // reading its pages from the old file. The records and tables
            // written over the copy come from the document and are written
            // here, between the two worker steps.
            prepareSaveHeader();
            struct SBusy
            {
                std::atomic<bool>& flag;
                explicit SBusy(std::atomic<bool>& f) : flag(f) { flag.store(true); }
                ~SBusy() { flag.store(false); }
            } busy(m_backgroundWrite);
            try {
                const CFileBytesReader source(*m_pSampleFile);
                const ULONGLONG length = source.GetLength();
                CBackgroundWrite writing({kTextSaving, 100});
                writing.Progress().SetTotal(length);
                writing.OnWorker([&](CWriteProgress& progress) {
                    copyBytes(source, length, out.File(), progress);
                    return TRUE;
                });
                writing.Progress().CheckCancel();
                m_store.SetSampleFile(&out.File());
                ok = serializeInto(out.File(), bufferSize);
                m_store.SetSampleFile(m_pSampleFile);
                if (ok) {
                    // Flushing a large file takes a while: a cancel
                    // meanwhile still leaves the old file.
                    writing.OnWorker([&](CWriteProgress& progress) {
                        progress.CheckCancel();
                        out.Commit([&progress] { progress.CheckCancel(); });
                        return TRUE;
                    });
                    committed = true;
                }
            } catch (const CUserException&) {
                // The user's cancel from the progress window.
                m_bSaveCancelled = TRUE;
                throw;
            }
            m_bHeaderPrepared = FALSE;
        } else {
            // Pages still on the board are read with the board's own
            // progress, on this thread.
            copyInto(*m_pSampleFile, out.File());
            m_store.SetSampleFile(&out.File());
            ok = serializeInto(out.File(), bufferSize);
        }
        m_store.SetSampleFile(m_pSampleFile);
        if (!ok) {
            keepOldFile();
            tell(CString("The trace was not saved; ") + finalPath + " is unchanged.");
            return FALSE;
        }
        if (!committed)
            out.Commit();
    } catch (...) {
        m_bHeaderPrepared = FALSE;
        keepOldFile();
        throw;
    }

    // The new file is in place: it becomes the open sample file.
    CFileException error;
    std::unique_ptr<CFile> saved = openOwnFile(finalPath, CFile::modeReadWrite | CFile::shareExclusive, &error);
    if (!saved) {
        // Written, but not to be opened again: the old content is still
        // open and stays the document's.
        keepOldFile();
        reportFileError(error, kTextOpenError);
        return FALSE;
    }
    held.reset();
    const bool leaveWorking = openPath != finalPath && openPath.Right(1) == "_";
    releaseSampleFile();
    if (leaveWorking)
        removeQuietly(openPath);
    m_ownFile = std::move(saved);
    m_pSampleFile = m_ownFile.get();
    bind();
    // The pages' words are read from the new file's page table from now on.
    m_store.UseWrittenPageTable();
    SetPathName(finalPath);
    SetModifiedFlag(FALSE);
    return TRUE;
}

BOOL CTransfersDoc::saveRange(const CString& target)
{
    bool created = false;
    std::unique_ptr<CFile> held = holdTarget(target, false, created);
    auto dropCreated = [&] {
        if (created) {
            held.reset();
            removeQuietly(target);
        }
    };
    try {
        platform::CReplacementFile out(target);
        m_bWriting = TRUE;
        // The working file of the build is named after the target.
        out.File().SetFilePath(target);
        if (!serializeInto(out.File(), kOtherBuffer)) {
            dropCreated();
            return FALSE;
        }
        out.Commit();
    } catch (...) {
        dropCreated();
        throw;
    }
    return TRUE;
}
