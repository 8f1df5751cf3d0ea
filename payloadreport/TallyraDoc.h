// CTallyraDoc: the payload report document. It owns the report engine and
// the report file, holds the descriptions of the parameters and
// sub-parameters (captions, named values), the pages of the statistical
// summary, the folders the host hands in, and the names of the host's data
// blocks.
//
// A report is built into a file once (SetTallyraFilePathName,
// AddDataPayLoad for each payload, Finish). The file is written beside its
// path and renamed over it by Finish, so an older report of that name stays
// whole until the new one is complete.
//
// A report is never viewed in place: opening copies it into the temporary
// folder (SetTempDir; "~$trace.rpt", then "~$trace1.smp", ... for trace.rpt),
// created for the owner alone, and the document works on that copy; saving
// copies it over the chosen path and goes on working on the copy. The copy
// is removed when the document goes.
//
// The document asks its host for data blocks through ITallyraHost, on the
// calling thread; the deriving document of the program implements it and
// hands itself in (SetHost).
#pragma once

#include "payloadreport/DataReportEngine.h"

#include "platform/Collections.h"
#include "platform/CString.h"
#include "platform/Types.h"

#include <wx/docview.h>

#include <memory>
#include <vector>

class CException;
class CFile;

namespace platform {
class CReplacementFile;
}

// What a statistics column or a count base refers to.
enum PARAMTYPE : int
{
    ptParam = 0,        // a parameter index
    ptSubParam = 1,     // a sub-parameter index
    ptPayloadSize = 2,  // the payload size (index -1)
    ptCount = 3         // a count (index -1)
};

// The requests the document makes of its host.
enum eTallyraDllRequest : int
{
    reqDataBlockData = 0,   // the text of one data block
    reqDataBlockNames = 1   // the names of all data blocks
};

// The host's data blocks, as the document asks for them.
class ITallyraHost
{
public:
    virtual ~ITallyraHost() = default;
    // The bit text of the data block at index (one '0', '1' or 'X' per
    // bit); false when the host has no such block.
    virtual bool GetDataBlockText(int index, CString& text) = 0;
    // The names of the host's data blocks, in its order.
    virtual void GetDataBlockNames(CStringArray& names) = 0;
};

// One column of a page of the statistical summary.
struct STallyraColumnInfo
{
    int column = 0;
    int index = 0;
    PARAMTYPE kind = ptParam;
};

// One page of the statistical summary.
class CTallyraPageInfo : public CObject
{
public:
    DWORD m_dwIcon = 0;         // resource id of the tab's icon
    CString m_strName;
    int m_nCountBaseIndex = -1; // parameter or sub-parameter whose distinct values are counted
    PARAMTYPE m_countBaseKind = ptCount;
    std::vector<STallyraColumnInfo> m_columns;  // in the order they were set
};

class CTallyraDoc : public wxDocument
{
    wxDECLARE_DYNAMIC_CLASS(CTallyraDoc);

public:
    // The report's document icon (the resource id of the report template).
    static const int nTallyraFrameID;
    // The toolbar resource with the view's commands.
    static const int nTallyraToolBarID;

    // The progress text of copying a large report into the temporary folder.
    static constexpr const char* kCopyProgressText = "Loading Data Report information...";
    // Reports up to this size are copied in one piece.
    static constexpr ULONGLONG kCopyInOnePiece = 1000000;

    explicit CTallyraDoc(ITallyraHost* host = nullptr);
    ~CTallyraDoc() override;

    void SetHost(ITallyraHost* host) { m_pHost = host; }

    // The "Save As Text" menu command (1003) the document answers.
    static constexpr int kSaveAsTextCommand = 1003;
    // Has the document's first view save the report as text.
    void SaveAsText();

    // --- building a report -------------------------------------------------------
    // Starts a new report at path: its content goes into a file beside it
    // until Finish. Throws CFileException when that file cannot be made.
    void SetTallyraFilePathName(const char* path);
    // Throws CReportSizeException past 4 GB, and the file's exceptions.
    void AddDataPayLoad(const CDWordArray& params, const CDWordArray& subParams, const BYTE* data, DWORD length);
    // Writes the group table and puts the report in place of path. Throws
    // CFileException when that fails (an older report at path stays then).
    void Finish(int unused = 0);

    // --- opening and saving ------------------------------------------------------
    // The framework's hooks, through the 8-bit paths below.
    bool OnNewDocument() override;
    bool OnOpenDocument(const wxString& path) override;
    bool OnSaveDocument(const wxString& path) override;

    // Copies the report at path into the temporary folder, opens the copy
    // and reads its group table. FALSE, after a message naming path, when
    // the report cannot be copied, opened or read.
    BOOL OpenReportDocument(const char* path);
    // Copies the working copy over path (written beside it, renamed over
    // it, keeping its mode); the document goes on working on the copy.
    // FALSE, after a message naming the file, when that fails.
    BOOL SaveReportDocument(const char* path);
    // Opens the report path for reading and reads its group table. FALSE,
    // after a message naming the report, when that fails.
    BOOL OpenTallyraDoc();
    // Reads the group table of the open report file again.
    void Open();
    // Records the archive's file as the report path; reads and writes
    // nothing.
    void Serialize(CArchive& ar);

    // The name of a temporary copy of path that does not exist yet.
    CString GetUniqueTempFileName(const char* path) const;
    // Copies source into destination, which must not exist yet and is made
    // for the owner alone; reports a failure (a message naming the file) and
    // gives FALSE then, leaving no destination behind.
    BOOL CopyTempFile(const char* source, const char* destination);

    // The path the user opened (empty when none) and the working copy.
    const CString& GetPathName() const { return m_strPathName; }
    const CString& GetReportPath() const { return m_strReportPath; }

    // --- payload access ------------------------------------------------------------
    CDataReportEngine* GetDataReportEnginePtr() { return m_engine.get(); }
    CPayLoadRptArray* GetDataPayLoadTable() { return m_engine->GetDataPayLoadTable(); }
    CDataPayLoadRpt* GetDataPayLoadRpt(int index) { return m_engine->GetDataPayLoadRpt(index); }
    std::unique_ptr<BYTE[]> GetDataPayLoadRecord(const CDWordArray& params, ULONGLONG* length = nullptr)
    {
        return m_engine->GetDataPayLoadRecord(params, length);
    }
    std::unique_ptr<BYTE[]> GetDataPayLoadRecordData(DWORD offset, int length)
    {
        return m_engine->GetDataPayLoadRecordData(offset, length);
    }
    void DeleteAll() { m_engine->DeleteAll(); }

    // --- parameter descriptions -----------------------------------------------------
    // Appends n empty descriptions (none for n below 1).
    void SetMaxParams(int n);
    void SetMaxSubParams(int n);
    int GetMaxParam() const;
    int GetMaxSubParam() const;
    void SetParamCaption(int index, const CString& caption);
    void SetSubParamCaption(int index, const CString& caption);
    CString GetParamCaption(int index) const;
    CString GetSubParamCaption(int index) const;
    // Appends (id, name) to entry index's named values; the entry shows
    // names when id is not -1, numbers when it is.
    void AddParamIDTypeName(int index, const CString& name, int id);
    void AddSubParamIDTypeName(int index, const CString& name, int id);
    // The id of the position-th named value of entry index.
    int GetParamID(int index, int position) const;
    int GetSubParamID(int index, int position) const;
    // The number of named values of entry index; -1 when there is no such
    // entry.
    int GetMaxParamID(int index) const;
    int GetMaxSubParamID(int index) const;
    // The text of value of parameter index: its name, else the number, or
    // "Unknown" for a negative value.
    CString GetParamName(int index, int value) const;
    // The same for a sub-parameter; a negative value stays a number.
    CString GetSubParamName(int index, int value) const;
    void SetSubParamShowInside(int index) { m_nSubParamShowInside = index; }
    int GetSubParamShowInside() const { return m_nSubParamShowInside; }

    // --- pages of the statistical summary ---------------------------------------------
    // n new pages (no columns, no name) in place of all.
    void SetSTRPageNumbers(int n);
    void SetPageInfo(int page, const CString& name, DWORD icon);
    void SetPageColInfo(int page, int column, PARAMTYPE kind, int index);
    void SetPageCountBase(int page, PARAMTYPE kind, int index);
    int GetSTRPageCount() const { return static_cast<int>(m_pages.size()); }
    // Null for a page that does not exist.
    const CTallyraPageInfo* GetPageInfo(int page) const;

    // --- folders -----------------------------------------------------------------
    void SetCurPrjPath(const CString& path) { m_strCurPrjPath = path; }
    const CString& GetCurPrjPath() const { return m_strCurPrjPath; }
    void SetAVIPathName(const CString& path) { m_strAVIPathName = path; }
    const CString& GetAVIPathName() const { return m_strAVIPathName; }
    void SetCfgPath(const CString& path) { m_strCfgPath = path; }
    const CString& GetCfgPath() const { return m_strCfgPath; }
    void SetTempDir(const CString& path) { m_strTempDir = path; }
    const CString& GetTempDir() const { return m_strTempDir; }

    // --- the host's data blocks ------------------------------------------------------
    void AddDataBloackName(const CString& name) { m_dataBlockNames.Add(name); }
    // Empty for an index outside the list.
    CString GetDataBloackName(int index) const;
    int GetDataBloackNameArraySize() const { return static_cast<int>(m_dataBlockNames.GetSize()); }
    void RemoveAllDataBloackNames() { m_dataBlockNames.RemoveAll(); }
    // The bit text of the host's data block at index; empty when the host
    // has none.
    CString GetDataBlockData(int index);
    // The list of names becomes the host's current one.
    void UpdateDataBlockNames();
    // Has the host serve the request.
    void RequestsParent(eTallyraDllRequest request);
    void HasSearchDataBlock(BOOL allowed) { m_bHasSearchDataBlock = allowed; }
    BOOL GetHasSearchDataBlock() const { return m_bHasSearchDataBlock; }

private:
    // Shows the message of e with the file named as path.
    static void ReportFileError(const CException& e, const char* path);
    // Closes the report file (a build not finished is dropped).
    void CloseReportFile();
    // Removes the working copy made by opening.
    void RemoveTempCopy();
    CItemType* ParamEntry(int index) const;
    CItemType* SubParamEntry(int index) const;
    CTallyraPageInfo* Page(int page);

    std::unique_ptr<CDataReportEngine> m_engine;
    ITallyraHost* m_pHost = nullptr;
    CString m_strPathName;     // the report the user opened or saved
    CString m_strReportPath;   // the file the document reads (the working copy)
    CString m_strTempCopy;     // the working copy this document made
    std::unique_ptr<CFile> m_reportFile;
    std::unique_ptr<platform::CReplacementFile> m_buildFile;
    int m_nSubParamShowInside = 0;
    CString m_strCurPrjPath;
    CString m_strAVIPathName;
    CString m_strCfgPath;
    CString m_strTempDir;
    std::vector<std::unique_ptr<CTallyraPageInfo>> m_pages;
    CStringArray m_dataBlockNames;
    CString m_strDataBlockText;
    int m_nDataBlockIndex = 0;
    BOOL m_bHasSearchDataBlock = FALSE;
};
