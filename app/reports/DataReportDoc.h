// CDataReportDoc: the viewer data report, the data payloads of a trace
// listed per device address and endpoint, with one block at the end for
// data packets that belong to no transaction.
//
// The report file (the working file "~rpt<n>.txt" while a report is built,
// a ".vdr" file once saved) is a run of blocks, numbers little-endian:
//
//   block:  address field  3 bytes  decimal text, zero bytes after it
//                                   (" -1" for the lone packets' block)
//           endpoint field 2 bytes  the same ("-1" for the lone packets)
//           byte total    10 bytes  decimal, '0'-padded on the left
//           entry count    4 bytes
//           entries
//   entry:  page 4, packet index on its page 4, length n 4 (n >= 1),
//           n payload bytes
//
// While a block is open its 14 count bytes are written as blanks and
// rewritten with the total and the count after every entry.
//
// The views read the report as numbered lines: per block an address line
// (the 5 field bytes), a label line ("         Data   ", length 14) and
// data lines of bytes-per-row payload bytes, the entries of the block taken
// as one run (an entry may begin or end anywhere in a line). Lines are read
// from the file on demand; the document keeps a table of the blocks and a
// mark every few entries, so that any line is found without walking the
// file from its start, and the exact number of lines for every row width.
//
// A .vdr file may come from anyone: it is walked whole before anything of
// it is shown, and refused ("Cannot open Report file") when a field is not
// what the writer writes, a count runs past the file, or its lines would not
// fit the views' numbering. Nothing is allocated by a count the file claims.
#pragma once

#include "app/model/TracePosition.h"
#include "app/projects/DocumentCore.h"
#include "app/reports/DataReportSpool.h"
#include "platform/CString.h"
#include "platform/Types.h"

#include <array>
#include <vector>

class CDisplaySettings;
class CUSBTransaction;
class ILevelNavigator;

// The kinds of report lines.
enum ReportLineKind
{
    ReportLineAddress = 0,
    ReportLineLabel = 1,
    ReportLineData = 2
};

// One entry that starts on a data line.
struct SReportLineEntry
{
    int offset = 0;       // of its first byte within the line
    int entryNumber = 0;  // within its block, 0 for the first
    CTracePosition position;  // its page and the packet index on the page (packet slot)
};

// The entries that start on a line; emptied before every line is read.
class CReportLineEntryArray
{
public:
    void Add(const SReportLineEntry& entry) { m_entries.push_back(entry); }
    int GetSize() const { return static_cast<int>(m_entries.size()); }
    const SReportLineEntry& GetAt(int i) const { return m_entries[static_cast<size_t>(i)]; }
    void RemoveAll() { m_entries.clear(); }
    const std::vector<SReportLineEntry>& Entries() const { return m_entries; }

private:
    std::vector<SReportLineEntry> m_entries;
};

// What a report knows of the trace it was built from: the navigator that
// turns a position of the trace into the page-level packet index that the
// report stores. The trace's window implements it and is cleared from the
// report when it closes.
class IDataReportSource
{
public:
    virtual ILevelNavigator* GetLevelNavigator() = 0;

protected:
    ~IDataReportSource() = default;
};

namespace datareport {

inline constexpr const char* kCannotOpenText = "Cannot open Report file";
inline constexpr const char* kBuildingSaveText = "This function has not effect during the creation of report.";
inline constexpr const char* kCannotSaveText = "Cannot save Report file";
inline constexpr const char* kTitle = "Data Report";
inline constexpr const char* kLabelText = "         Data   ";
inline constexpr int kLabelLength = 14;
inline constexpr int kBlockHeaderSize = 19;
inline constexpr int kEntryHeaderSize = 12;
// The longest data line; a line buffer holds this many bytes.
inline constexpr int kMaxBytesPerRow = 40;
inline constexpr int kLineBufferSize = kMaxBytesPerRow;
inline constexpr int kDefaultBytesPerRow = 20;
// A seek this many lines ahead leaves the reader's state at its line to
// come back to.
inline constexpr int kCheckpointDistance = 50;
// The field bytes of a block: address and endpoint as decimal text, the
// lone packets' block (address or endpoint -1) " -1" and "-1".
std::array<char, 5> BlockFields(int address, int endpoint);
// The working file's name for a file number: "~rpt<n>.txt".
CString WorkingFileName(int number);

} // namespace datareport

class CDataReportDoc : public CDocumentCore
{
    wxDECLARE_DYNAMIC_CLASS(CDataReportDoc);

public:
    enum ReportMode
    {
        ModeSelection = 0,        // the rows selected in the trace's window
        ModeAll = 1,              // every device address and endpoint
        ModeSelectedDevices = 2   // the device addresses chosen
    };
    static constexpr int kDeviceCount = 128;

    CDataReportDoc() = default;
    // Closes the report file; a working file made by this document is
    // removed.
    ~CDataReportDoc() override;

    // --- what the creator of a new report sets ----------------------------------------
    // The viewer's display settings (the data field's format of an opened
    // report; read by the builder); not owned.
    void SetDisplaySettings(CDisplaySettings* settings) { m_pSettings = settings; }
    CDisplaySettings* GetDisplaySettings() const { return m_pSettings; }
    // The folder the working file is made in (ending with a separator).
    void SetTempDir(const CString& folder) { m_strTempDir = folder; }
    const CString& GetTempDir() const { return m_strTempDir; }
    void SetFileNumber(int number) { m_nFileNumber = number; }
    int GetFileNumber() const { return m_nFileNumber; }
    void SetReportMode(int mode) { m_nReportMode = mode; }
    int GetReportMode() const { return m_nReportMode; }
    void SetDeviceSelected(int address, bool on);
    bool IsDeviceSelected(int address) const;
    // The trace the report is built from; none for an opened file.
    void SetSource(IDataReportSource* source) { m_pSource = source; }
    IDataReportSource* GetSource() const { return m_pSource; }
    // The lowest file number whose working file does not exist in folder.
    static int FreeFileNumber(const CString& folder);

    // --- building --------------------------------------------------------------------
    // Creates the working file in the temporary folder, new and readable by
    // its owner only, and titles the document "Data Report". FALSE, after
    // "Cannot open Report file", when it cannot be made.
    BOOL OpenReportFile();
    // Appends the payload of the transaction's first data packet as one
    // entry (nothing for none or an empty one); newBlock starts a block
    // with the transaction's address and endpoint first (the lone packets'
    // block for a transaction of type 20). position names the transaction
    // (mask 15); the entry keeps the data packet's page and packet index on
    // the page, through the source's navigator. Does nothing once stop is
    // requested; a write that fails stops the report.
    void AddTransaction(CUSBTransaction* transaction, CTracePosition position, BOOL newBlock);
    // What AddTransaction appends for a transaction: the address and
    // endpoint of its block (-1 and -1 for a lone packet) and its entry.
    // FALSE when it carries no payload. The entry's data points into the
    // transaction.
    BOOL DescribeTransaction(CUSBTransaction* transaction, CTracePosition position, int& address, int& endpoint,
                             CDataReportSpool::SEntry& entry) const;
    // Appends one entry as AddTransaction does, also after Stop Report (a
    // builder writing what it gathered before the stop); nothing once a
    // write failed or the report reached its size limit.
    void AddEntry(int address, int endpoint, const CDataReportSpool::SEntry& entry, BOOL newBlock);
    // Writes what AddTransaction keeps in memory into the file.
    void FlushReport();

    // --- reading ---------------------------------------------------------------------
    // Fills buffer (kLineBufferSize bytes; the label line with its zero)
    // with line `line`, kind with its ReportLineKind, length with its byte
    // count, blockOffset (data lines) with the offset of its first byte in
    // the block's payload, entries with the entries starting on it and
    // entryNumber with the entry current at its start (0 on the address and
    // label lines). nullptr, length 0,
    // when there is no such line. Any of the out pointers may be nullptr.
    char* GetLine(int line, char* buffer, int* kind, int* length, int* blockOffset, CReportLineEntryArray* entries,
                  int* entryNumber);
    // Positions the reader on a line without reading it.
    void SeekToLine(int line);
    // The first line of the first block whose label line is at line or
    // later; line - 2 when there is none.
    int FindNextBlock(int line) const;
    // The first line of the last block whose address line lies before
    // line - 2; 0 when there is none.
    int FindPreviousBlock(int line) const;

    int GetLineCount() const { return m_nLineCount; }
    int GetBlockCount() const { return static_cast<int>(m_blocks.size()); }
    // The line count at a row width of 20 bytes.
    int GetLineCountAt20() const;
    // Row width of the data lines (1 to kMaxBytesPerRow); the lines are
    // counted again block by block.
    void SetBytesPerRow(int bytes);
    int GetBytesPerRow() const { return m_nBytesPerRow; }
    // 2 hexadecimal, 4 binary, 7 ASCII (the views draw 0 and 3 as 2, 5 as 4).
    void SetDataFormat(int format) { m_nDataFormat = format; }
    int GetDataFormat() const { return m_nDataFormat; }
    // The line the checkpoint stands at; -1 for none.
    int GetCheckpointLine() const { return m_checkpoint.line; }

    // --- state -----------------------------------------------------------------------
    void RequestStop() { m_bStopRequested = TRUE; }
    BOOL IsStopRequested() const { return m_bStopRequested; }
    void SetBuilding(BOOL on) { m_bBuilding = on; }
    BOOL IsBuilding() const { return m_bBuilding; }
    void SetComplete(BOOL on);
    BOOL IsComplete() const { return m_bComplete; }
    void SetSaved(BOOL on) { m_bSaved = on; }
    BOOL IsSaved() const { return m_bSaved; }
    const CString& GetReportFilePath() const { return m_strReportPath; }
    ULONGLONG GetWritePosition() const { return m_nWritePos; }

    // --- files -----------------------------------------------------------------------
    // Reads a .vdr file: the whole file is checked and its blocks counted;
    // FALSE, after "Cannot open Report file", when it cannot be read or is
    // refused (the document then holds no lines). The report is complete
    // and saved; its data format is the viewer's for the data field.
    BOOL OpenReport(const char* path);
    // Saves a complete report under path ("This function has not effect
    // during the creation of report." and FALSE while it is built): under
    // its own file nothing is written; another path gets a copy of the
    // report file, written beside it and put in its place keeping its mode.
    BOOL SaveReport(const char* path);

    bool OnNewDocument() override;
    bool OnOpenDocument(const wxString& path) override;
    bool OnSaveDocument(const wxString& path) override;
    // A finished report its window marked modified on closing is offered
    // for saving ("Save changes to %s?": Yes asks for a file, No drops it).
    bool OnSaveModified() override;

private:
    struct SBlock
    {
        ULONGLONG filePos = 0;  // of its address field
        ULONGLONG total = 0;    // payload bytes
        DWORD count = 0;        // entries
        int firstLine = 0;
    };
    // An entry the reader can start from: every kMarkStride-th entry of a
    // block (the first included).
    struct SEntryMark
    {
        int block = 0;
        int entryNumber = 0;
        ULONGLONG payloadOffset = 0;  // of its first byte in the block's payload
        ULONGLONG headerPos = 0;      // file position of its header
    };
    static constexpr int kMarkStride = 32;
    // The reader: the line it stands at and, on a data line, where the
    // block's payload is consumed up to.
    struct SReader
    {
        int line = -1;
        int block = 0;
        int kind = ReportLineAddress;
        ULONGLONG pos = 0;           // next file byte (payload or next entry header)
        ULONGLONG consumed = 0;      // payload bytes of the block before the line
        DWORD entryLength = 0;
        DWORD entryConsumed = 0;     // == entryLength: its header of the next is still to read
        int entryNumber = 0;
        DWORD page = 0;
        DWORD packet = 0;
    };

    void closeFile();
    void resetReport();
    void recountLines();
    int linesOf(const SBlock& block) const;
    int blockOfLine(int line) const;
    // The reader state at the start of line (a line of the report).
    SReader stateAt(int line) const;
    // Moves a reader at a data line of its block forward to payload offset
    // target of the same block.
    bool skipTo(SReader& reader, ULONGLONG target) const;
    bool readHeader(SReader& reader) const;
    bool readAt(ULONGLONG pos, void* out, size_t n) const;
    bool writeAt(ULONGLONG pos, const void* bytes, size_t n);
    void noteEntry(ULONGLONG headerPos, DWORD length);
    // Ends the report after a failed write or at its size limit.
    void halt();
    BOOL refuse();

    CDisplaySettings* m_pSettings = nullptr;
    IDataReportSource* m_pSource = nullptr;
    CString m_strTempDir;
    CString m_strReportPath;
    int m_nFileNumber = 0;
    int m_nReportMode = ModeAll;
    std::array<bool, kDeviceCount> m_devices{};
    int m_nBytesPerRow = datareport::kDefaultBytesPerRow;
    int m_nDataFormat = 2;

    int m_fd = -1;
    bool m_bWorkingFile = false;  // made by this document: removed with it
    ULONGLONG m_nWritePos = 0;
    ULONGLONG m_nPayloadTotal = 0;
    // Bytes appended but not yet written, from m_nPendingPos on.
    std::vector<BYTE> m_pending;
    ULONGLONG m_nPendingPos = 0;
    // Read cache: a window of the file.
    mutable std::vector<BYTE> m_cache;
    mutable ULONGLONG m_nCachePos = 0;

    std::vector<SBlock> m_blocks;
    std::vector<SEntryMark> m_marks;
    int m_nLineCount = 0;
    mutable SReader m_reader;
    SReader m_checkpoint;

    BOOL m_bStopRequested = FALSE;
    // A write failed or the size limit was reached: nothing more is written.
    BOOL m_bHalted = FALSE;
    // The entry being appended, kept to spare an allocation per entry.
    std::vector<BYTE> m_entry;
    BOOL m_bBuilding = FALSE;
    BOOL m_bComplete = FALSE;
    BOOL m_bSaved = FALSE;
};
