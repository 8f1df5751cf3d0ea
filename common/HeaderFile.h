// CHeaderFile: the 208-byte signature header at the start of the suite's
// project, trace, data-block, curve, report, scan and settings files.
//
// Stored as raw bytes through an archive, no length prefixes:
//
//   offset  size  field
//        0    64  family text ("USB" in all files of the suite)
//       64    64  type text: the kind of document
//      128    16  version text: a decimal number
//      144    64  reserved: written as zeros, read and kept, never interpreted
//
// Each text is NUL-terminated inside its field and NUL-padded, so the
// family and type hold at most 63 characters and the version at most 15.
//
// Reading a file: construct with the family, Serialize from the archive,
// then CheckAndShowMessage with the expected type and the reader's own
// current version; only on true go on with the rest of the file. Writing:
// construct, Initialize with the type and the current version, Serialize
// into the archive, then the document's own data.
#pragma once

#include "platform/CString.h"

class CArchive;

class CHeaderFile
{
public:
    static constexpr UINT FamilySize = 64;
    static constexpr UINT TypeSize = 64;
    static constexpr UINT VersionSize = 16;
    static constexpr UINT ReservedSize = 64;
    static constexpr UINT HeaderSize = FamilySize + TypeSize + VersionSize + ReservedSize;

    // The family is the one expected of files read, and the one written.
    explicit CHeaderFile(const CString& family);
    CHeaderFile(const CHeaderFile& other);
    CHeaderFile& operator=(const CHeaderFile& other);
    virtual ~CHeaderFile();

    // Sets the family field to the expected family and copies the type and
    // version texts (with their NUL) into their fields, cut to the fields'
    // limits; the rest of those two fields keeps what it held. The reserved
    // field is not touched.
    void Initialize(const char* type, const char* version);

    // Storing writes the 208 bytes and returns true. Loading reads them and
    // returns true; a header that comes short (a file of fewer than 208
    // bytes) is refused with "Invalid file format." and false, leaving the
    // header as it was.
    virtual bool Serialize(CArchive& ar);

    // True when the family and type fields equal the expected family and
    // the given type (exact, case-sensitive) and the stored version is not
    // greater than the given one (both read as decimal numbers). No message.
    bool Check(const char* type, const char* version) const;
    // As Check; a family or type mismatch shows "Invalid file format.", a
    // newer stored version "Invalid file version.".
    bool CheckAndShowMessage(const char* type, const char* version);

    // The fields' texts (up to their NUL, at most the field's size).
    CString GetFamily() const;
    CString GetType() const;
    CString GetVersion() const;
    const CString& GetExpectedFamily() const { return m_strFamily; }

    // A text read as the C library's atoi reads it: leading white space,
    // an optional sign, digits up to the first other character; no digits
    // count as 0. Reads at most size characters.
    static long long ReadVersionNumber(const char* text, size_t size);

protected:
    // Tells the user that the header is refused. The library's class shows
    // the message in a box titled "Error"; truncated is set when the header
    // came short while loading.
    virtual void ReportInvalid(const char* message, bool truncated);

private:
    CString m_strFamily;
    char m_type[TypeSize];
    char m_version[VersionSize];
    char m_reserved[ReservedSize];
    char m_family[FamilySize];
};
