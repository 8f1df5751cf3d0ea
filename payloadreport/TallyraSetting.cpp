/*
 * Reads, writes and copies the display settings of a report view: data format, offset radix, row
 * widths, font and flag lists. One routine, Serialize, defines the stored layout for both
 * directions, so its two halves must name the same items in the same order. Loading fills a
 * separate object and takes it over only when the whole file was read and accepted; otherwise the
 * settings become the defaults. The font is kept as a plain record, and the toolkit font is built
 * from it on first use and dropped whenever the record is set.
 */
#include "payloadreport/TallyraSetting.h"

#include "payloadreport/TallyraDoc.h"

#include "platform/Archive.h"
#include "platform/File.h"
#include "platform/MessageBox.h"
#include "platform/ReplaceFile.h"

#include <wx/font.h>

#include <cstring>
#include <strings.h>
#include <sys/stat.h>

IMPLEMENT_SERIAL(CTallyraSetting, CObject, 0)

namespace {

// Heights and weights no real font has: a file holding them is refused.
constexpr LONG kMaxFontHeight = 1000;
constexpr LONG kMaxFontWeight = 1000;
// Ten points at 96 dots an inch, as a character height in pixels.
constexpr LONG kDefaultFontHeight = -13;
constexpr LONG kNormalWeight = 400;

// The count goes first, then one byte a flag; an empty list is stored as its count alone.
void StoreFlags(CArchive& ar, const CByteArray& flags)
{
    ar.WriteCount(static_cast<DWORD_PTR>(flags.GetSize()));
    if (!flags.IsEmpty())
        ar.Write(flags.GetData(), static_cast<UINT>(flags.GetSize()));
}

void LoadFlags(CArchive& ar, CByteArray& flags)
{
    // The count comes from the file, so it is checked against what the archive still holds before
    // SetSize allocates for it.
    const DWORD_PTR count = ar.ReadCount();
    ar.RequireRemaining(count, 1);
    flags.SetSize(static_cast<INT_PTR>(count));
    if (count)
        ar.EnsureRead(flags.GetData(), static_cast<UINT>(count));
}

// Written field by field, so padding in the struct never reaches the file. LoadLogFont must read
// the same fields in this order, and the name always takes kFaceSize bytes, however short it is.
void StoreLogFont(CArchive& ar, const STallyraLogFont& f)
{
    ar << f.lfHeight << f.lfWidth << f.lfEscapement << f.lfOrientation << f.lfWeight;
    ar << f.lfItalic << f.lfUnderline << f.lfStrikeOut << f.lfCharSet << f.lfOutPrecision << f.lfClipPrecision
       << f.lfQuality << f.lfPitchAndFamily;
    ar.Write(f.lfFaceName, STallyraLogFont::kFaceSize);
}

void LoadLogFont(CArchive& ar, STallyraLogFont& f)
{
    ar >> f.lfHeight >> f.lfWidth >> f.lfEscapement >> f.lfOrientation >> f.lfWeight;
    ar >> f.lfItalic >> f.lfUnderline >> f.lfStrikeOut >> f.lfCharSet >> f.lfOutPrecision >> f.lfClipPrecision >>
        f.lfQuality >> f.lfPitchAndFamily;
    ar.EnsureRead(f.lfFaceName, STallyraLogFont::kFaceSize);
    // The stored bytes may fill the whole array, so the last one is forced to zero before the name
    // is used as a string.
    f.lfFaceName[STallyraLogFont::kFaceSize - 1] = '\0';
}

bool IsRowWidth(int bytes)
{
    return bytes >= CTallyraSetting::kMinBytesPerRow && bytes <= CTallyraSetting::kMaxBytesPerRow;
}

} // namespace

void STallyraLogFont::SetFaceName(const char* face)
{
    // Clearing the whole array first supplies the terminator, since at most kFaceSize - 1
    // characters are copied, and leaves no rest of a longer earlier name. A null face gives an
    // empty name.
    std::memset(lfFaceName, 0, sizeof lfFaceName);
    if (face)
        std::memcpy(lfFaceName, face, strnlen(face, kFaceSize - 1));
}

// Names are compared only up to their terminator, so differing bytes behind it don't make two
// fonts unequal.
bool STallyraLogFont::operator==(const STallyraLogFont& o) const
{
    return lfHeight == o.lfHeight && lfWidth == o.lfWidth && lfEscapement == o.lfEscapement &&
           lfOrientation == o.lfOrientation && lfWeight == o.lfWeight && lfItalic == o.lfItalic &&
           lfUnderline == o.lfUnderline && lfStrikeOut == o.lfStrikeOut && lfCharSet == o.lfCharSet &&
           lfOutPrecision == o.lfOutPrecision && lfClipPrecision == o.lfClipPrecision && lfQuality == o.lfQuality &&
           lfPitchAndFamily == o.lfPitchAndFamily && std::strncmp(lfFaceName, o.lfFaceName, kFaceSize) == 0;
}

// Maps three common Windows faces, in any letter case, to the Liberation fonts with the same
// character widths. Other names come back as the caller's own pointer, so the result lives no
// longer than the argument.
const char* ResolveTallyraFace(const char* face)
{
    if (!face)
        return "";
    if (strcasecmp(face, "Times New Roman") == 0)
        return "Liberation Serif";
    if (strcasecmp(face, "Arial") == 0)
        return "Liberation Sans";
    if (strcasecmp(face, "Courier New") == 0)
        return "Liberation Mono";
    return face;
}

CTallyraSetting::CTallyraSetting() : m_logFont(DefaultLogFont()) {}

CTallyraSetting::~CTallyraSetting() = default;

CTallyraSetting::CTallyraSetting(const CTallyraSetting& other) : CObject()
{
    *this = other;
}

CTallyraSetting& CTallyraSetting::operator=(const CTallyraSetting& other)
{
    if (this == &other)
        return *this;
    m_nDataFormat = other.m_nDataFormat;
    m_nOffsetRadix = other.m_nOffsetRadix;
    m_bShowTextPanel = other.m_bShowTextPanel;
    m_bShowOffset = other.m_bShowOffset;
    m_bContinuousView = other.m_bContinuousView;
    m_nHexBytesPerRow = other.m_nHexBytesPerRow;
    m_nBinaryBytesPerRow = other.m_nBinaryBytesPerRow;
    m_nAsciiBytesPerRow = other.m_nAsciiBytesPerRow;
    m_paramFlags.Copy(other.m_paramFlags);
    m_reservedFlags.Copy(other.m_reservedFlags);
    // Goes through SetLogFont so that the font built from the old record is dropped; each object
    // builds its own.
    SetLogFont(other.m_logFont);
    return *this;
}

STallyraLogFont CTallyraSetting::DefaultLogFont()
{
    STallyraLogFont font;
    font.lfHeight = kDefaultFontHeight;
    font.lfWeight = kNormalWeight;
    font.SetFaceName("Times New Roman");
    return font;
}

// An unknown format counts as hex here and in SetBytesPerRow, so both reach the same field.
int CTallyraSetting::GetBytesPerRow(int format) const
{
    switch (format) {
    case formatBinary:
        return m_nBinaryBytesPerRow;
    case formatAscii:
        return m_nAsciiBytesPerRow;
    default:
        return m_nHexBytesPerRow;
    }
}

void CTallyraSetting::SetBytesPerRow(int format, int bytes)
{
    switch (format) {
    case formatBinary:
        m_nBinaryBytesPerRow = bytes;
        break;
    case formatAscii:
        m_nAsciiBytesPerRow = bytes;
        break;
    default:
        m_nHexBytesPerRow = bytes;
        break;
    }
}

void CTallyraSetting::SetLogFont(const STallyraLogFont& font)
{
    m_logFont = font;
    m_logFont.lfFaceName[STallyraLogFont::kFaceSize - 1] = '\0';
    // Without this, GetFont would go on returning the font built from the previous record.
    m_pFont.reset();
}

// The reference holds only until the next SetLogFont, which assignment and loading also call.
const wxFont& CTallyraSetting::GetFont() const
{
    if (!m_pFont) {
        // The sign of the height is dropped and zero means the default: -13 and 0 both give 13
        // pixels, 20 gives 20.
        const int pixels = m_logFont.lfHeight == 0 ? -kDefaultFontHeight
                                                   : static_cast<int>(m_logFont.lfHeight < 0 ? -m_logFont.lfHeight
                                                                                             : m_logFont.lfHeight);
        wxFontInfo info(wxSize(0, pixels));
        info.FaceName(ResolveTallyraFace(m_logFont.lfFaceName))
            .Italic(m_logFont.lfItalic != 0)
            .Underlined(m_logFont.lfUnderline != 0)
            .Strikethrough(m_logFont.lfStrikeOut != 0)
            .Weight(m_logFont.lfWeight > 0 ? static_cast<int>(m_logFont.lfWeight) : kNormalWeight);
        m_pFont = std::make_unique<wxFont>(info);
    }
    return *m_pFont;
}

void CTallyraSetting::Serialize(CArchive& ar)
{
    if (ar.IsStoring()) {
        ar << m_nDataFormat << m_nOffsetRadix;
        StoreLogFont(ar, m_logFont);
        // The name is stored a second time in a wider field, zero-filled so that the bytes behind
        // it are defined.
        char face[kFaceFieldSize] = {};
        std::memcpy(face, m_logFont.lfFaceName, strnlen(m_logFont.lfFaceName, STallyraLogFont::kFaceSize - 1));
        ar.Write(face, kFaceFieldSize);
        ar << m_bShowTextPanel << m_bShowOffset << m_bContinuousView;
        ar << m_nHexBytesPerRow << m_nBinaryBytesPerRow << m_nAsciiBytesPerRow;
        StoreFlags(ar, m_paramFlags);
        StoreFlags(ar, m_reservedFlags);
        return;
    }

    ar >> m_nDataFormat >> m_nOffsetRadix;
    // A refused value throws, which makes LoadFromFile fall back to the defaults.
    if (m_nDataFormat < formatHex || m_nDataFormat > formatAscii ||
        (m_nOffsetRadix != radixHex && m_nOffsetRadix != radixDecimal))
        AfxThrowArchiveException(CArchiveException::genericException, ar.m_strFileName);
    STallyraLogFont font;
    LoadLogFont(ar, font);
    if (font.lfHeight < -kMaxFontHeight || font.lfHeight > kMaxFontHeight || font.lfWeight < 0 ||
        font.lfWeight > kMaxFontWeight)
        AfxThrowArchiveException(CArchiveException::genericException, ar.m_strFileName);
    // The face field may hold a longer name than the record takes, or no
    // terminator at all: the record keeps its first 31 characters.
    char face[kFaceFieldSize + 1] = {};
    ar.EnsureRead(face, kFaceFieldSize);
    // Replaces the name LoadLogFont has just read: of the two stored names, this field decides.
    font.SetFaceName(face);
    ar >> m_bShowTextPanel >> m_bShowOffset >> m_bContinuousView;
    ar >> m_nHexBytesPerRow >> m_nBinaryBytesPerRow >> m_nAsciiBytesPerRow;
    if (!IsRowWidth(m_nHexBytesPerRow) || !IsRowWidth(m_nBinaryBytesPerRow) || !IsRowWidth(m_nAsciiBytesPerRow))
        AfxThrowArchiveException(CArchiveException::genericException, ar.m_strFileName);
    LoadFlags(ar, m_paramFlags);
    LoadFlags(ar, m_reservedFlags);
    // Set last, so the font record changes only once everything before it was read and accepted.
    SetLogFont(font);
}

void CTallyraSetting::LoadFromFile(const char* path, const CTallyraDoc* doc)
{
    LoadFromFile(path, doc ? doc->GetMaxParam() : 0);
}

void CTallyraSetting::LoadFromFile(const char* path, int paramCount)
{
    // Serialize writes into its object as it reads, so a file that fails halfway spoils only this
    // local one.
    CTallyraSetting loaded;
    bool read = false;
    struct stat st {};
    // Only a regular file is read: a pipe or a device could hold the view
    // up for ever.
    if (path && ::stat(path, &st) == 0 && S_ISREG(st.st_mode)) {
        CFile file;
        if (file.Open(path, CFile::modeRead)) {
            try {
                // Declared inside the try block, the archive is gone before the file it reads
                // from.
                CArchive ar(&file, CArchive::load, 4096);
                ar.m_strFileName = path;
                loaded.Serialize(ar);
                read = true;
            } catch (const CException&) {
                read = false;
            }
        }
    }
    // With three stored flags and a paramCount of 5, entries 3 and 4 are added as 1. Stored flags
    // beyond paramCount are kept.
    if (read) {
        *this = loaded;
        // Parameters the stored list does not reach are shown.
        for (INT_PTR i = m_paramFlags.GetSize(); i < paramCount; ++i)
            m_paramFlags.Add(1);
        return;
    }
    *this = CTallyraSetting();
    // The defaults show every parameter; a negative count gives an empty list.
    m_paramFlags.SetSize(paramCount > 0 ? paramCount : 0);
    for (INT_PTR i = 0; i < m_paramFlags.GetSize(); ++i)
        m_paramFlags[i] = 1;
}

BOOL CTallyraSetting::SaveToFile(const char* path) const
{
    const bool saved = platform::SaveArchiveFile(path, [this](CArchive& ar) {
        // Serialize is not const because it also loads; its storing half changes no member, so the
        // cast is sound here.
        const_cast<CTallyraSetting*>(this)->Serialize(ar);
    });
    if (!saved)
        AfxMessageBox(kSaveFailedText, MB_OK);
    return saved ? TRUE : FALSE;
}
