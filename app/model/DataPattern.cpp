/*
 * Holds a run of bytes with an optional don't-care mask, or refers to a data block by index, and
 * converts, compares, searches and stores that content. A set mask bit means don't care, so masked
 * comparisons look only at the bits that neither side masks. While m_bHasMask is set the mask
 * should be as long as the bytes; assignment and both writers fill a shorter one with zeros.
 * Display text being read is first turned into binary text and then handed to SetBinText. The
 * archive form and the flat record share one field order: count, mask flag, bytes, mask if
 * flagged, block index, block flag.
 */
#include "app/model/DataPattern.h"

#include "app/model/DataBlockList.h"
#include "app/model/FlatRecord.h"
#include "app/model/ModelHost.h"
#include "platform/Archive.h"

#include <algorithm>
#include <cstring>

namespace {

// The fixed part of a record: count, mask flag, data-block index, flag.
constexpr DWORD kRecordFixedSize = 16;

// Left-pads a binary text with '0' to whole bytes.
CString padToBytes(const CString& bin)
{
    // An empty text counts as whole and stays empty. Five bits get three zeros in front, "10110"
    // becoming "00010110", which keeps the value.
    const int partial = bin.GetLength() % 8;
    if (partial == 0)
        return bin;
    return CString('0', 8 - partial) + bin;
}

} // namespace

CDataPattern::CDataPattern() = default;

CDataPattern::CDataPattern(const CDataPattern& other)
{
    *this = other;
}

CDataPattern::~CDataPattern() = default;

CDataPattern& CDataPattern::operator=(const CDataPattern& other)
{
    if (this == &other)
        return *this;
    m_data = other.m_data;
    m_bHasMask = other.m_bHasMask;
    // The flag just copied decides: with it, a mask shorter than the data is filled with 0,
    // meaning bits that count; without it, an old mask is dropped.
    if (m_bHasMask) {
        m_mask = other.m_mask;
        m_mask.resize(m_data.size(), 0);
    } else {
        m_mask.clear();
    }
    m_nDataBlock = other.m_nDataBlock;
    m_bUsesDataBlock = other.m_bUsesDataBlock;
    return *this;
}

bool CDataPattern::operator==(const CDataPattern& other) const
{
    // The flags are compared as truth values, since two nonzero BOOLs can be different numbers.
    if (m_data.size() != other.m_data.size() || (m_bHasMask != 0) != (other.m_bHasMask != 0) ||
        m_nDataBlock != other.m_nDataBlock || (m_bUsesDataBlock != 0) != (other.m_bUsesDataBlock != 0))
        return false;
    // Bytes must be equal even under don't-care bits. 0x00 and 0xFF, both masked with 0xFF, differ
    // here although Matches accepts them.
    if (m_data != other.m_data)
        return false;
    if (m_bHasMask) {
        for (int i = 0; i < GetLength(); ++i)
            if (maskAt(i) != other.maskAt(i))
                return false;
    }
    return true;
}

void CDataPattern::SetDataBlock(int index)
{
    // Bytes and mask stay as they are, and the index is not checked; GetDisplayText deals with one
    // that is out of range.
    m_bUsesDataBlock = TRUE;
    m_nDataBlock = index;
}

void CDataPattern::SetBytes(const BYTE* bytes, int n)
{
    Clear();
    if (!bytes || n <= 0)
        return;
    // The source must not lie inside m_data, because a vector cannot be assigned from its own
    // range.
    m_data.assign(bytes, bytes + n);
}

void CDataPattern::SetBytes(const BYTE* bytes, int n, size_t stride)
{
    if (stride == 1) {
        SetBytes(bytes, n);
        return;
    }
    Clear();
    if (!bytes || n <= 0)
        return;
    // Takes n bytes that lie stride apart. With n = 6 and stride = 4 the first loop reads offsets
    // 0, 4, 8 and 12 in one pass and the second loop reads 16 and 20, so the source must reach to
    // offset (n - 1) * stride.
    const size_t count = static_cast<size_t>(n);
    m_data.resize(count);
    BYTE* out = m_data.data();
    size_t i = 0;
    for (; i + 4 <= count; i += 4, bytes += 4 * stride) {
        out[i] = bytes[0];
        out[i + 1] = bytes[stride];
        out[i + 2] = bytes[2 * stride];
        out[i + 3] = bytes[3 * stride];
    }
    for (; i < count; ++i, bytes += stride)
        out[i] = *bytes;
}

BOOL CDataPattern::Fill(char c, int n)
{
    // The old content goes before c is looked at, so an unknown character returns FALSE and still
    // leaves the pattern cleared. A negative n counts as 0.
    Clear();
    if (n < 0)
        n = 0;
    switch (c) {
    case '0':
        m_data.assign(static_cast<size_t>(n), 0x00);
        return TRUE;
    case '1':
        m_data.assign(static_cast<size_t>(n), 0xFF);
        return TRUE;
    case 'X':
    case 'x':
        // Don't-care bytes carry 0 as data, so two X fills of the same length are equal under
        // operator== too.
        m_data.assign(static_cast<size_t>(n), 0x00);
        m_mask.assign(static_cast<size_t>(n), 0xFF);
        m_bHasMask = TRUE;
        return TRUE;
    default:
        return FALSE;
    }
}

void CDataPattern::SetHexText(const CString& text)
{
    if (!m_data.empty())
        Clear();
    m_data.clear();
    m_mask.clear();
    CString hex = text;
    hex.MakeUpper();
    m_bHasMask = hex.Find('X') >= 0 ? TRUE : FALSE;
    const size_t count = static_cast<size_t>(hex.GetLength() / 2);
    // A single "X" has set the flag but makes no whole byte, so the flag is taken back; a mask
    // flag without bytes would be left otherwise.
    if (count == 0) {
        m_bHasMask = FALSE;
        return;
    }
    m_data.assign(count, 0);
    // The converter is given a mask buffer in either case; the result is kept only when the text
    // contains an X.
    std::vector<BYTE> mask(count, 0);
    ostrelva::CConvertBases::HexToByte(hex, m_data.data(), mask.data());
    if (m_bHasMask)
        m_mask = std::move(mask);
}

void CDataPattern::SetBinText(const CString& text)
{
    Clear();
    CString bin = text;
    bin.MakeUpper();
    const size_t count = static_cast<size_t>(bin.GetLength() / 8);
    if (count == 0)
        return;
    // Set only once there is at least one whole byte, so there is no flag to take back as in
    // SetHexText.
    m_bHasMask = bin.Find('X') >= 0 ? TRUE : FALSE;
    m_data.assign(count, 0);
    std::vector<BYTE> mask(count, 0);
    ostrelva::CConvertBases::BinToByte(bin, m_data.data(), mask.data());
    if (m_bHasMask)
        m_mask = std::move(mask);
}

// Works on copies, leaving the pattern itself unchanged. The mask is reversed along with the data
// so that each don't-care bit stays with its data bit; without a mask the output mask is empty,
// which formatText passes on as nullptr.
void CDataPattern::reversedBytes(std::vector<BYTE>& data, std::vector<BYTE>& mask) const
{
    data.assign(m_data.size(), 0);
    ostrelva::CConvertBases::ReverseBitsOfBytes(data.data(), m_data.data(), GetLength());
    mask.clear();
    if (!m_mask.empty()) {
        mask.assign(m_mask.size(), 0);
        ostrelva::CConvertBases::ReverseBitsOfBytes(mask.data(), m_mask.data(), static_cast<int>(m_mask.size()));
    }
}

CString CDataPattern::formatText(BOOL bReversed, FormatBytes format) const
{
    CString text;
    if (m_data.empty())
        return text;
    if (bReversed) {
        std::vector<BYTE> data, mask;
        reversedBytes(data, mask);
        format(data.data(), mask.empty() ? nullptr : mask.data(), text, GetLength());
    } else {
        format(m_data.data(), GetMask(), text, GetLength());
    }
    return text;
}

CString CDataPattern::GetHexText(BOOL bReversed) const
{
    return formatText(bReversed, &ostrelva::CConvertBases::ByteToHex);
}

CString CDataPattern::GetBinText(BOOL bReversed) const
{
    return formatText(bReversed, &ostrelva::CConvertBases::ByteToBin);
}

CString CDataPattern::GetDisplayText(int format, BOOL bReversed, const CDataBlockList* pBlocks) const
{
    // With a block reference the text comes from the block's bits and bReversed has no effect,
    // except for an unknown format, which shows the pattern's own bytes.
    if (m_bUsesDataBlock) {
        // Without a collection handed in: the program's; none counts as no
        // data.
        if (!pBlocks)
            pBlocks = modelhost::ProgramDataBlocks();
        if (!pBlocks)
            return CString();
        const CDataBlock* block = pBlocks->GetAt(m_nDataBlock);
        if (!block)
            return CString();
        const CString bin = block->GetDataString();
        switch (format) {
        case FormatDecimal:
            return ostrelva::CConvertBases::BinToDec(bin);
        case FormatHex:
        case FormatHexDontCare:
            return ostrelva::CConvertBases::BinToHex(bin);
        case FormatBinary:
        case FormatBinaryDontCare:
            return bin;
        case FormatAscii:
            return ostrelva::CConvertBases::BinToTxt(bin);
        default:
            return GetHexText(bReversed);
        }
    }
    // Decimal and ASCII are derived from the binary text, so bReversed acts on them as well. Both
    // hex formats take the default branch.
    switch (format) {
    case FormatDecimal:
        return ostrelva::CConvertBases::BinToDec(GetBinText(bReversed));
    case FormatBinary:
    case FormatBinaryDontCare:
        return GetBinText(bReversed);
    case FormatAscii:
        return ostrelva::CConvertBases::BinToTxt(GetBinText(bReversed));
    default:
        return GetHexText(bReversed);
    }
}

BOOL CDataPattern::SetDisplayText(const CString& text, int format)
{
    CString bin;
    switch (format) {
    case FormatDecimal:
        bin = padToBytes(ostrelva::CConvertBases::DecToBin(text.c_str()));
        break;
    case FormatHex:
    case FormatHexDontCare: {
        CString hex = text;
        // An odd digit count gets a '0' before the last digit, so "ABC" becomes "AB0C": the bytes
        // already complete stay put and the lone digit forms the low half of a new last byte.
        if (hex.GetLength() % 2 != 0)
            hex.Insert(hex.GetLength() - 1, '0');
        bin = ostrelva::CConvertBases::HexToBin(hex, -1);
        if (bin.Find('?') >= 0) {
            // Each '?' keeps the bit that stands at the same place now, or becomes 'X' past the
            // old end. The old bits must be fetched here, before SetBinText replaces them.
            const CString previous = GetBinText();
            for (int i = 0; i < bin.GetLength(); ++i)
                if (bin.GetAt(i) == '?')
                    bin.SetAt(i, i < previous.GetLength() ? previous.GetAt(i) : 'X');
        }
        break;
    }
    case FormatBinary:
    case FormatBinaryDontCare:
        // SetBinText counts whole bytes only, so a short text such as "101" would otherwise give
        // an empty pattern; padded it is "00000101".
        bin = padToBytes(text);
        break;
    case FormatAscii:
        for (char c : text.str())
            ostrelva::CConvertBases::ByteToBin(reinterpret_cast<const unsigned char*>(&c), nullptr, bin, 1);
        break;
    default:
        // An unknown format leaves the pattern untouched, as SetBinText has not run yet.
        return FALSE;
    }
    SetBinText(bin);
    return TRUE;
}

BOOL CDataPattern::Matches(const CDataPattern& other) const
{
    if (m_data.size() != other.m_data.size())
        return FALSE;
    if (!m_bHasMask && !other.m_bHasMask)
        return m_data == other.m_data ? TRUE : FALSE;
    for (int i = 0; i < GetLength(); ++i) {
        // A bit counts only if both sides care about it. For 0x12 against 0x1F with mask 0x0F on
        // one side, care is 0xF0 and both give 0x10, so the bytes match.
        const BYTE care = static_cast<BYTE>(~(maskAt(i) | other.maskAt(i)));
        if ((m_data[i] & care) != (other.m_data[i] & care))
            return FALSE;
    }
    return TRUE;
}

int CDataPattern::Find(int start, const BYTE* pattern, const BYTE* mask, int n, BOOL bForward) const
{
    const int length = GetLength();
    // A mask must be passed even if it is all zeros; nullptr is answered with -1, as are an empty
    // pattern and one longer than the data.
    if (!pattern || !mask || n <= 0 || length == 0 || n > length)
        return -1;
    if (bForward) {
        if (start < 0)
            start = 0;
        if (start + n > length)
            return -1;
    } else if (start + n - 1 >= length) {
        // A backward search that starts too near the end begins at the last offset where n bytes
        // fit: with length 10, n = 3 and start = 9 it begins at 7. A negative start finds nothing,
        // since the loop below does not run.
        start = length - n;
    }

    // Without don't-care bits on either side each offset can be compared with memcmp instead of
    // bit by bit.
    bool masked = m_bHasMask != 0;
    for (int j = 0; j < n && !masked; ++j)
        masked = mask[j] != 0;

    auto matchesAt = [&](int offset) {
        if (!masked)
            return std::memcmp(m_data.data() + offset, pattern, static_cast<size_t>(n)) == 0;
        // The direction changes only the order in which bytes are compared, not whether the offset
        // matches.
        if (bForward) {
            for (int j = 0; j < n; ++j) {
                const BYTE care = static_cast<BYTE>(~(mask[j] | maskAt(offset + j)));
                if ((m_data[offset + j] & care) != (pattern[j] & care))
                    return false;
            }
        } else {
            for (int j = n - 1; j >= 0; --j) {
                const BYTE care = static_cast<BYTE>(~(mask[j] | maskAt(offset + j)));
                if ((m_data[offset + j] & care) != (pattern[j] & care))
                    return false;
            }
        }
        return true;
    };

    if (bForward) {
        for (int offset = start; offset <= length - n; ++offset)
            if (matchesAt(offset))
                return offset;
    } else {
        for (int offset = start; offset >= 0; --offset)
            if (matchesAt(offset))
                return offset;
    }
    return -1;
}

BOOL CDataPattern::MatchesDataBlock(const CDataBlock* block) const
{
    if (!block)
        return FALSE;
    const CString bin = block->GetDataString();
    const size_t count = static_cast<size_t>(bin.GetLength() / 8);
    std::vector<BYTE> data(count, 0), mask(count, 0);
    if (count > 0)
        ostrelva::CConvertBases::BinToByte(bin, data.data(), mask.data());

    // A block of 1024 or more bytes that are all don't care matches a pattern of any length, which
    // is why this test stands before the size comparison. 1023 such bytes still need a pattern of
    // 1023 bytes.
    if (count >= 1024 && std::all_of(mask.begin(), mask.end(), [](BYTE b) { return b == 0xFF; }))
        return TRUE;
    if (count != m_data.size())
        return FALSE;
    // With no don't-care bits on either side, comparing the vectors is enough.
    if (!m_bHasMask && !block->HasDontCare())
        return data == m_data ? TRUE : FALSE;
    for (size_t i = 0; i < count; ++i) {
        const BYTE care = static_cast<BYTE>(~(maskAt(static_cast<int>(i)) | mask[i]));
        if ((m_data[i] & care) != (data[i] & care))
            return FALSE;
    }
    return TRUE;
}

void CDataPattern::Serialize(CArchive& ar)
{
    if (ar.IsStoring()) {
        const DWORD n = static_cast<DWORD>(m_data.size());
        ar << n << static_cast<DWORD>(m_bHasMask);
        if (n > 0) {
            ar.Write(m_data.data(), n);
            if (m_bHasMask) {
                // The reader expects exactly n mask bytes after the data, so a copy of the mask is
                // brought to that length.
                std::vector<BYTE> mask(m_mask);
                mask.resize(n, 0);
                ar.Write(mask.data(), n);
            }
        }
        ar << static_cast<LONG>(m_nDataBlock) << static_cast<DWORD>(m_bUsesDataBlock);
        return;
    }

    // The fields are filled in place, so a read that throws does not bring the former content
    // back.
    Clear();
    DWORD n = 0, hasMask = 0;
    ar >> n >> hasMask;
    // A count beyond what the archive holds is a damaged record: refuse it
    // before allocating anything.
    const ULONGLONG needed = static_cast<ULONGLONG>(n) * (hasMask ? 2 : 1) + 8;
    // The 8 bytes are the block index and flag that follow. Three bytes with a mask need 6 + 8 =
    // 14. The product is 64 bits wide, since n = 0x80000000 with a mask would wrap to 0 in 32 bits
    // and pass.
    ar.RequireRemaining(needed, 1);
    m_bHasMask = hasMask ? TRUE : FALSE;
    if (n > 0) {
        m_data.assign(n, 0);
        ar.EnsureRead(m_data.data(), n);
        if (m_bHasMask) {
            m_mask.assign(n, 0);
            ar.EnsureRead(m_mask.data(), n);
        }
    }
    LONG index = -1;
    DWORD uses = 0;
    ar >> index >> uses;
    m_nDataBlock = index;
    m_bUsesDataBlock = uses ? TRUE : FALSE;
}

DWORD CDataPattern::GetRecordSize() const
{
    const DWORD n = static_cast<DWORD>(m_data.size());
    // Must agree with what WriteRecord puts out: three bytes with a mask take 16 + 3 + 3 = 22.
    return kRecordFixedSize + n + (m_bHasMask ? n : 0);
}

DWORD CDataPattern::WriteRecord(BYTE* buffer) const
{
    const DWORD n = static_cast<DWORD>(m_data.size());
    // The buffer must have room for GetRecordSize() bytes; no size is passed in to check against.
    BYTE* p = buffer;
    flatrecord::WriteDword(p, n);
    flatrecord::WriteDword(p + 4, static_cast<DWORD>(m_bHasMask));
    p += 8;
    if (n > 0) {
        std::memcpy(p, m_data.data(), n);
        p += n;
        if (m_bHasMask) {
            // Zeros first, then the mask over them, so a mask shorter than the data still fills
            // its n bytes.
            std::memset(p, 0, n);
            std::memcpy(p, m_mask.data(), std::min<size_t>(n, m_mask.size()));
            p += n;
        }
    }
    // A negative index survives the cast: -1 is written as 0xFFFFFFFF and ReadRecord casts it back
    // to -1.
    flatrecord::WriteDword(p, static_cast<DWORD>(m_nDataBlock));
    flatrecord::WriteDword(p + 4, static_cast<DWORD>(m_bUsesDataBlock));
    return static_cast<DWORD>(p + 8 - buffer);
}

DWORD CDataPattern::ReadRecord(const BYTE* buffer, DWORD available)
{
    // A refused record returns 0 and leaves the pattern cleared, not as it was.
    Clear();
    if (!buffer || available < kRecordFixedSize)
        return 0;
    const DWORD n = flatrecord::ReadDword(buffer);
    const DWORD hasMask = flatrecord::ReadDword(buffer + 4);
    // Computed in 64 bits so that a huge n cannot wrap to a small size. Once size fits into
    // available, the reads below stay inside the buffer.
    const ULONGLONG size = kRecordFixedSize + static_cast<ULONGLONG>(n) * (hasMask ? 2 : 1);
    if (size > available)
        return 0;
    const BYTE* p = buffer + 8;
    m_bHasMask = hasMask ? TRUE : FALSE;
    if (n > 0) {
        m_data.assign(p, p + n);
        p += n;
        if (m_bHasMask) {
            m_mask.assign(p, p + n);
            p += n;
        }
    }
    m_nDataBlock = static_cast<int>(flatrecord::ReadDword(p));
    m_bUsesDataBlock = flatrecord::ReadDword(p + 4) ? TRUE : FALSE;
    // The bytes used, which may be fewer than available, so a caller can step on to whatever
    // follows the record.
    return static_cast<DWORD>(size);
}
