// CRamPageModel: what the RAM editor shows of a memory image, page by page,
// and how an edit goes back into it, without a window.
//
// The grid has one row per record of the page (rows 1 .. Rows(); row 0 is
// the header) and two kinds of columns: the address columns (the record
// number split into the image's address groups, or one "Address" column)
// and the data columns (the record split into the image's columns, or one
// "Data" column). Each column has a width in bits and a radix (2, 10 or
// 16); a column starts in binary unless its width is a multiple of four.
// Edits change the image's buffer at once; only Program reaches the board.
#pragma once

#include "platform/Types.h"

#include <cstdint>
#include <string>
#include <vector>

class CHwRam;

class CRamPageModel
{
public:
    static constexpr int kMinPageSize = 10;
    static constexpr int kMaxPageSize = 1000;
    static constexpr int kDefaultPageSize = 256;

    struct SColumn
    {
        std::string header;
        int bits = 0;
        int radix = 2;
        // Column width in twips (1/15 of a pixel).
        int widthTwips = 0;
    };

    explicit CRamPageModel(CHwRam& image);

    CHwRam& Image() { return m_image; }

    // Builds the columns from the image's layout and shows page 0. The
    // image gets a buffer (cleared) first when it has none.
    void Build(bool addressFields, bool dataFields);
    bool AddressFields() const { return m_bAddressFields; }
    bool DataFields() const { return m_bDataFields; }

    // Keeps a page size of 10 .. 1000 records (and rebuilds); false, the
    // old size kept, for any other.
    bool SetPageSize(int size);
    int PageSize() const { return m_nPageSize; }
    int PageCount() const { return m_nPageCount; }
    int CurrentPage() const { return m_nPage; }
    int FirstRecord() const { return m_nFirst; }
    int Rows() const { return m_nRows; }

    int AddressColumns() const { return m_nAddressColumns; }
    int ColumnCount() const { return static_cast<int>(m_columns.size()); }
    const SColumn& Column(int c) const { return m_columns[static_cast<size_t>(c)]; }
    // The text of row (1 .. Rows()) and column; empty outside.
    std::string Cell(int row, int col) const;

    // Shows a page (only when it exists): false otherwise.
    bool ShowPage(int page);
    bool NextPage() { return ShowPage(m_nPage + 1); }
    bool PreviousPage() { return m_nPage > 0 && ShowPage(m_nPage - 1); }

    // Turns every row's text of a column into the next radix: 2 -> 16 ->
    // 10 -> 2.
    void CycleRadix(int col);

    // The text an editor hands back, as the cell keeps it: hexadecimal
    // padded with zeros (or cut to its rightmost digits) to the column's
    // digit count, binary to its width, decimal as typed.
    std::string EditedText(int col, const std::string& typed) const;
    // Stores an edited text in a data cell and commits the row into the
    // image. False for a header, address or missing cell.
    bool SetCell(int row, int col, const std::string& typed);
    // The record of the row as its data cells say, written into the image
    // buffer little-endian in the record width; the board is not written.
    void CommitRow(int row);

    // The cell the down arrow (next) and the up arrow (previous) go to from
    // a data cell: along the row, on to the next or previous row's data
    // cells, round from the last row to row 1 and back.
    void NextCell(int& row, int& col) const;
    void PreviousCell(int& row, int& col) const;

    // --- the board and files ----------------------------------------------------
    // Program: the whole image, or records from .. to of the image into
    // the same records of the board. Dump: the whole memory, or records
    // from .. to of the board into the same records of the image (the
    // other records keep their contents). False for a range outside the
    // memory or a failed transfer; the shown page is not refreshed.
    BOOL Program(bool all, int from, int to);
    BOOL Dump(bool all, int from, int to);
    // With all, the whole image (every record of the buffer) as an image
    // file, which Load reads back; else records from .. to as a range file.
    // An image without a buffer yet is saved as a cleared one. report says
    // what went into the file, or why nothing did.
    BOOL Save(const std::string& path, bool all, int from, int to, std::string& report);
    // The used bytes as a text dump (DumpText), for reading, not loading:
    // one line per whole group of 8 used bytes. With no whole group there is
    // nothing to show: no file is written and report says why.
    BOOL ExportText(const std::string& path, std::string& report);
    // Whether a chosen save name asks for the text dump (a ".txt" name).
    static bool IsTextDumpName(const std::string& path);
    // Loads a file the editor saves or a sample file: a range or image file
    // (a 32-bit byte count, then the bytes) into the records from record
    // first on (0 with all), or a ".smp_" sample file (its header, a word,
    // then a byte count and the bytes) from record 0 on. What passes the
    // memory's end is not loaded. False with a reason in error for a file
    // that cannot be read or is neither form; the image is then unchanged.
    BOOL Load(const std::string& path, bool all, int from, std::string& error);

    // The 64-bit value of a record of the image (little-endian, record
    // width bytes).
    std::uint64_t RecordValue(int record) const;
    void SetRecordValue(int record, std::uint64_t value);

private:
    std::string slice(const std::string& bits, int& pos, int width, int radix) const;
    std::string columnBits(int col, const std::string& text) const;

    CHwRam& m_image;
    bool m_bAddressFields = true;
    bool m_bDataFields = true;
    int m_nPageSize = kDefaultPageSize;
    int m_nPageCount = 0;
    int m_nPage = 0;
    int m_nFirst = 0;
    int m_nRows = 0;
    int m_nAddressColumns = 0;
    std::vector<SColumn> m_columns;
    // Row r - 1 of the page: its cells.
    std::vector<std::vector<std::string>> m_cells;
};

namespace ramtext {

// The value's lowest bits as binary digits (bits of them).
std::string ToBinary(std::uint64_t value, int bits);
// Binary digits as a value; characters other than 0 and 1 count as 0.
std::uint64_t FromBinary(const std::string& bits);
// Binary digits as upper-case hexadecimal digits, four bits a digit from
// the right.
std::string BinaryToHex(const std::string& bits);
// Hexadecimal digits as binary digits, four a digit (non-digits as 0).
std::string HexToBinary(const std::string& hex);
// Decimal digits as a value (stopping at the first non-digit).
std::uint64_t FromDecimal(const std::string& dec);

} // namespace ramtext
