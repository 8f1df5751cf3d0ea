// CTransfersDoc: the document of one trace sample file (extension smp).
//
// It owns everything that describes the trace: the trace store with its
// pages, the engine through which the views reach the items, the navigator,
// the trace inventory, the per-page statistics, the decoder assignments,
// the copies of the capture settings and the information header. The
// sample file the pages are read from stays open while the document lives:
// exclusively for a saved trace, shared for an unsaved capture's working
// file (the file name followed by "_", deleted when the document closes
// without saving).
//
// Saving never loses what the user has: every save writes a new file beside
// its target and puts it in place only when everything was written; a
// failed save leaves the old file as it was, says so, and keeps the
// document modified.
//
// The program's document template makes the document with its host (the
// program around it, TraceDocumentHost.h), opens a file with OnOpenDocument
// (path) and saves with SetSaveMode and OnSaveDocument (path); none of it
// needs a window.
#pragma once

#include "app/capture/CaptureParameters.h"
#include "app/capture/TraceInventory.h"
#include "app/capture/TraceStore.h"
#include "app/capture/TransferList.h"
#include "app/exerciser/EndpointConfig.h"
#include "app/hardware/CapturePatternSettings.h"
#include "app/hld/HLDAssginProtocolsData.h"
#include "app/model/HeaderFile.h"
#include "app/reports/SaveRangeChoice.h"
#include "app/tracedoc/DocumentCore.h"
#include "app/tracedoc/TraceEngine.h"
#include "app/tracedoc/TraceNavigator.h"
#include "app/tracedoc/TraceStatistics.h"
#include "platform/CString.h"

#include <atomic>
#include <ctime>
#include <functional>
#include <memory>
#include <vector>

class CArchive;
class CFile;
class CFileException;
class CSplitsFilterData;
class CUSBTransfer;
class CHdrHeaderFileInfo;
class ITraceDocumentHost;
struct SHeaderFillSources;

// A 16-byte identifier in the layout of a GUID: u32, u16, u16, 8 bytes.
struct SRunIdentifier
{
    DWORD data1 = 0;
    WORD data2 = 0;
    WORD data3 = 0;
    BYTE data4[8] = {};

    void Serialize(CArchive& ar);
    bool operator==(const SRunIdentifier& other) const;
};

class CTransfersDoc : public CDocumentCore
{
    wxDECLARE_DYNAMIC_CLASS(CTransfersDoc);

public:
    // Signature header of sample files.
    static constexpr const char* kType = "Transfers";
    // Pages of the analyzer's memory records (what a capture writes).
    static constexpr const char* kVersionRecords = "3";
    // Pages of transfer lists (range and filtered saves).
    static constexpr const char* kVersionTransfers = "2";
    // The single-list layout of old files: read only.
    static constexpr const char* kVersionOld = "1";
    // The format revision written (the inventory record's first word).
    static constexpr DWORD kRevision = 16;

    // Save modes (SetSaveMode before OnSaveDocument).
    enum SaveMode
    {
        SaveInPlace = 0,
        SaveToOther = 1,
        SaveFiltered = 2
    };
    // Range kinds of a save to another file.
    enum RangeKind
    {
        RangeAll = 0,
        RangeCursors = 1,
        RangeNumbers = 2,
        RangeSelected = 3
    };

    // Messages.
    static constexpr const char* kTextAlreadyOpened = "File already opened.\r\n%s";
    static constexpr const char* kTextOpenError = "Error in opening file.\r\n%s";
    static constexpr const char* kTextCannotOverwrite = "File already opened and can not be overwritten..\r\n%s";
    static constexpr const char* kTextCreateRetry = "%s\r\nPress Cancel to ignore this file.";
    static constexpr const char* kTextLowDiskSpace = "Low Disk Space on ";
    static constexpr const char* kTextLowDiskSpaceTail = "\r\rSample file may be corrupted. Do you want to continue?";
    static constexpr const char* kTextAskSave = "Do you want to save samples to %s?";
    static constexpr const char* kTextOldZuv =
        "Old sample file, All Old None Ctrl Transfer will be removed and may change to new ZUV Setting.";
    static constexpr const char* kTextSaveFailed = "The file was not saved; the previous file is unchanged.\r\n%s";
    static constexpr const char* kTextNoFile = "The trace has no sample file to save.";
    // The progress of what an open builds of a file saved without it.
    static constexpr const char* kTextUpdating = "Updating Sample File ...";
    // The progress of a save that runs while the program stays live.
    static constexpr const char* kTextSaving = "Saving Sample File ...";
    static constexpr const char* kTextPageDamaged =
        "%s\r\nPage %d of the trace cannot be read and is left out; the rest of the trace can still be used.";
    // Bytes of disk a saved packet-level record takes at most.
    static constexpr ULONGLONG kBytesPerRecord = 184;

    // A document of a tool or a test: no host.
    CTransfersDoc();
    // A document of the program: its parts read the host's settings (not
    // owned; it outlives the document).
    explicit CTransfersDoc(ITraceDocumentHost* host);
    ~CTransfersDoc() override;
    CTransfersDoc(const CTransfersDoc&) = delete;
    CTransfersDoc& operator=(const CTransfersDoc&) = delete;

    // --- the parts of the trace ---------------------------------------------------

    CTraceStore& GetStore() { return m_store; }
    CTraceEngine& GetEngine() { return m_engine; }
    CTraceNavigator& GetNavigator() { return m_navigator; }
    CTraceInventory& GetInventory() { return m_inventory; }
    CTraceStatistics& GetStatistics() { return m_statistics; }
    ITraceDocumentHost* GetHost() const { return m_pHost; }
    CHLDAssginProtocolsData& GetDecoderAssignments() { return m_decoderAssignments; }
    // Which interpreter decodes the item at a position: set by the view
    // that holds the trace's interpreters, while it lives; the text export
    // decodes the transfers it writes with it.
    using InterpreterLookup = std::function<CHLDInterpreter*(const CTracePosition&)>;
    void SetInterpreterLookup(InterpreterLookup lookup) { m_interpreterOf = std::move(lookup); }
    // The transfer at (page, index) decoded with its interpreter unless it
    // is already.
    void DecodeTransfer(CUSBTransfer& transfer, int page, int index);
    CCapturePatternSettings& GetCapturePatternSettings() { return m_capturePatterns; }
    CEndpointConfig& GetEndpointConfig() { return m_endpointConfig; }
    ostrelva::CHeaderFile& GetHeader() { return m_header; }
    // The transfers of an old single-list file.
    CTransferList& GetTransferList() { return m_transferList; }
    // The capture conditions (VBus values, sampling clock, data marking)
    // that the trace's builders read.
    SCaptureParameters& GetCaptureConditions() { return m_captureConditions; }

    // The open sample file the pages are read from; nullptr for none. A
    // file handed in here is not owned (tests and the run engine's own
    // files); the files the document opens itself are.
    void SetSampleFile(CFile* file);
    CFile* GetSampleFile() const { return m_pSampleFile; }

    // --- the sample file ------------------------------------------------------------

    // Reads or writes the whole file from its start (Store: the save mode
    // decides what). Sets the save-succeeded flag; the load-complete flag is
    // cleared while it runs.
    void Serialize(CArchive& ar);
    BOOL GetSaveSucceeded() const { return m_bSaveSucceeded; }
    // Writes a fresh capture's trace, whose pages are still on the board,
    // into an archive over a new file: the header, the navigator, the page
    // table, the trace's parts, the run identifier, the capture patterns,
    // the capture conditions and the bookmarks (TransfersDocFresh.cpp).
    // With pageData, the pages' records are read from the board and
    // written before the table, so that the file stands on its own; FALSE
    // when that fails.
    BOOL WriteFreshCapture(CArchive& ar, BOOL pageData = FALSE);
    // While a text is given, the messages the document would show (not its
    // questions) are added to it instead, so that the caller can say them
    // in one box with its own; nullptr shows them again.
    void CollectMessages(CString* into) { m_pCollected = into; }
    // The mode the last OnSaveDocument ran in, once it had decided (a
    // save to another file of the whole trace, or onto its own file, runs
    // as a save in place).
    int GetLastSaveMode() const { return m_nLastSaveMode; }
    // FALSE while the trace reads or writes its file (on this thread or,
    // for a save, on a worker): its views must then not read the trace.
    BOOL IsLoadComplete() const { return !m_backgroundWrite.load() && m_bLoadComplete; }
    // TRUE while a save writes the file on a worker.
    BOOL IsWritingInBackground() const { return m_backgroundWrite.load(); }
    // Set when the file's format revision is below 11.
    BOOL IsOldFile() const { return m_bOldFile; }

    // Opens a sample file: refused while another opener holds it, or when
    // its header is not a trace's; an unsaved capture's file is renamed to
    // its working name. TRUE when the trace is open.
    BOOL OnOpenDocument(const char* path);
    // Saves by the save mode. FALSE after a range or filtered save even when
    // it succeeded, so that the caller keeps the document's name.
    BOOL OnSaveDocument(const char* path);
    // A fresh capture's document: its sample file becomes the working file
    // path + "_" (created, shared with everyone), path the document's name,
    // and the document is modified. FALSE when the file cannot be made.
    BOOL CreateWorkingFile(const char* path);
    // Releases the sample file, then closes as every document does.
    bool OnCloseDocument() override;
    // The framework's hooks: opening and saving by path.
    bool OnOpenDocument(const wxString& path) override;
    bool OnSaveDocument(const wxString& path) override;
    // Releases the open sample file: an unsaved trace's file is deleted, a
    // saved trace's working name loses its "_".
    void CloseSampleFile();
    // When the document asks before closing: Yes saves, No discards, Cancel
    // keeps it open (FALSE).
    BOOL CanCloseFrame();
    // Closing a trace marked to ask (SetAskSaveOnClose) asks its question;
    // any other as the framework does.
    bool OnSaveModified() override;

    void SetSaveMode(int mode) { m_nSaveMode = mode; }
    int GetSaveMode() const { return m_nSaveMode; }
    void SetSaveRangeKind(int kind) { m_nSaveRangeKind = kind; }
    int GetSaveRangeKind() const { return m_nSaveRangeKind; }
    // TRUE when no page of the trace lives only on the board.
    BOOL IsTraceSaved() const { return m_store.AreAllPagesSaved(); }

    // The working file of a range, filtered or text save: "~$" and the
    // file name in the user's temporary folder; while that exists the base
    // name without its last four characters, a counter and ".smp".
    CString MakeTempSampleName(const char* path) const;
    // The file name after the last separator without its last four
    // characters.
    static CString GetFileTitleWithoutExtension(const char* path);
    // The user's temporary folder, with a trailing separator (created): the
    // host's once the program has placed its folders, else the Temp folder
    // of the user's data folder.
    CString GetTempDir() const;

    // --- document values --------------------------------------------------------------

    void SetAskSaveOnClose() { m_bAskOnClose = TRUE; }
    int IsHeaderAvailable() const { return m_bHeaderAvailable; }
    int GetShowTALinkMessage() const { return m_bShowLinkMessage; }
    void SetShowTALinkMessage(int show) { m_bShowLinkMessage = show; }
    void SetTALink(const SRunIdentifier& id)
    {
        m_taLink = id;
        m_bHasTALink = TRUE;
    }
    void GetTALinkId(SRunIdentifier& id) const { id = m_taLink; }
    int HasTALink() const { return m_bHasTALink; }
    void SetRunId(const SRunIdentifier& id) { m_runId = id; }
    const SRunIdentifier& GetRunId() const { return m_runId; }
    void SerializeRunId(CArchive& ar) { m_runId.Serialize(ar); }
    void SerializeTALink(CArchive& ar);
    // Stores the flag, switches the engine's non-control view with it and
    // marks the document modified.
    void SetShowNonControlTransfers(int show);
    void SetShowNonControlTransfersLocal(int show) { m_bShowNonControl = show; }
    int GetShowNonControlTransfers() const { return m_bShowNonControl; }
    // The item at the trigger cursor at packet level: 0x100 plus the PID of
    // a packet, the event code of a bus event, 0 when there is none.
    WORD GetTriggerItemCode();
    // A summary of what the trace holds, for the program's status line and
    // log: pages, packets, transactions, transfers.
    CString DescribeContents();

    // The trace's note and the time it was last changed.
    CString m_strNote;
    CString m_strNoteTime;
    // Set by the rows when a command or an edit changed the rows.
    int m_bRowChange = 0;
    // Set when the user changed the endpoint configuration.
    int m_bEndpointConfigChanged = 0;

    // --- range and filtered saves (TransfersDocRange.cpp) -------------------------------

    // The pages of a range or filtered save, made fresh for one save with
    // the document's host.
    struct SFreshTrace
    {
        explicit SFreshTrace(ITraceDocumentHost* host);
        // The analyzer speed the pages' lists record.
        BYTE speed = 1;
        CTraceNavigator navigator;
        CTraceEngine engine;
        CTraceStore store;
        CTraceInventory inventory;
        CTraceStatistics statistics;
    };
    // The "From" and "To" choices of a range save: cursors or item numbers
    // at a level (the kind is the save range kind).
    using SRangeChoice = SSaveRangeChoice;
    SRangeChoice& GetRangeChoice() { return m_rangeChoice; }
    // The rows the view has selected (page and row index at the shown top
    // level), for "Selected Samples".
    std::vector<std::pair<int, int>>& GetSelection() { return m_selection; }
    // Where the selection is read from when a save or an export starts (the
    // view showing the trace); without one the kept list stands.
    using SelectionSource = std::function<std::vector<std::pair<int, int>>()>;
    void SetSelectionSource(SelectionSource source) { m_selectionSource = std::move(source); }
    // Options of the filtered save: they become the save filter.
    struct SFilterOptions
    {
        BOOL hideKeepAlives = FALSE;
        BOOL hideSofs = FALSE;
        BOOL hideNaked = FALSE;
        std::vector<BYTE> devices;
    };
    // The filtered save to path (".smp" appended unless the path has it).
    BOOL SaveFilteredDataAs(const char* path, const SFilterOptions& options);
    // The Save Filtered Data As command: the dialog, its options starting
    // from the view's filter, then the filtered save. FALSE when cancelled
    // or when the save failed.
    BOOL OnSaveFilteredDataAs(const CSplitsFilterData* viewFilter);

    // Builds a range (kinds 1 to 3) into the fresh trace, its pages' lists
    // written into the working file. FALSE with a message for hidden
    // cursors or invalid numbers, or when the working file cannot be made.
    BOOL SaveSelectedSamples(SFreshTrace& fresh, const char* workingFile);
    // Builds what the save filter lets through. FALSE when nothing is left.
    BOOL SaveFilteredData(SFreshTrace& fresh, const char* workingFile);
    // Reduces a transfer of a filtered device to the split and transaction
    // of the trigger (a transfer-level position; sourceIndex is the
    // transfer's index in its page).
    static void FilterTriggerTransfer(CUSBTransfer& transfer, const CTracePosition& trigger, int sourceIndex);

    // --- the save-as dialog step (TransfersDocText.cpp) ---------------------------------

    // Runs the save-as dialog for a sample file (mode 0) or a text file
    // (mode 1), offering what the trace has: its item counts, its cursors,
    // and "Selected Samples" when rows are selected (for a sample file only
    // outside the non-control view). Stores the range kind and choice;
    // returns the chosen path (its case kept), "" when cancelled.
    CString GetSaveFileName(int mode);
    // Save As: the dialog, then a whole-trace or range save to the path.
    bool SaveAs() override;
    // The Save As Text command: the dialog in text mode, then the export.
    BOOL ExportText();

    // --- text export (TransfersDocText.cpp) ---------------------------------------------

    static constexpr const char* kTextProgress = "Saving as Text is in Progress...";
    // The Save As Text command once the file is chosen: the whole trace,
    // the range or the selected rows by the save range kind. FALSE, with a
    // message, for hidden cursors, invalid numbers, an empty selection or a
    // file that cannot be written; a cancelled export keeps what it wrote.
    BOOL ExportTextTo(const char* path);
    // Writes the blocks between two transfer-level positions (null: the
    // whole trace, walking the non-control view's pages while that view is
    // active) into path, created new with the file header or appended to.
    // File errors propagate as CFileException.
    BOOL WriteTextRange(const char* path, BOOL showProgress, BOOL append, const CTracePosition* start,
                        const CTracePosition* end);
    // The time the file header names; the clock by default.
    void SetTextClock(std::function<std::time_t()> clock) { m_textClock = std::move(clock); }

    // The information header: null until filled or read.
    CHdrHeaderFileInfo* GetInformationHeader() const { return m_pInformationHeader.get(); }
    // Creates the header when there is none and fills it from the sources
    // (InformationHeaderFill.h); returns it.
    CHdrHeaderFileInfo& FillInformationHeader(const SHeaderFillSources& sources);
    void DeleteInformationHeader();
    // Fills the header, then reads the stored one over it. A damaged stored
    // header is refused with the reason in error and FALSE; the document
    // keeps the filled header and everything read before it.
    BOOL ReadInformationHeader(CArchive& ar, const SHeaderFillSources& sources, CString* error);
    // Why the last file read stopped at a damaged information header;
    // empty when it did not.
    const CString& GetHeaderError() const { return m_strHeaderError; }

private:
    struct SPageSnapshot;
    // Whether message boxes are left out (the host is quiet); tell shows
    // one unless they are (an exclamation with OK unless the type says
    // otherwise).
    bool isQuiet() const;
    void tell(const CString& text) const;
    void tell(const CString& text, UINT type) const;
    CString* m_pCollected = nullptr;
    int m_nLastSaveMode = 0;
    // The open steps after the first test open.
    BOOL openSampleFile(const char* path, const char* messagePrefix);
    // Opens path as the document's own sample file; nullptr with error set
    // when it cannot.
    std::unique_ptr<CFile> openOwnFile(const char* path, UINT flags, CFileException* error);
    void releaseSampleFile();
    // Wires navigator, engine, store and file to each other and to the
    // document.
    void bind();
    // Disk-space question before a save; FALSE when the user said No.
    BOOL checkDiskSpace(const char* path);
    // Opens target exclusively for a save to it (created empty when
    // missing: created says so). With ask, a refusal asks Retry or Cancel
    // (Cancel raises CUserException); else it raises CFileException.
    std::unique_ptr<CFile> holdTarget(const CString& target, bool ask, bool& created);
    // A whole-trace save of the open file into target (in place when the
    // names are the same). TRUE when written and put in place.
    BOOL saveWhole(const CString& target);
    // A range or filtered save into target.
    BOOL saveRange(const CString& target);
    // Writes Serialize into file (a fresh file or a copy of the open one).
    BOOL serializeInto(CFile& file, int bufferSize);
    // The message of a failed save (shows it unless quiet).
    void reportFileError(const CFileException& e, const char* format);
    // The two ends of a cursor or number range at transfer level, in order.
    // FALSE, with the message shown, for hidden cursors or invalid numbers.
    BOOL resolveRange(CTracePosition& from, CTracePosition& to);
    // Writes the selected rows, each transfer once with the rows' items.
    BOOL writeSelectedText(const char* path);
    // Record 14: the information-header part of a file of revision R.
    // false when a damaged stored header ended the reading.
    bool serializeHeaderPart(CArchive& ar, DWORD revision);
    // Fills the information header that the next save writes, from the
    // host (on the user interface's thread).
    void prepareSaveHeader();
    // Whether every page's records are in the open file (none on the
    // board or only in memory): a save then needs nothing but the file.
    bool arePagesInFile() const;
    void serializeCaptureConditions(CArchive& ar);
    // Reading a version "1" file: the list becomes one page.
    void convertOldList();
    // Writing: the navigator record, page data, page table and the records
    // after them, of the document's own parts or of a fresh trace.
    void storeTrace(CArchive& ar, CTraceNavigator& navigator, CTraceStore& store, CTraceInventory& inventory,
                    CTraceStatistics& statistics, const char* workingFile);
    // Removes the transactions the filtered save's options hide (not the
    // trigger's) and the splits left empty or led by a hidden lone item.
    void filterTransactions(CUSBTransfer& transfer, const CTracePosition* trigger) const;
    std::vector<SPageSnapshot> snapshotPages() const;
    void restorePages(const std::vector<SPageSnapshot>& snapshot);

    ostrelva::CHeaderFile m_header;
    CTraceEngine m_engine;
    CTraceStore m_store;
    CTraceNavigator m_navigator;
    CTraceInventory m_inventory;
    CTraceStatistics m_statistics;
    CHLDAssginProtocolsData m_decoderAssignments;
    InterpreterLookup m_interpreterOf;
    CCapturePatternSettings m_capturePatterns;
    CEndpointConfig m_endpointConfig;
    BOOL m_bLoadComplete = TRUE;
    SCaptureParameters m_captureConditions;
    // The open sample file, and the same when the document opened it.
    CFile* m_pSampleFile = nullptr;
    std::unique_ptr<CFile> m_ownFile;
    BOOL m_bSaveSucceeded = FALSE;
    BOOL m_bCreateCancelled = FALSE;
    // Set when the user cancelled a save in its progress window.
    BOOL m_bSaveCancelled = FALSE;
    // Set while the information header the next save writes was filled
    // ahead of it (a save on a worker reads nothing of the host).
    BOOL m_bHeaderPrepared = FALSE;
    // Set while a save writes on a worker.
    std::atomic<bool> m_backgroundWrite{false};
    // Set once a save began writing its new file.
    BOOL m_bWriting = FALSE;
    int m_nSaveMode = SaveInPlace;
    std::unique_ptr<CSplitsFilterData> m_pSaveFilter;
    SFilterOptions m_filterOptions;
    BOOL m_bAskOnClose = FALSE;
    BOOL m_bHeaderAvailable = FALSE;
    BOOL m_bShowLinkMessage = TRUE;
    SRunIdentifier m_taLink;
    BOOL m_bHasTALink = FALSE;
    SRunIdentifier m_runId;
    BOOL m_bOldFile = FALSE;
    BOOL m_bShowNonControl = FALSE;
    int m_nSaveRangeKind = RangeAll;
    SRangeChoice m_rangeChoice;
    std::vector<std::pair<int, int>> m_selection;
    SelectionSource m_selectionSource;
    CTransferList m_transferList;
    ITraceDocumentHost* m_pHost = nullptr;
    std::unique_ptr<CHdrHeaderFileInfo> m_pInformationHeader;
    CString m_strHeaderError;
    std::function<std::time_t()> m_textClock;
};
