/*
 * Turns the standard descriptor carried by a USB transfer into a stack of tables that can be
 * measured, drawn or written as text. SetTransfer takes the decoded descriptor and, for a
 * configuration, builds a block list for each class-specific descriptor the interpreter can
 * decode. measure and Draw branch on the descriptor's run-time type and descend from device to
 * configuration, interface, alternate setting and endpoint. Both reach the class blocks through
 * two shared cursors, so they must visit class descriptors in the order SetTransfer added them.
 * Draw also leaves behind the cell size that GetBounds uses and the block origins that DrawBlocks
 * and OnClick depend on.
 */
#include "app/model/DescriptorTable.h"

#include "app/descriptors/USBDescriptors.h"
#include "app/descriptors/USBStatusTable.h"
#include "app/model/DisplaySettings.h"
#include "app/model/HLDFieldBlockList.h"
#include "app/model/HLDInterpreter.h"
#include "app/model/HLDProtocolEndPoints.h"
#include "app/model/USBTransfer.h"
#include "platform/File.h"

#include <algorithm>
#include <numeric>
#include <vector>

namespace {

// Column widths in characters.
const int kDescriptorColumns[] = {6, 20, 6, 7, 55};
// Callers pass the column counts, 5 for the descriptor columns and 3 for these, as plain numbers
// beside the arrays. Adding or removing a column means changing those calls too.
const int kStatusColumns[] = {6, 7, 55};

// Row heights in text lines, heading row first.
const int kDeviceRows[] = {1, 1, 1, 1, 2, 1, 2, 1, 1, 1, 1, 1, 1, 1, 1};
const int kConfigurationRows[] = {1, 1, 1, 1, 1, 1, 1, 5, 2};
const int kInterfaceRows[] = {1, 1, 1, 1, 1, 1, 1, 1, 1, 1};
// The number of entries is also the number of rows drawn, so an entry has to exist for each row
// that the cell text supplies.
const int kEndpointRows[] = {1, 1, 1, 3, 4, 3, 2};
const int kQualifierRows[] = {1, 1, 1, 1, 2, 1, 2, 1, 1, 1};
const int kOTGRows[] = {1, 1, 1, 4};

// The characters of a string descriptor's text row.
constexpr int kStringLineWidth = 55;

// The bottom right of a table's last cell, relative to its origin: the
// title box and the gap below it, then the rows; 10 pixels of padding per
// cell.
CSize tableSize(const int* columns, int columnCount, const std::vector<int>& rows, int cw, int lh)
{
    // For an endpoint table with 8 by 16 pixel characters, the columns sum to 94 characters and
    // the 7 rows to 15 lines. That gives a width of 8 * 94 + 50 = 802 and a height of 13 + 16 * 16
    // + 70 = 339.
    const int widthChars = std::accumulate(columns, columns + columnCount, 0);
    const int lines = std::accumulate(rows.begin(), rows.end(), 0);
    // The extra line in 1 + lines is the title's. The 13 is the title box's 10 pixels of padding
    // plus a gap of 3, and drawTable must use the same numbers or the measured size no longer fits
    // the drawing.
    return CSize(cw * widthChars + 10 * columnCount, 13 + lh * (1 + lines) + 10 * static_cast<int>(rows.size()));
}

CSize descriptorTable(const int* rows, int rowCount, int cw, int lh)
{
    return tableSize(kDescriptorColumns, 5, std::vector<int>(rows, rows + rowCount), cw, lh);
}

// Takes the row count from the array's type, so a changed row array needs no second edit here.
template <size_t N>
CSize descriptorTable(const int (&rows)[N], int cw, int lh)
{
    return descriptorTable(rows, static_cast<int>(N), cw, lh);
}

// Row heights depend on the text: one line per row, except that the text row of an ordinary string
// grows with its length. Draw repeats this calculation for its own rows, so both must change
// together.
CSize stringTable(const CUSBDesString* text, int cw, int lh)
{
    std::vector<int> rows(static_cast<size_t>(std::max(0, text->GetRowCount())), 1);
    if (!text->IsLanguageList() && rows.size() > 3) {
        // The text row takes as many lines as its characters need.
        const int characters = (std::max(0, static_cast<int>(text->GetLength()) - 2) + 1) / 2;
        // The length less its 2 header bytes, halved and rounded up, is the number of two-byte
        // characters. A length of 122 gives 60 characters and (60 + 54) / 55 = 2 lines; an empty
        // string still gets one line.
        rows[3] = std::max(1, (characters + kStringLineWidth - 1) / kStringLineWidth);
    }
    return tableSize(kDescriptorColumns, 5, rows, cw, lh);
}

// Status rows are one line high. With 8 by 16 pixel characters, 4 rows measure 8 * 68 + 30 = 574
// by 13 + 16 * 5 + 40 = 133.
CSize statusTable(const CUSBStatusTable* status, int cw, int lh)
{
    return tableSize(kStatusColumns, 3, std::vector<int>(static_cast<size_t>(status->GetRowCount()), 1), cw, lh);
}

// Places b below a: 5 pixels gap, the wider of both.
void stack(CSize& a, const CSize& b)
{
    a.cy += 5 + b.cy;
    a.cx = std::max(a.cx, b.cx);
}

void writeText(CFile* file, const CString& text)
{
    // Writes the characters without a terminating zero; an empty text causes no write at all.
    if (!text.IsEmpty())
        file->Write(text.c_str(), static_cast<UINT>(text.GetLength()));
}

// One table as text: a title line, then per row a "------ Row n ------ "
// line and one "heading : text" line per column.
template <class CellText>
void writeTable(CFile* file, const CString& title, int lastRow, int columns, CellText cell)
{
    // The cell callback takes row, column and a flag that is true when a heading is wanted. Row 0
    // holds the headings, so the data starts at row 1.
    writeText(file, "\r\n" + title + "\r\n");
    // Headings are padded to the length of the last column's heading.
    const int width = cell(0, columns - 1, true).GetLength();
    // lastRow is included in the loop. Callers that know a row count with the heading in it
    // therefore pass the count less one.
    for (int row = 1; row <= lastRow; ++row) {
        writeText(file, FormatString("------ Row %d ------ ", row) + "\r\n");
        for (int column = 0; column < columns; ++column) {
            // The headings are fetched again for each row because they are repeated in front of
            // the values. One longer than the last column's heading is left as it is, so its colon
            // moves to the right.
            CString heading = cell(0, column, true);
            if (heading.GetLength() < width)
                heading += CString(' ', width - heading.GetLength());
            writeText(file, heading + " : " + cell(row, column, false) + "\r\n");
        }
        writeText(file, "\r\n");
    }
}

// Adapts a descriptor with the common five columns to writeTable. The heading flag is ignored
// because GetTableText gives headings and values alike, chosen by the row number.
template <class Record>
void writeRecord(CFile* file, const char* title, const Record* record, int lastRow)
{
    writeTable(file, title, lastRow, 5,
               [record](int row, int column, bool) { return record->GetTableText(row, column); });
}

void writeEndpoint(CFile* file, const CUSBDesEP* endpoint)
{
    // The title is a temporary whose characters are passed as a pointer. It lives until the whole
    // statement ends, so the pointer stays valid while the record is written, but writeRecord must
    // not keep it.
    writeRecord(file, FormatString("------ Table Name = %s Descriptor------ ", endpoint->GetLabel().c_str()), endpoint,
                CUSBDesEP::kRows);
}

} // namespace

CDescriptorTable::CDescriptorTable() = default;

CDescriptorTable::~CDescriptorTable()
{
    // The arrays hold plain pointers and do not delete their elements themselves.
    releaseBlocks();
}

// Frees the block lists before the packets they were built from. The flags are emptied in the same
// step, since a flag left at 1 would no longer have a block to stand for.
void CDescriptorTable::releaseBlocks()
{
    for (INT_PTR i = 0; i < m_classBlocks.GetSize(); ++i)
        delete m_classBlocks[i];
    m_classBlocks.RemoveAll();
    for (INT_PTR i = 0; i < m_classPackets.GetSize(); ++i)
        delete m_classPackets[i];
    m_classPackets.RemoveAll();
    m_decodedFlags.RemoveAll();
}

BOOL CDescriptorTable::IsValid() const
{
    // Needs both pointers: a transfer can be set and still have no standard descriptor to show.
    return m_pTransfer && m_pDecoded ? TRUE : FALSE;
}

// Returns TRUE whenever the transfer has a standard descriptor, whether or not any class
// descriptor was decoded. A null transfer clears the table and gives FALSE.
BOOL CDescriptorTable::SetTransfer(CUSBTransfer* transfer)
{
    // The transfer must be stored before any class descriptor is added, because
    // decodeClassDescriptor gets the interpreter from it.
    m_pTransfer = transfer;
    m_pDecoded = transfer ? transfer->GetStandardDescriptor() : nullptr;
    // Runs before the early returns so that blocks of the previous transfer do not survive into a
    // table that has none.
    releaseBlocks();
    if (!m_pDecoded)
        return FALSE;

    // Only a configuration carries class-specific descriptors.
    BOOL found = FALSE;
    const BYTE request = transfer->GetSetupRequest(&found);
    const BYTE type = transfer->GetSetupDescriptorType();
    auto* configuration = dynamic_cast<CUSBDesCfg*>(m_pDecoded);
    // Requests 6 and 7 are GET_DESCRIPTOR and SET_DESCRIPTOR in the USB standard. In the cases
    // that leave here the flags stay empty, so nextClassBlock gives null throughout and only the
    // plain tables appear.
    if (!configuration || transfer->GetSetupType() != 0 || !found || (request != 6 && request != 7) ||
        (type != DescConfiguration && type != DescOtherSpeedConfiguration))
        return TRUE;
    // The order from here on is a contract with measuring and drawing: first the configuration's
    // class descriptors, then for each alternate setting its own, followed by those of its
    // endpoints. Changing it in one place alone would attach blocks to the wrong tables.
    for (int i = 0; i < configuration->GetClassDescriptorCount(); ++i)
        addClassDescriptor(configuration->GetClassDescriptor(i));
    for (int n = 0; n < configuration->GetInterfaceCount(); ++n) {
        const CUSBDesInt* item = configuration->GetInterface(n);
        for (int a = 0; a < item->GetAlternateCount(); ++a) {
            const CUSBDesAlt* alternate = item->GetAlternate(a);
            for (int i = 0; i < alternate->GetClassDescriptorCount(); ++i)
                addClassDescriptor(alternate->GetClassDescriptor(i));
            for (int e = 0; e < alternate->GetNumEndpoints(); ++e) {
                const CUSBDesEP* endpoint = alternate->GetEndpoint(e);
                // An endpoint can be null. It adds no flags, and the measuring, drawing and text
                // passes skip it in the same way, which keeps the cursors in step.
                if (!endpoint)
                    continue;
                for (int i = 0; i < endpoint->GetClassDescriptorCount(); ++i)
                    addClassDescriptor(endpoint->GetClassDescriptor(i));
            }
        }
    }
    return TRUE;
}

// Adds exactly one flag per call, and a block list only when decoding produced packets. Three
// descriptors of which the second stays undecoded give the flags 1, 0, 1 and two block lists.
void CDescriptorTable::addClassDescriptor(const CUSBDesStandard* descriptor)
{
    CObArray packets;
    decodeClassDescriptor(descriptor, packets);
    if (packets.GetSize() == 0) {
        // The zero holds the descriptor's place; without it the flags of later descriptors would
        // move up by one.
        m_decodedFlags.Add(0);
        return;
    }
    // The block list lays the packets out; the table keeps them alive as
    // long as the blocks.
    auto* blocks = new CHLDFieldBlockList;
    blocks->Build(&packets, nullptr);
    m_classBlocks.Add(blocks);
    // Ownership passes to the table here. The local array goes away at the end of the method, and
    // releaseBlocks deletes the packets later.
    for (INT_PTR i = 0; i < packets.GetSize(); ++i)
        m_classPackets.Add(packets[i]);
    m_decodedFlags.Add(1);
}

// Reports failure only by leaving packets empty, which addClassDescriptor reads as undecoded.
void CDescriptorTable::decodeClassDescriptor(const CUSBDesStandard* descriptor, CObArray& packets)
{
    // The decoder assigned to the transfer's device decodes class-specific
    // descriptors: the user-defined decoding of an ASL script, or the HID
    // decoder for HID descriptors (type 0x21). Without an assignment the
    // descriptor stays undecoded and takes no room.
    const CHLDInterpreter* interpreter = m_pTransfer ? m_pTransfer->GetInterpreter() : nullptr;
    // The protocol entry serves only as a test that a decoder is assigned; the decoding itself
    // goes through the interpreter.
    const CHLDProtocolEndPoints* entry = interpreter ? interpreter->GetProtocolEntry() : nullptr;
    if (!entry || !descriptor)
        return;
    CByteArray bytes;
    descriptor->GetData(bytes);
    // The interface's class, subclass and protocol go along with the type, since the meaning of a
    // class-specific descriptor type depends on the class that defines it.
    interpreter->DecodeClassDescriptor(bytes, descriptor->GetDescriptorType(), descriptor->GetInterfaceClass(),
                                       descriptor->GetInterfaceSubClass(), descriptor->GetInterfaceProtocol(),
                                       packets);
}

BOOL CDescriptorTable::IsClassDecoded(int index) const
{
    // An index outside the flags counts as not decoded, so callers may ask about descriptors for
    // which SetTransfer recorded nothing.
    return index >= 0 && index < m_decodedFlags.GetSize() && m_decodedFlags[index] ? TRUE : FALSE;
}

// Must be called once for each class descriptor, decoded or not. The class cursor moves on every
// call and the block cursor only when a block is handed out, so the flags 1, 0, 1 yield block 0,
// null and block 1.
CHLDFieldBlockList* CDescriptorTable::nextClassBlock()
{
    const int flag = m_nClassCursor++;
    if (IsClassDecoded(flag) && m_nBlockCursor < m_classBlocks.GetSize())
        return static_cast<CHLDFieldBlockList*>(m_classBlocks[m_nBlockCursor++]);
    return nullptr;
}

// Adds the block height and a gap of 5 pixels for each decoded descriptor; an undecoded one uses
// up its flag but no room. The width is left alone, as drawBlocks also leaves the right edge
// alone.
void CDescriptorTable::addBlockHeights(CSize& size, int count, const Metrics& m)
{
    for (int i = 0; i < count; ++i)
        if (CHLDFieldBlockList* block = nextClassBlock())
            size.cy += 5 + block->GetExtent(m.cw, m.lh).cy;
}

CSize CDescriptorTable::measureEndpoint(const CUSBDesEP* endpoint, const Metrics& m)
{
    CSize size = descriptorTable(kEndpointRows, m.cw, m.lh);
    addBlockHeights(size, endpoint->GetClassDescriptorCount(), m);
    return size;
}

CSize CDescriptorTable::measureAlternate(const CUSBDesAlt* alternate, const Metrics& m)
{
    CSize size = descriptorTable(kInterfaceRows, m.cw, m.lh);
    // The setting's own class descriptors take their flags before its endpoints do, as in
    // SetTransfer.
    addBlockHeights(size, alternate->GetClassDescriptorCount(), m);
    for (int e = 0; e < alternate->GetNumEndpoints(); ++e)
        if (const CUSBDesEP* endpoint = alternate->GetEndpoint(e))
            stack(size, measureEndpoint(endpoint, m));
    return size;
}

// Each alternate setting brings its own gap of 5 pixels below it, so two settings of 300 pixels
// give 610. Without settings the size stays zero.
CSize CDescriptorTable::measureInterface(const CUSBDesInt* item, const Metrics& m)
{
    CSize size;
    for (int a = 0; a < item->GetAlternateCount(); ++a) {
        const CSize alternate = measureAlternate(item->GetAlternate(a), m);
        size.cy += alternate.cy + 5;
        size.cx = std::max(size.cx, alternate.cx);
    }
    return size;
}

CSize CDescriptorTable::measureConfiguration(const CUSBDesCfg* configuration, const Metrics& m)
{
    CSize size = descriptorTable(kConfigurationRows, m.cw, m.lh);
    if (configuration->HasOTGDescriptor())
        stack(size, descriptorTable(kOTGRows, m.cw, m.lh));
    // This has to come before the interfaces, whose blocks follow the configuration's in the
    // array. The OTG table above has no flag and does not touch the cursors.
    addBlockHeights(size, configuration->GetClassDescriptorCount(), m);
    for (int n = 0; n < configuration->GetInterfaceCount(); ++n)
        stack(size, measureInterface(configuration->GetInterface(n), m));
    return size;
}

// SetTransfer builds class blocks only when the decoded descriptor is itself a configuration, so
// configurations below a device measure as plain tables.
CSize CDescriptorTable::measureDevice(const CUSBDesDev* device, const Metrics& m)
{
    CSize size = descriptorTable(kDeviceRows, m.cw, m.lh);
    for (int c = 0; c < device->GetNumConfigurations(); ++c)
        if (const CUSBDesCfg* configuration = device->GetConfiguration(c))
            stack(size, measureConfiguration(configuration, m));
    return size;
}

// Restarts both cursors, so it can be repeated at will, but it must not run in the middle of a
// Draw, which walks the same cursors.
CSize CDescriptorTable::measure(const Metrics& m)
{
    m_nClassCursor = 0;
    m_nBlockCursor = 0;
    if (!m_pDecoded)
        return CSize();
    if (auto* device = dynamic_cast<const CUSBDesDev*>(m_pDecoded))
        return measureDevice(device, m);
    if (auto* configuration = dynamic_cast<const CUSBDesCfg*>(m_pDecoded))
        return measureConfiguration(configuration, m);
    if (auto* item = dynamic_cast<const CUSBDesInt*>(m_pDecoded))
        return measureInterface(item, m);
    if (auto* endpoint = dynamic_cast<const CUSBDesEP*>(m_pDecoded))
        return measureEndpoint(endpoint, m);
    if (dynamic_cast<const CUSBDesDevQualifier*>(m_pDecoded))
        return descriptorTable(kQualifierRows, m.cw, m.lh);
    if (auto* text = dynamic_cast<const CUSBDesString*>(m_pDecoded))
        return stringTable(text, m.cw, m.lh);
    if (dynamic_cast<const CUSBDesOTG*>(m_pDecoded))
        return descriptorTable(kOTGRows, m.cw, m.lh);
    if (auto* status = dynamic_cast<const CUSBStatusTable*>(m_pDecoded))
        return statusTable(status, m.cw, m.lh);
    // A descriptor without a record of its own has no table.
    return CSize();
}

// Gives the size for the given settings, independent of the settings and the cell size that
// drawing uses. Null settings give an empty size.
CSize CDescriptorTable::GetExtent(const CDisplaySettings* settings)
{
    if (!settings)
        return CSize();
    Metrics m{};
    settings->GetCharSize(m.cw, m.lh);
    CSize size = measure(m);
    // The height is rounded to whole viewer rows, unless little is left over.
    const int row = settings->m_nRowHeight + 5;
    // With a row of 25 pixels, a height of 339 leaves 14 and grows to 350, while 330 leaves 5 and
    // stays. The test on row also prevents a division by zero.
    if (row > 0 && size.cy % row > 10)
        size.cy = (size.cy / row + 1) * row;
    return size;
}

int CDescriptorTable::GetLineCount(const CDisplaySettings* settings)
{
    if (!settings)
        return 0;
    const int row = settings->m_nRowHeight + 5;
    const int height = GetExtent(settings).cy;
    // Rounds up without the tolerance of GetExtent, so a height of 330 that was left alone there
    // still counts as 14 rows of 25 pixels.
    return row > 0 ? (height + row - 1) / row : 0;
}

// Writes the interface table and then its endpoints. Class-specific descriptors do not appear in
// the text output, so this path needs no cursors.
void CDescriptorTable::writeAlternate(CFile* file, const CUSBDesAlt* alternate)
{
    writeRecord(file, "------ Table Name = Interface Descriptor ------ ", alternate, CUSBDesAlt::kRows);
    for (int e = 0; e < alternate->GetNumEndpoints(); ++e)
        if (const CUSBDesEP* endpoint = alternate->GetEndpoint(e))
            writeEndpoint(file, endpoint);
}

// The OTG table follows the configuration's own, the same place it has in the drawing.
void CDescriptorTable::writeConfiguration(CFile* file, const CUSBDesCfg* configuration)
{
    writeRecord(file, "------ Table Name = Configuration Descriptor ------ ", configuration, CUSBDesCfg::kRows);
    if (const CUSBDesOTG* otg = configuration->GetOTGDescriptor())
        writeRecord(file, "------ Table Name = OTG Descriptor ------ ", otg, CUSBDesOTG::kRows);
    for (int n = 0; n < configuration->GetInterfaceCount(); ++n) {
        const CUSBDesInt* item = configuration->GetInterface(n);
        for (int a = 0; a < item->GetAlternateCount(); ++a)
            writeAlternate(file, item->GetAlternate(a));
    }
}

// Writes the tables in the order they are drawn, branching on the run-time type as measure and
// Draw do. A descriptor of another type writes nothing.
void CDescriptorTable::WriteText(CFile* file)
{
    if (!file || !m_pDecoded)
        return;
    if (auto* device = dynamic_cast<const CUSBDesDev*>(m_pDecoded)) {
        writeRecord(file, "------ Table Name = Device Descriptor ------ ", device, CUSBDesDev::kRows);
        for (int c = 0; c < device->GetNumConfigurations(); ++c)
            if (const CUSBDesCfg* configuration = device->GetConfiguration(c))
                writeConfiguration(file, configuration);
    } else if (auto* configuration = dynamic_cast<const CUSBDesCfg*>(m_pDecoded)) {
        writeConfiguration(file, configuration);
    } else if (auto* item = dynamic_cast<const CUSBDesInt*>(m_pDecoded)) {
        for (int a = 0; a < item->GetAlternateCount(); ++a)
            writeAlternate(file, item->GetAlternate(a));
    } else if (auto* endpoint = dynamic_cast<const CUSBDesEP*>(m_pDecoded)) {
        writeEndpoint(file, endpoint);
    } else if (auto* qualifier = dynamic_cast<const CUSBDesDevQualifier*>(m_pDecoded)) {
        writeRecord(file, "------ Table Name = Devive Qualifier Descriptor ------ ", qualifier,
                    CUSBDesDevQualifier::kRows);
    } else if (auto* text = dynamic_cast<const CUSBDesString*>(m_pDecoded)) {
        // The headings are taken with a line width of 0, the cells with the
        // width of the drawn table.
        writeTable(file, "------ Table Name = String Descriptor ------ ", text->GetRowCount() - 1, 5,
                   [text](int row, int column, bool heading) {
                       return text->GetTableText(row, column, heading ? 0 : kStringLineWidth);
                   });
    } else if (auto* otg = dynamic_cast<const CUSBDesOTG*>(m_pDecoded)) {
        writeRecord(file, "------ Table Name = OTG Descriptor ------ ", otg, CUSBDesOTG::kRows);
    } else if (auto* status = dynamic_cast<const CUSBStatusTable*>(m_pDecoded)) {
        writeTable(file, "------ Table Name = " + status->GetTableName() + " ------ ", status->GetRowCount() - 1, 3,
                   [status](int row, int column, bool) { return status->GetTableText(row, column); });
    }
}

// --- drawing ---------------------------------------------------------------------------------------------

CPoint CDescriptorTable::drawTable(Pass& pass, int x, int y, const CString& title, const int* columns,
                                   int columnCount, const std::vector<int>& rows,
                                   const std::function<CString(int, int)>& cell)
{
    IHLDBlockPainter& painter = pass.painter;
    const int cw = pass.m.cw;
    const int lh = pass.m.lh;
    // The letter "X" of the context's font: the cell size of GetBounds.
    const CSize x0 = painter.TextExtent("X");
    // Kept after the drawing because GetBounds has no painter to measure text with.
    m_nCellWidth = x0.cx;
    m_nCellHeight = x0.cy;

    // Running sums of the column widths, one entry more than there are columns so that the last is
    // the table's width. Descriptor columns at 8 pixels a character give 0, 58, 228, 286, 352 and
    // 802.
    std::vector<int> lefts(static_cast<size_t>(columnCount) + 1, 0);
    for (int c = 0; c < columnCount; ++c)
        lefts[static_cast<size_t>(c) + 1] = lefts[static_cast<size_t>(c)] + cw * columns[c] + 10;
    const int width = lefts.back();

    // The title box: 30 characters wide, centred on the table.
    if (!pass.keepColours)
        painter.SetColours(kAccent, 0x00FFFFFF);
    // For a table 802 pixels wide at x = 0 with 8 pixel characters, the box starts at 401 - 120 =
    // 281 and is 240 wide.
    const int titleLeft = x + width / 2 - (kTitleChars * cw) / 2;
    const CRect titleBox(titleLeft, y, titleLeft + kTitleChars * cw, y + lh + 10);
    painter.Rectangle(titleBox);
    painter.DrawClippedText(title, titleBox);

    // The title box ends 3 pixels above this line. For y = 100 and 16 pixel lines the box ends at
    // 126 and the rows start at 129; an endpoint table then ends at 439, which is y plus its
    // measured 339.
    int top = y + 13 + lh;
    CPoint end(x + width, top);
    for (size_t r = 0; r < rows.size(); ++r) {
        // The heading row keeps the title's colours; the field rows are
        // black on white.
        if (r == 1 && !pass.keepColours)
            painter.SetColours(0x00FFFFFF, 0x00000000);
        const int bottom = top + lh * rows[r] + 10;
        for (int c = 0; c < columnCount; ++c) {
            const CRect box(x + lefts[static_cast<size_t>(c)], top, x + lefts[static_cast<size_t>(c) + 1], bottom);
            painter.Rectangle(box);
            // The inset of 5 pixels on each side uses up the 10 pixels of padding that were added
            // to each cell's width and height.
            painter.DrawText(cell(static_cast<int>(r), c), CRect(box.left + 5, box.top + 5, box.right - 5, box.bottom - 5),
                             false, false);
        }
        // Neighbouring rows share their borders.
        top = bottom;
        end.y = bottom;
    }
    return end;
}

// Draws the next count class descriptors below end and returns the new end. Only the bottom edge
// moves; a block wider than the table does not push the right edge out.
CPoint CDescriptorTable::drawBlocks(Pass& pass, int x, CPoint end, int count)
{
    for (int i = 0; i < count; ++i) {
        CHLDFieldBlockList* block = nextClassBlock();
        if (!block)
            continue;
        // The origin stays with the block after this pass, so a later DrawBlocks or OnClick finds
        // it where it was last drawn.
        block->SetOrigin(x, end.y + 5);
        const CPoint drawn = block->Draw(pass.painter);
        end.y = drawn.y;
    }
    return end;
}

CPoint CDescriptorTable::drawEndpoint(Pass& pass, int x, int y, const CUSBDesEP* endpoint)
{
    const CPoint end = drawTable(pass, x, y, endpoint->GetLabel() + " Descriptor", kDescriptorColumns, 5,
                                 std::vector<int>(std::begin(kEndpointRows), std::end(kEndpointRows)),
                                 [endpoint](int r, int c) { return endpoint->GetTableText(r, c); });
    return drawBlocks(pass, x, end, endpoint->GetClassDescriptorCount());
}

CPoint CDescriptorTable::drawAlternate(Pass& pass, int x, int y, const CUSBDesAlt* alternate)
{
    CPoint end = drawTable(pass, x, y, "Interface Descriptor", kDescriptorColumns, 5,
                           std::vector<int>(std::begin(kInterfaceRows), std::end(kInterfaceRows)),
                           [alternate](int r, int c) { return alternate->GetTableText(r, c); });
    // Draws the blocks between the interface table and its endpoints, which is both their place on
    // screen and their turn in the cursor order.
    end = drawBlocks(pass, x, end, alternate->GetClassDescriptorCount());
    for (int e = 0; e < alternate->GetNumEndpoints(); ++e)
        if (const CUSBDesEP* endpoint = alternate->GetEndpoint(e)) {
            const CPoint next = drawEndpoint(pass, x, end.y + 5, endpoint);
            // The right edge keeps the widest table so far, while the bottom is that of the item
            // drawn last.
            end = CPoint(std::max(end.x, next.x), next.y);
        }
    return end;
}

CPoint CDescriptorTable::drawInterface(Pass& pass, int x, int y, const CUSBDesInt* item)
{
    // Without alternate settings nothing is drawn: the next item takes
    // this one's place.
    CPoint end(x, y - 5);
    for (int a = 0; a < item->GetAlternateCount(); ++a) {
        const CPoint next = drawAlternate(pass, x, end.y + 5, item->GetAlternate(a));
        end = CPoint(std::max(end.x, next.x), next.y);
    }
    return end;
}

CPoint CDescriptorTable::drawConfiguration(Pass& pass, int x, int y, const CUSBDesCfg* configuration)
{
    CPoint end = drawTable(pass, x, y, "Configuration Descriptor", kDescriptorColumns, 5,
                           std::vector<int>(std::begin(kConfigurationRows), std::end(kConfigurationRows)),
                           [configuration](int r, int c) { return configuration->GetTableText(r, c); });
    if (configuration->HasOTGDescriptor()) {
        const CUSBDesOTG* otg = configuration->GetOTGDescriptor();
        const CPoint next = drawTable(pass, x, end.y + 5, "OTG Descriptor", kDescriptorColumns, 5,
                                      std::vector<int>(std::begin(kOTGRows), std::end(kOTGRows)),
                                      [otg](int r, int c) { return otg->GetTableText(r, c); });
        end = CPoint(std::max(end.x, next.x), next.y);
    }
    // As in measureConfiguration, the configuration's blocks come before those of its interfaces.
    end = drawBlocks(pass, x, end, configuration->GetClassDescriptorCount());
    for (int n = 0; n < configuration->GetInterfaceCount(); ++n) {
        const CPoint next = drawInterface(pass, x, end.y + 5, configuration->GetInterface(n));
        end = CPoint(std::max(end.x, next.x), next.y);
    }
    return end;
}

CPoint CDescriptorTable::drawDevice(Pass& pass, int x, int y, const CUSBDesDev* device)
{
    CPoint end = drawTable(pass, x, y, "Device Descriptor", kDescriptorColumns, 5,
                           std::vector<int>(std::begin(kDeviceRows), std::end(kDeviceRows)),
                           [device](int r, int c) { return device->GetTableText(r, c); });
    for (int c = 0; c < device->GetNumConfigurations(); ++c)
        if (const CUSBDesCfg* configuration = device->GetConfiguration(c)) {
            const CPoint next = drawConfiguration(pass, x, end.y + 5, configuration);
            end = CPoint(std::max(end.x, next.x), next.y);
        }
    return end;
}

// Returns the bottom right corner of what was drawn, or (0, 0) when settings or descriptor are
// missing. With keepContextColours the painter's current colours are used throughout the tables.
CPoint CDescriptorTable::Draw(IHLDBlockPainter& painter, bool keepContextColours)
{
    if (!m_pSettings || !m_pDecoded)
        return CPoint(0, 0);
    Pass pass{painter, {}, keepContextColours};
    m_pSettings->GetCharSize(pass.m.cw, pass.m.lh);
    // A new pass starts at the first class descriptor; cursors left at the end by an earlier
    // measure or Draw would yield no blocks.
    m_nClassCursor = 0;
    m_nBlockCursor = 0;
    const int x = m_nOriginX;
    const int y = m_nOriginY;
    if (auto* device = dynamic_cast<const CUSBDesDev*>(m_pDecoded))
        return drawDevice(pass, x, y, device);
    if (auto* configuration = dynamic_cast<const CUSBDesCfg*>(m_pDecoded))
        return drawConfiguration(pass, x, y, configuration);
    if (auto* item = dynamic_cast<const CUSBDesInt*>(m_pDecoded)) {
        const CPoint end = drawInterface(pass, x, y, item);
        // drawInterface ends 5 pixels above its start when there are no alternate settings. Here
        // no next item makes up for that, so the origin itself is returned.
        return item->GetAlternateCount() > 0 ? end : CPoint(x, y);
    }
    if (auto* endpoint = dynamic_cast<const CUSBDesEP*>(m_pDecoded))
        return drawEndpoint(pass, x, y, endpoint);
    if (auto* qualifier = dynamic_cast<const CUSBDesDevQualifier*>(m_pDecoded))
        return drawTable(pass, x, y, "Device Qualifier Descriptor", kDescriptorColumns, 5,
                         std::vector<int>(std::begin(kQualifierRows), std::end(kQualifierRows)),
                         [qualifier](int r, int c) { return qualifier->GetTableText(r, c); });
    if (auto* text = dynamic_cast<const CUSBDesString*>(m_pDecoded)) {
        // These heights must equal those of stringTable, or the drawn table would not match the
        // extent reported for it.
        std::vector<int> rows(static_cast<size_t>(std::max(0, text->GetRowCount())), 1);
        if (!text->IsLanguageList() && rows.size() > 3) {
            const int characters = (std::max(0, static_cast<int>(text->GetLength()) - 2) + 1) / 2;
            rows[3] = std::max(1, (characters + kStringLineWidth - 1) / kStringLineWidth);
        }
        return drawTable(pass, x, y, "String Descriptor", kDescriptorColumns, 5, rows,
                         [text](int r, int c) { return text->GetTableText(r, c, kStringLineWidth); });
    }
    if (auto* otg = dynamic_cast<const CUSBDesOTG*>(m_pDecoded))
        return drawTable(pass, x, y, "OTG Descriptor", kDescriptorColumns, 5,
                         std::vector<int>(std::begin(kOTGRows), std::end(kOTGRows)),
                         [otg](int r, int c) { return otg->GetTableText(r, c); });
    if (auto* status = dynamic_cast<const CUSBStatusTable*>(m_pDecoded))
        return drawTable(pass, x, y, status->GetTableName(), kStatusColumns, 3,
                         std::vector<int>(static_cast<size_t>(std::max(0, status->GetRowCount())), 1),
                         [status](int r, int c) { return status->GetTableText(r, c); });
    return CPoint(x, y);
}

// Repaints the class blocks without the tables around them. It sets no origins, so it relies on an
// earlier Draw having placed the blocks.
void CDescriptorTable::DrawBlocks(IHLDBlockPainter& painter)
{
    for (INT_PTR i = 0; i < m_classBlocks.GetSize(); ++i)
        static_cast<CHLDFieldBlockList*>(m_classBlocks[i])->Draw(painter);
}

// Measures with the cell size of the last drawing rather than with display settings, and without
// the rounding to viewer rows that GetExtent applies.
CRect CDescriptorTable::GetBounds()
{
    const CSize size = measure(Metrics{m_nCellWidth, m_nCellHeight});
    return CRect(m_nOriginX, m_nOriginY, m_nOriginX + size.cx, m_nOriginY + size.cy);
}

// Offers the click to the blocks in turn and stops at the first that returns a value other than 0;
// 0 means that no block took it. The tables themselves do not react to clicks.
int CDescriptorTable::OnClick(int x, int y)
{
    for (INT_PTR i = 0; i < m_classBlocks.GetSize(); ++i)
        if (const int taken = static_cast<CHLDFieldBlockList*>(m_classBlocks[i])->OnClick(x, y))
            return taken;
    return 0;
}
