// CHdrHeaderFileInfo: the information header of one trace. It holds the
// host connection, file, hardware, general and operating-environment
// records and the project settings of the capture, writes and reads them
// inside the trace's sample file, fills the operating environment from the
// running system, and prints everything as a text table.
//
// Stream: a 32-bit container version (1; 0 in files of an older layout,
// which have no project-setting list), the five records, then the project
// settings. A container version above 1 is refused
// (CArchiveException::badSchema) before any record is read.
#pragma once

#include "fileinfo/HdrRecords.h"

#include <functional>
#include <vector>

class CFile;

class CHdrHeaderFileInfo : public CObject
{
    DECLARE_SERIAL(CHdrHeaderFileInfo)
public:
    CHdrHeaderFileInfo();
    ~CHdrHeaderFileInfo() override;
    void Serialize(CArchive& ar) override;

    // Fills the operating environment and everything in it from the running
    // system; no other record is touched.
    void GetUlvamets();

    // Set when the trace file was made by an older version and parts of the
    // header were filled from the current system; only the text export
    // shows it (the flag is not stored).
    void SetIsOldVersion(int old) { m_nIsOldVersion = old; }
    int GetIsOldVersion() const { return m_nIsOldVersion; }

    // --- text export -------------------------------------------------------------

    // Writes the header as a text table to path (created or emptied). When
    // open is not 0, the file is handed to the desktop's default viewer once
    // written. A file that cannot be opened is reported in a message box
    // captioned "Error"; write errors throw CFileException.
    void ExportToText(CString path, int open);
    // The text ExportToText writes.
    CString ExportText();
    // Label index of the label table (0 to 35); empty for other indexes.
    CString GetTitles(int index) const;
    static constexpr int kTitleCount = 36;
    // Writes one row across the whole table and a full rule.
    void WriteRowInFile(CFile* file, CString text);

    CHdrHostConnection m_HostConnection;
    CHdrFileInfo m_FileInfo;
    CHdrHardWare m_HardWare;
    CHdrGeneral m_General;
    CHdrOperatingEnviroment m_OperatingEnviroment;
    CHdrProjectSetting m_ProjectSetting;

private:
    // Title blocks: a section (kind 1) or a group (kind 0).
    enum TitleKind
    {
        GroupTitle = 0,
        SectionTitle = 1
    };
    // Row levels and positions within a group.
    enum RowLevel
    {
        SectionRow = 1,
        GroupRow = 2
    };
    enum RowPosition
    {
        FirstRow = 0,
        MiddleRow = 1,
        LastRow = 2
    };
    // Which column ChangeDefaultValues fits.
    enum Column
    {
        GroupLabelColumn = 0,
        LeftColumn = 1
    };

    void DrawTitleLine(CString& out, const CString& title, int kind) const;
    void WriteToFile(CString& out, const CString& label, CString value, int level, int position) const;
    static void AddInfoTab(const CString& text, int tabs, CString* out);
    static int GetTitleTabNumber(int length) { return length / 8 + 1; }
    // Widens a column to the widest of the labels when they need more tab
    // stops than it has.
    void ChangeDefaultValues(int which, const std::vector<CString>& labels);
    void SetDefaultValues();
    CString FullRule() const;
    CString PartialRule() const;
    CString PartitionText() const;

    int m_nIsOldVersion = 0;

    // Layout of the text export.
    int m_nTitleTabs = 3;
    int m_nSubTitleTabs = 4;
    CString m_strTitleTab;
    CString m_strSubTitleTab;
    int m_nFullRule = 87;
    int m_nPartialRule = 63;
    int m_nValueWidth = 62;
    int m_nGroupValueWidth = 30;
};

namespace garnice {

// Opens a written file in the desktop's default viewer; false when no
// viewer could be started. The default starts xdg-open with the path as
// one argument (no shell line) when the program has a GUI, and tells the
// user the file's path when the viewer ends with an error; tests install
// their own.
using DocumentLauncher = std::function<bool(const CString& path)>;
DocumentLauncher SetDocumentLauncher(DocumentLauncher launcher);
bool LaunchDocument(const CString& path);

} // namespace garnice
