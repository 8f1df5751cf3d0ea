// The payload report, or a range of it, written to a file: as text that
// mirrors the rows of the view (group header lines, run headers, data rows
// with their offsets and the bytes in hexadecimal, binary or ASCII), or as
// binary that holds only the payload bytes.
//
// CPayLoadTextExporter resolves the range the user chose into rows and
// columns, reads the rows through the row builder in chunks and writes
// them. Run asks for the file, the format and the range in the save dialog
// (PayLoadSaveDlg.h); everything after the dialog (Export) is plain logic
// that tests reach without a display. The file is written beside the
// chosen one and renamed over it only when the export is through, so a
// cancelled or refused export leaves an older file as it was.
#pragma once

#include "payloadreport/PayLoadRowBuilder.h"

#include "platform/Collections.h"
#include "platform/CString.h"
#include "platform/Object.h"
#include "platform/Types.h"

#include <ctime>
#include <memory>
#include <optional>
#include <string>

class CFile;
class CPayLoadParamHeaderPainter;
class CPayLoadSubHeaderPainter;
class CTallyraDoc;
class CTallyraSetting;
class wxWindow;

namespace platform {
class IProgress;
}

// The range the user chose.
class CPayLoadRangeInfo : public CObject
{
public:
    enum RangeKind : int
    {
        rangeAll = 0,
        rangeCursors = 1,
        rangeNumbers = 2,
        rangeSelection = 3
    };
    enum Cursor : int
    {
        cursorT = 0,
        cursorX = 1,
        cursorY = 2
    };

    CPayLoadRangeInfo() = default;
    CPayLoadRangeInfo(const CPayLoadRangeInfo& other) : CObject() { *this = other; }
    CPayLoadRangeInfo& operator=(const CPayLoadRangeInfo& other);

    // The sub-parameter a type entry's data names (list B's entries come
    // first, then list A's).
    int SubParamOfType(int typeData) const { return typeData - static_cast<int>(m_typeNamesB.GetSize()); }
    // The name of a type entry's data ("" for none).
    CString TypeName(int typeData) const;

    int m_nRangeKind = rangeAll;
    int m_nFromType = 0;  // entry data of the type lists
    int m_nToType = 0;
    int m_nFromCursor = cursorX;
    int m_nToCursor = cursorY;
    DWORD m_dwFromNumber = 0;
    DWORD m_dwToNumber = 0;
    CStringArray m_typeNamesA;  // the document's sub-parameter captions
    CByteArray m_typeOfferA;    // 1: offered
    CStringArray m_typeNamesB;
    CByteArray m_typeOfferB;
    const CPayLoadPosition* m_pSelection = nullptr;  // the view's selection (kind 3)
    const CPayLoadPosition* m_pCursors = nullptr;    // X-cursor row to Y-cursor row (kind 1)
};

class CPayLoadExportOptions : public CObject
{
public:
    enum FileType : int
    {
        fileText = 1,
        fileBinary = 2
    };
    enum Radix : int
    {
        radixHex = 0,
        radixBinary = 1,
        radixAscii = 2
    };

    CPayLoadExportOptions() = default;
    CPayLoadExportOptions(const CPayLoadExportOptions& other) : CObject() { *this = other; }
    CPayLoadExportOptions& operator=(const CPayLoadExportOptions& other)
    {
        m_nFileType = other.m_nFileType;
        m_nRadix = other.m_nRadix;
        m_rangeInfo = other.m_rangeInfo;
        m_position = other.m_position;
        return *this;
    }

    bool IsBinary() const { return m_nFileType == fileBinary; }

    int m_nFileType = fileText;  // 0 counts as text
    int m_nRadix = radixHex;
    CPayLoadRangeInfo m_rangeInfo;
    CPayLoadPosition m_position;
};

namespace payloadexport {

inline constexpr const char* kProgressText = "Saving Data Report As Text File";
inline constexpr const char* kNoDataText = "No Data To Save.";
inline constexpr const char* kNoDataCaption = "Data Report Alert";
inline constexpr const char* kErrorCaption = "Error";
inline constexpr const char* kTitleText = "Tarvenel Ostrelva Suite DATA REPORT  ";
// Rows read from the builder at a time.
inline constexpr int kChunkRows = 500;

// The path written for the path chosen: ".bin" (binary) or ".txt" (text)
// appended unless the path, in lower case, holds "bin" or "txt". The
// path keeps its case.
std::string ExportPath(const std::string& chosen, int fileType);

// "%b %d, %Y at %H:%M:%S" with the English month names, whatever the
// locale.
std::string FormatDate(const std::tm& when);

// The widths of a text export of rows of W bytes in a radix.
struct SLayout
{
    int bytesPerRow = 0;   // W
    int charsPerByte = 2;  // digits of a byte: 2, 8 or 1
    int tabStops = 0;      // of the data column
    int separatorLength = 0;
};
SLayout Layout(int bytesPerRow, int radix);

// The text of one byte in a radix (without the space after it).
std::string ByteText(BYTE byte, int radix);

} // namespace payloadexport

class CPayLoadTextExporter
{
public:
    enum class EResult
    {
        Written,
        NothingChosen,   // the dialog was cancelled
        NoData,          // the report has no rows
        InvalidRange,    // a numbered range without its start or end payload
        CannotCreate,    // the file could not be made or written
        Cancelled        // cancelled in the progress window
    };

    CPayLoadTextExporter();
    ~CPayLoadTextExporter();
    CPayLoadTextExporter(const CPayLoadTextExporter&) = delete;
    CPayLoadTextExporter& operator=(const CPayLoadTextExporter&) = delete;

    // What the export reads; the painters give the header lines' captions
    // and places.
    void SetSources(CPayLoadRowBuilder* builder, const CTallyraSetting* setting,
                    const CPayLoadParamHeaderPainter* paramPainter, const CPayLoadSubHeaderPainter* subPainter,
                    const CTallyraDoc* doc);
    // The report's row count.
    void SetEndRow(int rows) { m_nEndRow = rows; }
    // The cursors' rows, for a range between cursors.
    void SetCursorRows(int xRow, int yRow);
    // The view's selection; offers "Selected Samples".
    void EnableSelectedSamples(const CPayLoadPosition& selection);
    bool IsSelectionOffered() const { return m_bSelection; }

    CPayLoadExportOptions& Options() { return m_options; }
    // Offers the sub-parameter captions of the report (those of the first
    // payload; the third and fourth not offered) as the numbered types.
    void OfferTypes();

    // The whole export: the save dialog, then Export of the path chosen
    // with the date of now.
    EResult Run(wxWindow* parent);

    // Everything after the dialog: the options' range and file type
    // written under ExportPath(chosen); messages as the user sees them.
    EResult Export(const std::string& chosen, const std::tm& when);

    // The range as start (row, column) and end (end row, end column); an
    // empty result with the message for a numbered range whose start or
    // end payload does not exist.
    std::optional<CPayLoadPosition> ResolveRange(std::string* message);
    // Writes the rows of range in the options' form into out; false when
    // the progress window was cancelled.
    bool Write(CFile& out, const CPayLoadPosition& range, const std::tm& when, platform::IProgress* progress);

private:
    class CWriter;

    std::optional<CPayLoadPosition> numberedRange(std::string* message);
    // The payload of a type's value n, found from the first group on or
    // from the last one back.
    std::optional<CPayLoadPosition> findPayLoad(int subParam, DWORD n, bool first);
    int cursorRow(int cursor) const;
    int lastRow() const;

    CPayLoadRowBuilder* m_pBuilder = nullptr;
    const CTallyraSetting* m_pSetting = nullptr;
    const CPayLoadParamHeaderPainter* m_pParamPainter = nullptr;
    const CPayLoadSubHeaderPainter* m_pSubPainter = nullptr;
    const CTallyraDoc* m_pDoc = nullptr;
    int m_nEndRow = 0;
    CPayLoadExportOptions m_options;
    CPayLoadPosition m_cursors;
    CPayLoadPosition m_selection;
    bool m_bSelection = false;
};
