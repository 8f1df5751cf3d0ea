/*
 * Writes the payload rows of a report to a text or binary file. Run takes the options and the path
 * from a dialog; Export opens a replacement file, lets ResolveRange turn the chosen range into
 * rows and columns, and calls Write. Write loads the rows in chunks and hands each item to
 * CWriter, which counts rows and columns and fills a buffer that is flushed after each chunk.
 * SetSources must have supplied a row builder and settings, and the target file is replaced only
 * by the final Commit.
 */
#include "payloadreport/PayLoadTextExporter.h"

#include "payloadreport/DataReportEngine.h"
#include "payloadreport/PayLoadHeaderPainter.h"
#include "payloadreport/PayLoadRecords.h"
#include "payloadreport/PayLoadSaveDlg.h"
#include "payloadreport/PayLoadStatistics.h"
#include "payloadreport/TallyraDoc.h"
#include "payloadreport/TallyraSetting.h"

#include "platform/Exceptions.h"
#include "platform/File.h"
#include "platform/MessageBox.h"
#include "platform/Progress.h"
#include "platform/ReplaceFile.h"

#include <algorithm>
#include <cctype>
#include <climits>
#include <cstdio>

#include <wx/utils.h>

// The arrays are copied by content, but m_pSelection and m_pCursors only as pointers: both objects
// then refer to the same positions, which must outlive them. A field added to the class has to be
// added here as well.
CPayLoadRangeInfo& CPayLoadRangeInfo::operator=(const CPayLoadRangeInfo& other)
{
    if (this == &other)
        return *this;
    m_nRangeKind = other.m_nRangeKind;
    m_nFromType = other.m_nFromType;
    m_nToType = other.m_nToType;
    m_nFromCursor = other.m_nFromCursor;
    m_nToCursor = other.m_nToCursor;
    m_dwFromNumber = other.m_dwFromNumber;
    m_dwToNumber = other.m_dwToNumber;
    m_typeNamesA.Copy(other.m_typeNamesA);
    m_typeOfferA.Copy(other.m_typeOfferA);
    m_typeNamesB.Copy(other.m_typeNamesB);
    m_typeOfferB.Copy(other.m_typeOfferB);
    m_pSelection = other.m_pSelection;
    m_pCursors = other.m_pCursors;
    return *this;
}

// Type numbers run through list B first and go on in list A. With 2 names in B, number 1 is B's
// second name and number 3 is A's second; a number outside both gives an empty string.
CString CPayLoadRangeInfo::TypeName(int typeData) const
{
    const int b = static_cast<int>(m_typeNamesB.GetSize());
    if (typeData >= 0 && typeData < b)
        return m_typeNamesB[typeData];
    const int a = typeData - b;
    if (a >= 0 && a < static_cast<int>(m_typeNamesA.GetSize()))
        return m_typeNamesA[a];
    return CString();
}

namespace payloadexport {

std::string ExportPath(const std::string& chosen, int fileType)
{
    std::string lower = chosen;
    // The search runs on a lower-case copy, so REPORT.TXT counts as marked, while the result keeps
    // the case as chosen; a plain "report" becomes "report.txt". The unsigned char matters because
    // tolower is undefined for negative values other than EOF.
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    const char* mark = fileType == CPayLoadExportOptions::fileBinary ? "bin" : "txt";
    if (lower.find(mark) != std::string::npos)
        return chosen;
    return chosen + "." + mark;
}

std::string FormatDate(const std::tm& when)
{
    static const char* const months[12] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                           "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    // A month outside 0 to 11 falls back to the first name, so the table is not read past its
    // ends.
    const int month = when.tm_mon >= 0 && when.tm_mon < 12 ? when.tm_mon : 0;
    char text[64];
    std::snprintf(text, sizeof text, "%s %02d, %d at %02d:%02d:%02d", months[month], when.tm_mday,
                  when.tm_year + 1900, when.tm_hour, when.tm_min, when.tm_sec);
    return text;
}

SLayout Layout(int bytesPerRow, int radix)
{
    SLayout layout;
    // At least one byte per row is needed: with 0, the loop in CWriter::data would never advance.
    layout.bytesPerRow = std::max(bytesPerRow, 1);
    // Characters a byte takes in the data column, its space included.
    int column = 3;
    switch (radix) {
    case CPayLoadExportOptions::radixBinary:
        column = 9;
        layout.charsPerByte = 8;
        break;
    case CPayLoadExportOptions::radixAscii:
        column = 2;
        layout.charsPerByte = 1;
        break;
    default:
        layout.charsPerByte = 2;
        break;
    }
    // The data column is rounded up to whole tab stops of 8 characters. 16 hexadecimal bytes take
    // 48 characters, so 6 stops and a separator of 122; in binary they take 144, so 18 stops and
    // 218.
    layout.tabStops = (layout.bytesPerRow * column + 7) / 8;
    layout.separatorLength = 8 * layout.tabStops + 74;
    return layout;
}

std::string ByteText(BYTE byte, int radix)
{
    switch (radix) {
    case CPayLoadExportOptions::radixBinary: {
        std::string bits(8, '0');
        // The highest bit comes first, so 0xA1 gives 10100001.
        for (int b = 0; b < 8; ++b)
            if (byte & (0x80 >> b))
                bits[static_cast<size_t>(b)] = '1';
        return bits;
    }
    case CPayLoadExportOptions::radixAscii:
        return std::string(1, static_cast<char>(byte));
    default: {
        // Room for two digits and the closing zero, which is enough for any BYTE.
        char digits[3];
        std::snprintf(digits, sizeof digits, "%02X", byte);
        return digits;
    }
    }
}

} // namespace payloadexport

namespace {

constexpr const char* kPayLoadExportLineEnd = "\r\n";

// (row, column) before (row2, column2).
bool payLoadExportBefore(int row, int column, int row2, int column2)
{
    // Equal positions are not before one another, which keeps the last byte of a range inside it.
    return row < row2 || (row == row2 && column < column2);
}

} // namespace

// Writes the items of the range one after another; keeps where the next
// byte lies in the rows and what the current line holds.
class CPayLoadTextExporter::CWriter
{
public:
    // Members are initialised in the order of their declaration, so m_layout must stay declared
    // above m_dashes, which takes its length from it.
    CWriter(CPayLoadTextExporter& owner, const CPayLoadPosition& range)
        : m_owner(owner),
          m_range(range),
          m_binary(owner.m_options.IsBinary()),
          m_radix(owner.m_options.m_nRadix),
          m_separate(!owner.m_pBuilder->IsContinuous()),
          m_layout(payloadexport::Layout(owner.m_pBuilder->GetBytesPerRow(), owner.m_options.m_nRadix)),
          m_dashes(static_cast<size_t>(m_layout.separatorLength), '-')
    {
        // Write loads from this row on, so the count of rows starts here and not at 0.
        m_nRow = range.m_nRow;
    }

    void Title(const std::tm& when)
    {
        if (m_binary)
            return;
        m_text += " " + payloadexport::FormatDate(when) + "\t" + payloadexport::kTitleText;
        m_text += kPayLoadExportLineEnd;
        m_text += kPayLoadExportLineEnd;
    }

    // False once the range's end is written.
    bool Item(const CPayLoadDrawItem& item)
    {
        switch (item.m_nKind) {
        case CPayLoadDrawItem::kindHeader:
            newRow();
            header(item);
            m_nRow += item.m_nLength - item.m_nCount + 1;
            m_bNewLine = true;
            break;
        case CPayLoadDrawItem::kindSubHeader:
            newRow();
            subHeader(item);
            ++m_nRow;
            m_bNewLine = true;
            break;
        case CPayLoadDrawItem::kindPayLoad:
            // In the continuous layout a payload goes on in the row where the one before it
            // stopped.
            if (m_separate)
                newRow();
            return data(item);
        default:
            break;
        }
        // INT_MAX as the column makes this a test of rows alone. With end row 9 the writer goes on
        // while m_nRow is 9 and stops at 10.
        return !payLoadExportBefore(m_range.m_nEndRow, INT_MAX, m_nRow, 0);
    }

    std::string& Text() { return m_text; }
    std::string& Bytes() { return m_bytes; }

private:
    // Headers and a payload of the separate layout begin a row of their own.
    void newRow()
    {
        // A full row has already been closed by data, so only a partly filled one is counted here.
        if (m_nColumn > 0) {
            ++m_nRow;
            m_nColumn = 0;
        }
    }

    void header(const CPayLoadDrawItem& item)
    {
        if (m_binary)
            return;
        const CPayLoadParamHeaderPainter* painter = m_owner.m_pParamPainter;
        const CTallyraDoc* doc = m_owner.m_pDoc;
        m_text += kPayLoadExportLineEnd;
        m_text += " ";
        if (item.m_nCount == 0) {
            m_text += m_dashes + kPayLoadExportLineEnd + " |";
            m_text += m_separate ? "Trans.NO\t|" : "\t\t";
        }
        m_text += "\t";
        if (!painter)
            return;
        // A height of 0 would make the division below fail.
        const int lineHeight = std::max(painter->GetCharHeight(), 1);
        int lastLine = item.m_nCount;
        for (int c = 0; c < painter->GetColumnCount(); ++c) {
            const SPayLoadHeaderColumn& column = painter->GetColumn(c);
            if (!column.shown)
                continue;
            const int line = (column.y + lineHeight - 1) / lineHeight;
            // Columns on header lines outside this item's share are left out.
            if (line < item.m_nCount || line > item.m_nLength)
                continue;
            // A further rule and line are begun only when the line number rises; captions on the
            // same line are parted by a tab.
            if (line > lastLine) {
                m_text += kPayLoadExportLineEnd;
                m_text += " " + m_dashes + kPayLoadExportLineEnd + " |\t\t";
                if (m_separate)
                    m_text += "|";
                m_text += "\t";
                lastLine = line;
            }
            // The painter's column number doubles as the parameter index. An item without that
            // value gives -1.
            const int value = c < static_cast<int>(item.m_paramIDs.GetSize()) ? static_cast<int>(item.m_paramIDs[c]) : -1;
            m_text += column.caption.str() + ": " + (doc ? doc->GetParamName(c, value).str() : std::to_string(value));
            m_text += "\t";
        }
    }

    void subHeader(const CPayLoadDrawItem& item)
    {
        if (m_binary)
            return;
        const CTallyraDoc* doc = m_owner.m_pDoc;
        m_text += kPayLoadExportLineEnd;
        m_text += " " + m_dashes + kPayLoadExportLineEnd + "\t\t\t";
        const int value = item.m_subParamIDs.GetSize() > 0 ? static_cast<int>(item.m_subParamIDs[0]) : -1;
        const std::string name = doc ? doc->GetSubParamName(0, value).str() : std::to_string(value);
        // Without a document a missing value becomes the text "-1". The caption and name are then
        // left out, but the rules around them are still written.
        if (name != "-1") {
            const CPayLoadSubHeaderPainter* painter = m_owner.m_pSubPainter;
            const std::string caption =
                painter && painter->GetColumnCount() > 0 ? painter->GetColumn(0).caption.str() : std::string();
            m_text += caption + ": " + name;
        }
        m_text += "\t";
        m_text += kPayLoadExportLineEnd;
        m_text += " " + m_dashes;
    }

    std::string subParamName(const CPayLoadDrawItem& item, int index) const
    {
        const int value =
            index >= 0 && index < static_cast<int>(item.m_subParamIDs.GetSize()) ? static_cast<int>(item.m_subParamIDs[index]) : -1;
        return m_owner.m_pDoc ? m_owner.m_pDoc->GetSubParamName(index, value).str() : std::to_string(value);
    }

    void lineStart(const CPayLoadDrawItem& item, int offsetInPayLoad, ULONGLONG streamOffset)
    {
        // Write makes no CWriter without settings, so the pointer can be used here unchecked.
        const CTallyraSetting& setting = *m_owner.m_pSetting;
        m_text += kPayLoadExportLineEnd;
        m_text += " ";
        if (m_separate) {
            m_text += "|";
            // Only the first line of a payload carries its name, from sub-parameter 1 and padded
            // to 14 characters; its later lines have two tabs in that place.
            if (offsetInPayLoad == 0) {
                std::string name = subParamName(item, 1);
                if (name.size() < 14)
                    name.append(14 - name.size(), ' ');
                m_text += name;
            } else {
                m_text += "\t\t";
            }
            // The offset part below brings its own bars, so this one is needed only when offsets
            // are hidden.
            if (!setting.m_bShowOffset)
                m_text += "|";
        }
        if (setting.m_bShowOffset) {
            char digits[32];
            const unsigned long long offset = streamOffset;
            // Both forms have at least 8 digits: offset 255 reads 00000255 in decimal and 000000ff
            // otherwise.
            if (setting.m_nOffsetRadix == CTallyraSetting::radixDecimal)
                std::snprintf(digits, sizeof digits, "%08llu", offset);
            else
                std::snprintf(digits, sizeof digits, "%08llx", offset);
            m_text += std::string("| ") + digits + " |";
        }
        m_text += "\t";
    }

    // The rows of a payload item; false once the range's end is written.
    bool data(const CPayLoadDrawItem& item)
    {
        const int W = m_layout.bytesPerRow;
        int done = 0;
        // Each pass fills at most the rest of the current row. With 16 bytes per row, column 10
        // and 20 bytes to write, the passes take 6 and 14.
        while (done < item.m_nCount) {
            const int inRow = std::min(W - m_nColumn, item.m_nCount - done);
            const int offsetInPayLoad = item.m_nOffset + done;
            const bool firstRowOfPayLoad = offsetInPayLoad == 0;
            // A line begins after a header, at column 0, and on each pass of the separate layout.
            // A payload that continues a row in the continuous layout gets no line start, and
            // binary output never does.
            if (!m_binary && (m_bNewLine || m_nColumn == 0 || m_separate))
                lineStart(item, offsetInPayLoad, item.m_nStreamOffset + static_cast<ULONGLONG>(done));
            m_bNewLine = false;
            int written = 0;
            for (int i = 0; i < inRow; ++i, ++written) {
                const int column = m_nColumn + i;
                // The end position itself is still written. Leaving in mid-row keeps the row and
                // column counts as they were, which does no harm because Write passes no further
                // items after false.
                if (payLoadExportBefore(m_range.m_nEndRow, m_range.m_nEndCol, m_nRow, column))
                    return false;
                // An item without bytes is written as zeros, so the layout keeps its width.
                const BYTE byte = item.m_pBytes ? item.m_pBytes[static_cast<size_t>(done + i)] : 0;
                if (payLoadExportBefore(m_nRow, column, m_range.m_nRow, m_range.m_nCol)) {
                    // Before the range's start: a blank of the byte's width.
                    if (!m_binary)
                        m_text.append(static_cast<size_t>(m_layout.charsPerByte) + 1, ' ');
                    // The counter still rises for a blank, since it takes the same width as a byte
                    // and the tab count below depends on it.
                    continue;
                }
                if (m_binary) {
                    m_bytes += static_cast<char>(byte);
                } else {
                    m_text += payloadexport::ByteText(byte, m_radix);
                    m_text += " ";
                }
            }
            if (!m_binary && m_separate && firstRowOfPayLoad) {
                // Fills the data column with tabs so that the closing names line up. In
                // hexadecimal with 16 bytes per row, a payload of 4 uses 12 of 48 characters and
                // gets (48 - 12 + 7) / 8 = 5 tabs; a full row gets none.
                const int chars = written * (m_layout.charsPerByte + 1);
                const int tabs = (8 * m_layout.tabStops - chars + 7) / 8;
                if (8 * m_layout.tabStops - chars > 0 && tabs >= 1)
                    m_text.append(static_cast<size_t>(tabs), '\t');
                // The sub-parameter the document shows inside the data follows the first line
                // only.
                m_text += subParamName(item, m_owner.m_pDoc ? m_owner.m_pDoc->GetSubParamShowInside() : 0);
            }
            done += inRow;
            m_nColumn += inRow;
            // Closing a full row at once keeps m_nColumn below W, so the next pass has room for at
            // least one byte.
            if (m_nColumn >= W) {
                ++m_nRow;
                m_nColumn = 0;
            }
        }
        if (m_separate && m_nColumn > 0) {
            ++m_nRow;
            m_nColumn = 0;
        }
        return !payLoadExportBefore(m_range.m_nEndRow, INT_MAX, m_nRow, 0);
    }

    CPayLoadTextExporter& m_owner;
    const CPayLoadPosition m_range;
    const bool m_binary;
    const int m_radix;
    const bool m_separate;
    const payloadexport::SLayout m_layout;
    const std::string m_dashes;
    std::string m_text;
    std::string m_bytes;
    int m_nRow = 0;
    int m_nColumn = 0;
    bool m_bNewLine = true;
};

CPayLoadTextExporter::CPayLoadTextExporter()
{
    m_options.m_nFileType = CPayLoadExportOptions::fileText;
    m_options.m_rangeInfo.m_nRangeKind = CPayLoadRangeInfo::rangeAll;
}

CPayLoadTextExporter::~CPayLoadTextExporter() = default;

void CPayLoadTextExporter::SetSources(CPayLoadRowBuilder* builder, const CTallyraSetting* setting,
                                      const CPayLoadParamHeaderPainter* paramPainter,
                                      const CPayLoadSubHeaderPainter* subPainter, const CTallyraDoc* doc)
{
    // Only the pointers are kept, so the objects must outlive the export. Export needs the builder
    // and the settings; painters and document may be null, and the writer then leaves captions out
    // or prints plain ids.
    m_pBuilder = builder;
    m_pSetting = setting;
    m_pParamPainter = paramPainter;
    m_pSubPainter = subPainter;
    m_pDoc = doc;
}

void CPayLoadTextExporter::SetCursorRows(int xRow, int yRow)
{
    // One position holds both cursors, X in m_nRow and Y in m_nEndRow, which is how cursorRow
    // reads them. They may come in either order, since ResolveRange sorts them.
    m_cursors.m_nRow = xRow;
    m_cursors.m_nEndRow = yRow;
    m_cursors.m_nCol = m_cursors.m_nEndCol = 0;
    m_options.m_rangeInfo.m_pCursors = &m_cursors;
}

void CPayLoadTextExporter::EnableSelectedSamples(const CPayLoadPosition& selection)
{
    // The options point at this object's own copy, so the caller's selection may change or go away
    // afterwards.
    m_selection = selection;
    m_bSelection = true;
    m_options.m_rangeInfo.m_pSelection = &m_selection;
}

void CPayLoadTextExporter::OfferTypes()
{
    CPayLoadRangeInfo& info = m_options.m_rangeInfo;
    // The lists are emptied before the early returns, so a report without payloads offers nothing
    // left over from an earlier call.
    info.m_typeNamesA.RemoveAll();
    info.m_typeOfferA.RemoveAll();
    if (!m_pBuilder || !m_pDoc || !m_pBuilder->GetDocument())
        return;
    CTallyraDoc* doc = m_pBuilder->GetDocument();
    const CDataReportEngine* engine = doc->GetDataReportEnginePtr();
    const CPayLoadRptArray* table = engine ? doc->GetDataPayLoadTable() : nullptr;
    if (!table || table->GetSize() == 0 || (*table)[0]->GetPayLoadCount() == 0)
        return;
    // The first payload of the first table entry sets the number of types for the whole report.
    const int n = static_cast<int>((*table)[0]->GetPayLoad(0)->GetSubParamIDs().GetSize());
    for (int i = 0; i < n; ++i) {
        info.m_typeNamesA.Add(m_pDoc->GetSubParamCaption(i));
        // Types 2 and 3 are listed but not offered. Leaving them out of the list would shift the
        // numbers of the types after them.
        info.m_typeOfferA.Add(i == 2 || i == 3 ? 0 : 1);
    }
}

int CPayLoadTextExporter::lastRow() const
{
    // m_nEndRow is one past the last row; the result stays at 0 when there are no rows.
    return std::max(m_nEndRow - 1, 0);
}

int CPayLoadTextExporter::cursorRow(int cursor) const
{
    const int row = cursor == CPayLoadRangeInfo::cursorY ? m_cursors.m_nEndRow : m_cursors.m_nRow;
    // A cursor outside the report moves to the nearest row: row 120 of 100 rows becomes 99.
    return std::clamp(row, 0, lastRow());
}

std::optional<CPayLoadPosition> CPayLoadTextExporter::findPayLoad(int subParam, DWORD n, bool first)
{
    if (!m_pBuilder || !m_pDoc || subParam < 0 || subParam >= m_pDoc->GetMaxSubParam())
        return std::nullopt;
    // Looks for the first payload with value n when first is true, and for the last one otherwise,
    // by searching backwards. The key holds a single value because a single sub-parameter is
    // flagged below.
    CPayLoadStatItem key;
    key.m_subParamValues.Add(n);
    key.m_nCount = 1;
    key.m_bForward = first ? TRUE : FALSE;
    CPayLoadStatRequest request;
    request.m_paramFlags.SetSize(std::max(m_pDoc->GetMaxParam(), 0));
    request.m_subParamFlags.SetSize(m_pDoc->GetMaxSubParam());
    request.m_subParamFlags[subParam] = 1;
    request.m_countBaseKind = ptPayloadSize;
    request.m_nCountBaseIndex = -1;
    const std::unique_ptr<CPayLoadPosition> found = m_pBuilder->LocateStatItem(key, request, FALSE);
    if (!found || found->m_nStatus != CPayLoadPosition::statusFound || found->m_nRow < 0)
        return std::nullopt;
    return *found;
}

std::optional<CPayLoadPosition> CPayLoadTextExporter::numberedRange(std::string* message)
{
    const CPayLoadRangeInfo& info = m_options.m_rangeInfo;
    const int fromType = info.SubParamOfType(info.m_nFromType);
    const int toType = info.SubParamOfType(info.m_nToType);
    const DWORD from = info.m_dwFromNumber;
    const DWORD to = info.m_dwToNumber;
    // Composes the message, if the caller wants one, and returns the empty result, so that each
    // failed search can end the function in one statement.
    auto invalid = [&](bool start) -> std::optional<CPayLoadPosition> {
        if (message) {
            CString text;
            if (start)
                text.Format("Invalid start %s number %d", info.TypeName(info.m_nFromType).c_str(), static_cast<int>(from));
            else
                text.Format("Invalid end %s number %d", info.TypeName(info.m_nToType).c_str(), static_cast<int>(to));
            *message = text.str();
        }
        return std::nullopt;
    };

    // s: the payload the range starts with, e: the one it ends with.
    std::optional<CPayLoadPosition> s, e;
    // Type 0 needs cases of its own because its first and last payload can differ. With any other
    // type one search settles each end.
    if (fromType == 0 && toType == 0) {
        // One value of the first type spans several payloads: the range
        // runs from the first payload of the smaller number to the last of
        // the larger.
        const bool ascending = to >= from;
        s = findPayLoad(0, ascending ? from : to, true);
        e = findPayLoad(0, ascending ? to : from, false);
        // The message follows the start and end as entered, not s and e. With start 9 and end 4, s
        // belongs to 4 and e to 9, so a missing e is the invalid start.
        if (!(ascending ? s : e))
            return invalid(true);
        if (!(ascending ? e : s))
            return invalid(false);
    } else if (fromType == 0) {
        s = findPayLoad(0, from, true);
        if (!s)
            return invalid(true);
        e = findPayLoad(toType, to, true);
        if (!e)
            return invalid(false);
        // When the end payload lies above the first payload of the start number, it becomes the
        // beginning and the range runs down to the last payload of that number. s must take e's
        // value before e is searched anew.
        if (s->m_nRow > e->m_nRow) {
            s = e;
            e = findPayLoad(0, from, false);
        }
    } else if (toType == 0) {
        s = findPayLoad(fromType, from, true);
        if (!s)
            return invalid(true);
        const std::optional<CPayLoadPosition> firstOfTo = findPayLoad(0, to, true);
        if (!firstOfTo)
            return invalid(false);
        // The mirrored case: a start payload at or above the first payload of the end number runs
        // to that number's last payload. One further down becomes the end, and the range begins
        // with the number's first payload.
        if (s->m_nRow <= firstOfTo->m_nEndRow) {
            e = findPayLoad(0, to, false);
        } else {
            e = s;
            s = firstOfTo;
        }
    } else {
        s = findPayLoad(fromType, from, true);
        if (!s)
            return invalid(true);
        e = findPayLoad(toType, to, true);
        if (!e)
            return invalid(false);
    }
    // Catches the second searches of the mixed cases, whose results have not been checked yet.
    if (!s || !e)
        return invalid(!s);

    CPayLoadPosition range;
    // The last byte of e is compared with the first byte of s, so one and the same payload counts
    // as in order. A start payload in rows 10 to 12 and an end payload in rows 4 to 6 give rows 4
    // to 12.
    if (payLoadExportBefore(e->m_nEndRow, e->m_nEndCol, s->m_nRow, s->m_nCol)) {
        // The end payload lies before the start one: the range is turned round.
        range.m_nRow = e->m_nRow;
        range.m_nCol = e->m_nCol;
        range.m_nEndRow = s->m_nEndRow;
        range.m_nEndCol = s->m_nEndCol;
    } else {
        range.m_nRow = s->m_nRow;
        range.m_nCol = s->m_nCol;
        range.m_nEndRow = e->m_nEndRow;
        range.m_nEndCol = e->m_nEndCol;
    }
    range.m_nStatus = CPayLoadPosition::statusFound;
    return range;
}

std::optional<CPayLoadPosition> CPayLoadTextExporter::ResolveRange(std::string* message)
{
    CPayLoadPosition range;
    range.m_nStatus = CPayLoadPosition::statusFound;
    const CPayLoadRangeInfo& info = m_options.m_rangeInfo;
    // Takes the rows in either order and covers them in full. The last column comes from the width
    // of the end row, which may be shorter than the others; an empty row gives column 0.
    auto wholeRows = [&](int first, int last) {
        range.m_nRow = std::min(first, last);
        range.m_nEndRow = std::max(first, last);
        range.m_nCol = 0;
        range.m_nEndCol = m_pBuilder ? std::max(m_pBuilder->GetRowWidth(range.m_nEndRow) - 1, 0) : 0;
    };
    switch (info.m_nRangeKind) {
    case CPayLoadRangeInfo::rangeCursors:
        wholeRows(cursorRow(info.m_nFromCursor), cursorRow(info.m_nToCursor));
        break;
    case CPayLoadRangeInfo::rangeNumbers:
        return numberedRange(message);
    case CPayLoadRangeInfo::rangeSelection:
        if (m_bSelection) {
            const CPayLoadPosition& s = m_selection;
            // A selection may run backwards, so row and column are swapped together: from row 8,
            // column 3 to row 5, column 10 becomes row 5, column 10 to row 8, column 3.
            const bool forward = !payLoadExportBefore(s.m_nEndRow, s.m_nEndCol, s.m_nRow, s.m_nCol);
            range.m_nRow = forward ? s.m_nRow : s.m_nEndRow;
            range.m_nCol = forward ? s.m_nCol : s.m_nEndCol;
            range.m_nEndRow = forward ? s.m_nEndRow : s.m_nRow;
            range.m_nEndCol = forward ? s.m_nEndCol : s.m_nCol;
            break;
        }
        // A selection range without a selection means the whole report.
        [[fallthrough]];
    default:
        wholeRows(0, lastRow());
        break;
    }
    return range;
}

bool CPayLoadTextExporter::Write(CFile& out, const CPayLoadPosition& range, const std::tm& when,
                                 platform::IProgress* progress)
{
    // Having nothing to work with counts as done; false is reserved for a cancelled export.
    if (!m_pBuilder || !m_pSetting)
        return true;
    CWriter writer(*this, range);
    writer.Title(when);
    auto flush = [&] {
        // CWriter fills only the buffer that fits the file type. Clearing it after the write keeps
        // a chunk from going out twice.
        std::string& chunk = m_options.IsBinary() ? writer.Bytes() : writer.Text();
        if (!chunk.empty())
            out.Write(chunk.data(), static_cast<UINT>(chunk.size()));
        chunk.clear();
    };
    // A range that reaches past the report is cut off at its last row.
    const int last = std::min(range.m_nEndRow, lastRow());
    bool going = true;
    for (int first = std::max(range.m_nRow, 0); going && first <= last; first += payloadexport::kChunkRows) {
        // The last chunk may be smaller: if a chunk were 100 rows, rows 0 to 249 would load as
        // 100, 100 and 50.
        const int count = std::min(payloadexport::kChunkRows, last - first + 1);
        m_pBuilder->LoadRows(first, count, CPayLoadRowBuilder::listScratch);
        for (const std::unique_ptr<CPayLoadDrawItem>& item : m_pBuilder->GetScratchItems()) {
            if (progress) {
                // Pending events are handled before the question, so that a click on Cancel can be
                // noticed. Returning here skips the flush and leaves an incomplete file, which the
                // caller has to discard.
                progress->StepIt();
                platform::PumpBusy();
                if (progress->IsCancelled())
                    return false;
            }
            if (!writer.Item(*item)) {
                going = false;
                break;
            }
        }
        flush();
        // Fewer rows than asked for means the builder has run out, so asking for later chunks
        // would be pointless.
        if (m_pBuilder->GetLoadedRowCount() < count)
            break;
    }
    // The loop flushes after each chunk, so this matters when it never ran: the title of a text
    // file is still written.
    flush();
    return true;
}

CPayLoadTextExporter::EResult CPayLoadTextExporter::Export(const std::string& chosen, const std::tm& when)
{
    if (m_nEndRow <= 0 || !m_pBuilder || !m_pSetting) {
        platform::ShowMessageBox(payloadexport::kNoDataText, payloadexport::kNoDataCaption, MB_OK | MB_ICONINFORMATION);
        return EResult::NoData;
    }
    const std::string path = payloadexport::ExportPath(chosen, m_options.m_nFileType);
    std::unique_ptr<platform::CReplacementFile> file;
    try {
        // The file is opened before the range is worked out, so a path that cannot be written is
        // reported first.
        file = std::make_unique<platform::CReplacementFile>(path.c_str());
    } catch (const CFileException& e) {
        platform::ShowMessageBox(e.GetErrorMessage().c_str(), payloadexport::kErrorCaption, MB_OK | MB_ICONSTOP);
        return EResult::CannotCreate;
    }
    std::string message;
    const std::optional<CPayLoadPosition> range = ResolveRange(&message);
    if (!range) {
        file->Discard();
        AfxMessageBox(message.c_str(), MB_OK);
        return EResult::InvalidRange;
    }
    // The resolved range is kept in the options, beside the choices it came from.
    m_options.m_position = *range;
    try {
        // Write steps once per item loaded, while the total is the builder's whole item count and
        // at least 1. A partial range therefore ends before the bar is full.
        std::unique_ptr<platform::IProgress> progress = platform::OpenProgress(
            {payloadexport::kProgressText, static_cast<UINT>(std::max(m_pBuilder->GetItemCount(), 1)), true});
        if (!Write(file->File(), *range, when, progress.get())) {
            // Cancelled: the older file stays as it was, and nothing half
            // written is left beside it.
            file->Discard();
            return EResult::Cancelled;
        }
        progress.reset();
        file->Commit();
    } catch (const CFileException& e) {
        // File errors from Write and from Commit both arrive here. The progress object is already
        // gone by then, so it is not open behind the message.
        file->Discard();
        platform::ShowMessageBox(e.GetErrorMessage().c_str(), payloadexport::kErrorCaption, MB_OK | MB_ICONSTOP);
        return EResult::CannotCreate;
    }
    return EResult::Written;
}

CPayLoadTextExporter::EResult CPayLoadTextExporter::Run(wxWindow* parent)
{
    if (m_nEndRow <= 0) {
        platform::ShowMessageBox(payloadexport::kNoDataText, payloadexport::kNoDataCaption, MB_OK | MB_ICONINFORMATION);
        return EResult::NoData;
    }
    // The types must be in m_options before these are copied into the dialog below.
    OfferTypes();
    CPayLoadSaveDlg dialog(parent);
    dialog.SetCursorAvailability(true, true, false);
    dialog.EnableSelectedSamples(m_bSelection);
    dialog.Options() = m_options;
    // Leaving without OK keeps m_options as they were. After OK the dialog's choices are copied
    // back and become the starting point of the next run.
    if (dialog.DoModal() != IDOK)
        return EResult::NothingChosen;
    // The busy cursor lasts until this function returns, so it covers the whole export.
    wxBusyCursor wait;
    m_options = dialog.Options();
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    // localtime_r fills the caller's own structure, not a shared static one.
    localtime_r(&now, &local);
    return Export(dialog.GetPathName().str(), local);
}
