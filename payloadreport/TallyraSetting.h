// CTallyraSetting: the display settings of a payload report view, kept in
// "TallyraSetting.cfg" of the configuration folder.
//
// File layout (little-endian, no header, no version):
//   DWORD data format (0 hexadecimal, 1 binary, 2 ASCII)
//   DWORD offset radix (0 hexadecimal, 3 decimal)
//   60 bytes  font record: height, width, escapement, orientation, weight
//             (32-bit each); italic, underline, strike-out, character set,
//             output precision, clip precision, quality, pitch and family
//             (8-bit each); face name (32 characters)
//   50 bytes  face name, NUL-terminated; on load it replaces the record's
//   DWORD show text panel, show offset, continuous view
//   DWORD bytes per row of hexadecimal, binary, ASCII rows
//   parameter flags: count (16-bit, or 0xFFFF then 32-bit), one byte each
//   reserved flags: the same form (written with a count of 0)
//
// The font record is the settings' own description of the font: the font
// the rows draw with is made from it, so a record read from a file is
// written back as it was. The default is 10 points (13 pixels at 96 dots
// an inch) of "Times New Roman", which resolves to Liberation Serif (the
// same metrics).
//
// Reading takes a file anyone may hand over: counts are checked against
// the file before anything is allocated, a face name longer than the record
// holds is cut to 31 characters, and a file that does not read whole, or
// holds values outside what the view can show (a data format other than 0
// to 2, a radix other than 0 and 3, a row width outside 1 to 2048, a font
// height or weight past any real font), leaves the defaults with every
// parameter shown. A stored flag list shorter than the document's
// parameters shows the ones it lacks.
#pragma once

#include "platform/Collections.h"
#include "platform/CString.h"
#include "platform/Object.h"
#include "platform/Types.h"

#include <memory>

class CArchive;
class CTallyraDoc;
class wxFont;

// The font description the settings store (a Windows logical font record).
struct STallyraLogFont
{
    static constexpr int kFaceSize = 32;  // characters of the face, NUL included

    LONG lfHeight = 0;  // negative: character height in pixels
    LONG lfWidth = 0;
    LONG lfEscapement = 0;
    LONG lfOrientation = 0;
    LONG lfWeight = 0;  // 400 normal, 700 bold
    BYTE lfItalic = 0;
    BYTE lfUnderline = 0;
    BYTE lfStrikeOut = 0;
    BYTE lfCharSet = 0;
    BYTE lfOutPrecision = 0;
    BYTE lfClipPrecision = 0;
    BYTE lfQuality = 0;
    BYTE lfPitchAndFamily = 0;
    char lfFaceName[kFaceSize] = {};

    // Stores a face name, cut to 31 characters.
    void SetFaceName(const char* face);
    bool operator==(const STallyraLogFont& other) const;
};

// The face the toolkit is asked for: "Times New Roman", "Arial" and
// "Courier New" (any case) give Liberation Serif, Sans and Mono; other
// faces stay as they are.
const char* ResolveTallyraFace(const char* face);

class CTallyraSetting : public CObject
{
    DECLARE_SERIAL(CTallyraSetting)
public:
    // The file name in the configuration folder.
    static constexpr const char* kFileName = "TallyraSetting.cfg";
    // The message when the file cannot be written.
    static constexpr const char* kSaveFailedText = "Can not save setting";
    static constexpr int kMinBytesPerRow = 1;
    static constexpr int kMaxBytesPerRow = 2048;
    // Bytes of the face-name field behind the font record.
    static constexpr int kFaceFieldSize = 50;

    enum DataFormat : int
    {
        formatHex = 0,
        formatBinary = 1,
        formatAscii = 2
    };
    enum OffsetRadix : int
    {
        radixHex = 0,
        radixDecimal = 3
    };

    CTallyraSetting();
    ~CTallyraSetting() override;
    CTallyraSetting(const CTallyraSetting& other);
    CTallyraSetting& operator=(const CTallyraSetting& other);

    // The 10-point "Times New Roman" of a new setting.
    static STallyraLogFont DefaultLogFont();

    // Stores or loads the file layout above. Loading throws the archive's
    // exceptions for a file that does not read whole or holds values out of
    // range; the object may be half filled then (LoadFromFile reads into a
    // copy).
    void Serialize(CArchive& ar) override;

    // Reads path. When it does not read, the values stay at their defaults
    // and the parameter flags become one 1 per parameter of doc (none
    // without a document). No message is shown.
    void LoadFromFile(const char* path, const CTallyraDoc* doc);
    // The same with the parameter count given.
    void LoadFromFile(const char* path, int paramCount);
    // Writes path beside it and renames it over (its mode kept). FALSE after
    // "Can not save setting" when it cannot be written; the old file stays.
    BOOL SaveToFile(const char* path) const;

    // True when the flag of the parameter is not 0. The caller keeps the
    // index inside the flag array.
    BOOL IsParamShown(int index) const { return m_paramFlags[index] != 0; }

    // The bytes per row of a data format (hexadecimal for any other than 1
    // and 2).
    int GetBytesPerRow(int format) const;
    // The bytes per row of the current data format.
    int GetCurrentBytesPerRow() const { return GetBytesPerRow(m_nDataFormat); }
    void SetBytesPerRow(int format, int bytes);

    const STallyraLogFont& GetLogFont() const { return m_logFont; }
    // Takes a new font description; the toolkit font is made again.
    void SetLogFont(const STallyraLogFont& font);
    // The toolkit font of the description (made on first use, so settings
    // can be read and written without a display).
    const wxFont& GetFont() const;

    int m_nDataFormat = formatHex;
    int m_nOffsetRadix = radixHex;
    BOOL m_bShowTextPanel = TRUE;
    BOOL m_bShowOffset = TRUE;
    BOOL m_bContinuousView = FALSE;
    int m_nHexBytesPerRow = 15;
    int m_nBinaryBytesPerRow = 8;
    int m_nAsciiBytesPerRow = 50;
    CByteArray m_paramFlags;
    CByteArray m_reservedFlags;

private:
    STallyraLogFont m_logFont;
    mutable std::unique_ptr<wxFont> m_pFont;
};
