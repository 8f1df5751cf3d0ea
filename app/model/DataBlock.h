// CDataBlock: a named string of bits in which any bit may be don't care.
//
// The bits are kept as characters, one per bit: '0', '1' or 'X' (don't
// care). Byte k of the block is formed by characters 8k to 8k+7, the first
// of them the most significant bit. Payloads of packets, patterns and
// program transfers refer to a block by its index in a collection
// (CDataBlockList) instead of holding the bytes themselves.
//
// Besides its archive record a block has a flat form for the clipboard
// (format "Data Block") and three text forms in which it is imported and
// exported: the bytes of any file (ASCII), binary text and hex text.
#pragma once

#include "platform/CString.h"
#include "platform/Object.h"
#include "platform/Types.h"

#include <cstddef>
#include <vector>

class CFile;

class CDataBlock : public CObject
{
public:
    // The longest block the pattern generators and the editor's byte
    // edits make, in bytes.
    static constexpr DWORD kMaxBytes = 1023;
    // The clipboard format of the flat form.
    static constexpr const char* kClipboardFormat = "Data Block";
    // A bit marked for removal between MarkDeleted and RemoveMarked.
    static constexpr char kDeletedMark = static_cast<char>(0xFF);

    // What CheckRange checks for.
    enum ECheckMode
    {
        CheckInsert = 0,
        CheckOverwrite = 1
    };
    // The text forms a block is read from.
    enum ETextKind
    {
        TextAscii = 0,
        TextBinary = 1,
        TextHex = 2
    };

    static constexpr const char* kPositionErrorText = "Incorrect Position:\nThe position is out of range.";
    static constexpr const char* kTooLargeText = "File is too large to Import,Only part of it will be Imported";
    static constexpr const char* kClipboardErrorText = "Can't copy from clipboard!";
    static constexpr const char* kAsciiProgressText = "Loading data as text file";
    // "Data Length Error :" with the limit.
    static CString LengthErrorText();
    // The message of a read of that kind that failed ("Invalid format:..."),
    // empty for another kind.
    static CString ReadFailureText(int kind);

    CDataBlock() = default;
    ~CDataBlock() override = default;
    CDataBlock(const CDataBlock& other) : CObject() { *this = other; }
    // Copies the format word, the name, the bits and both error flags.
    CDataBlock& operator=(const CDataBlock& other);

    // The record: u32 format word, u32 bit count N, the name, N bit
    // characters. A bit count the archive cannot hold throws
    // CArchiveException before anything is allocated; the block changes
    // only when the whole record was read.
    void Serialize(CArchive& ar) override;

    // The bit characters as a string, most significant bit of byte 0 first.
    CString GetDataString() const;
    // TRUE when any bit is don't care.
    BOOL HasDontCare() const;
    // The number of bits.
    DWORD GetBitLength() const { return static_cast<DWORD>(m_bits.size()); }
    // Sets the number of bits: a shorter block loses its last bits, a
    // longer one gains '0' bits at its end.
    void SetBitLength(DWORD bits);
    // The bits as upper-case hex digits, one per four bits; bits after the
    // last whole group of four are left out. Empty when the block holds a
    // don't-care bit or fewer than four bits.
    CString GetHexString() const;

    const CString& GetName() const { return m_strName; }
    void SetName(const CString& name) { m_strName = name; }

    // Inserts count bit characters at byte position bytePos: the new bits
    // are the first 8 x bytePos characters, then the given ones, then the
    // rest. A position beyond the block appends.
    void InsertBits(const char* bits, DWORD count, DWORD bytePos);
    // The given count characters replace those from 8 x bytePos on; the
    // block grows when they reach past its end (a gap before them is filled
    // with '0').
    void OverwriteBits(const char* bits, DWORD count, DWORD bytePos);

    // Whether byteCount bytes may go in at byte position bytePos (mode: an
    // ECheckMode). Clears both flags, then, with L the whole bytes of the
    // block, sets the position flag when bytePos > L and the length flag
    // when the block would pass kMaxBytes (insert: L + byteCount; overwrite:
    // bytePos + byteCount). Each flag set shows its message at once,
    // position first. TRUE when neither is set.
    BOOL CheckRange(DWORD byteCount, DWORD bytePos, int mode);
    BOOL HasPositionError() const { return m_bPositionError; }
    BOOL HasLengthError() const { return m_bLengthError; }

    // Marks the bits of byteCount bytes from byte bytePos deleted, the count
    // cut to the whole bytes after bytePos; nothing when bytePos lies beyond
    // the bits. RemoveMarked then takes the marked bits out.
    void MarkDeleted(DWORD bytePos, DWORD byteCount);
    void RemoveMarked();

    // --- flat form (clipboard) -------------------------------------------------
    // u32 format word, u32 bit count N, u32 name length M, the M name
    // characters, the N bit characters; all little-endian, 12 + M + N bytes.
    size_t GetBufferSize() const;
    void SaveToBuffer(BYTE* buffer) const;
    std::vector<BYTE> SaveToBuffer() const;
    // Replaces format word, name and bits with those of a flat form of size
    // bytes. A form whose lengths reach past its size, or whose bits are not
    // '0', '1' or 'X', is refused (FALSE, the block as it was) before
    // anything is allocated for it.
    BOOL LoadFromBuffer(const BYTE* buffer, size_t size);
    // The flat form on the clipboard under kClipboardFormat. FALSE when the
    // clipboard could not be set.
    BOOL CopyToClipboard() const;
    // The block from the clipboard's kClipboardFormat data; without such data,
    // or with data that LoadFromBuffer refuses, "Can't copy from clipboard!"
    // is shown and the result is FALSE.
    BOOL PasteFromClipboard();

    // --- text forms ------------------------------------------------------------
    // Each reads the file from its position to its end and, on success,
    // replaces the bits; a failed read leaves the block as it was. File
    // errors pass through as CFileException.
    //
    // Every byte as eight bits, most significant first. An input of more
    // than 150 KB shows "File is too large..." and only its first 153,600
    // bytes are read. A progress window ("Loading data as text file") moves
    // with every byte; every 1000 bytes the user interface is pumped and a
    // Cancel stops the read, keeping the bytes read. Always TRUE.
    BOOL ReadAsciiFile(CFile& file);
    // '0', '1', 'X' or 'x' (as 'X'); tab, line feed, carriage return and
    // space skipped; ';' starts a comment that runs to the end of the line.
    // Any other character fails the read.
    BOOL ReadBinaryText(CFile& file);
    // A hex digit gives four bits, 'X' or 'x' four 'X'; '?' starts an
    // explicit nibble: on to the next '(', exactly four bit characters
    // (blanks between them skipped), on to the next ')'. NUL, tab, line
    // feed, carriage return and space skipped; ';' starts a comment that
    // runs to the end of the line. Any other character, or an input that
    // ends inside a nibble, fails the read.
    BOOL ReadHexText(CFile& file);
    // Each whole byte as its eight bit characters followed by a tab, or by
    // a carriage return and line feed after every bytesPerLine-th byte.
    void WriteBinaryText(CFile& file, int bytesPerLine) const;
    // Each whole byte as two nibbles (a hex digit, 'X' for four 'X', else
    // "?(" its four bits ")") padded with spaces to 16 characters, or, after
    // every bytesPerLine-th byte, unpadded and followed by a carriage return
    // and line feed.
    void WriteHexText(CFile& file, int bytesPerLine) const;
    // The bit characters of each text form as written to a file.
    CString BinaryText(int bytesPerLine) const;
    CString HexText(int bytesPerLine) const;
    // Replaces the bits with the clipboard's text (up to a NUL) read in the
    // form of kind (an ETextKind). No text on the clipboard shows "Can't
    // copy from clipboard!", text that does not follow the form the message
    // of its kind; both give FALSE and leave the block as it was.
    BOOL PasteText(int kind);

    // Stored, loaded and copied with the block, never interpreted.
    DWORD m_dwFormat = 1;

private:
    std::vector<char> m_bits;
    CString m_strName;
    BOOL m_bPositionError = FALSE;
    BOOL m_bLengthError = FALSE;
};
