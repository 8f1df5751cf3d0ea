#include "app/model/DataBlock.h"

#include "platform/Archive.h"
#include "platform/Clipboard.h"
#include "platform/File.h"
#include "platform/MessageBox.h"
#include "platform/Progress.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <limits>
#include <string>

namespace {

// Reads a file byte by byte from its position, in blocks.
class CDataBlockByteSource
{
public:
    explicit CDataBlockByteSource(CFile& file) : m_file(file) {}

    // The next byte, or -1 at the end of the input.
    int Next()
    {
        if (m_pos == m_size) {
            m_size = m_file.Read(m_buffer.data(), static_cast<UINT>(m_buffer.size()));
            m_pos = 0;
            if (m_size == 0)
                return -1;
        }
        return static_cast<unsigned char>(m_buffer[m_pos++]);
    }

    // Skips a comment: up to and with the end of its line (carriage return
    // or line feed) or of the input.
    void SkipComment()
    {
        for (int c = Next(); c != -1 && c != '\r' && c != '\n'; c = Next()) {
        }
    }

private:
    CFile& m_file;
    std::array<char, 4096> m_buffer{};
    UINT m_pos = 0;
    UINT m_size = 0;
};

// The bit count is a 32-bit word in every stored form.
constexpr size_t kMaxBitCount = std::numeric_limits<DWORD>::max();

bool isBitChar(char c)
{
    return c == '0' || c == '1' || c == 'X';
}

int hexDigitValue(int c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

void appendByteBits(std::vector<char>& bits, unsigned value)
{
    for (int b = 7; b >= 0; --b)
        bits.push_back((value >> b) & 1u ? '1' : '0');
}

// One nibble of the hex text form: a digit, 'X', or "?(bbbb)".
void appendNibbleText(std::string& out, const char* nibble)
{
    if (std::all_of(nibble, nibble + 4, [](char c) { return c == '0' || c == '1'; })) {
        const int value = (nibble[0] - '0') * 8 + (nibble[1] - '0') * 4 + (nibble[2] - '0') * 2 + (nibble[3] - '0');
        out += "0123456789ABCDEF"[value];
    } else if (std::all_of(nibble, nibble + 4, [](char c) { return c == 'X'; })) {
        out += 'X';
    } else {
        out += "?(";
        out.append(nibble, 4);
        out += ')';
    }
}

void putLe32(BYTE* at, DWORD value)
{
    for (int i = 0; i < 4; ++i)
        at[i] = static_cast<BYTE>(value >> (8 * i));
}

DWORD getLe32(const BYTE* at)
{
    return static_cast<DWORD>(at[0]) | static_cast<DWORD>(at[1]) << 8 | static_cast<DWORD>(at[2]) << 16 |
           static_cast<DWORD>(at[3]) << 24;
}

} // namespace

CString CDataBlock::LengthErrorText()
{
    CString text;
    text.Format("Data Length Error :\nThe Maximum Length value should be %d .", static_cast<int>(kMaxBytes));
    return text;
}

CString CDataBlock::ReadFailureText(int kind)
{
    switch (kind) {
    case TextAscii:
        return "Invalid format:\nError reading file in ASCII format.";
    case TextBinary:
        return "Invalid format:\nError reading file in binary format.";
    case TextHex:
        return "Invalid format:\nError reading file in hexadecimal format.";
    default:
        return CString();
    }
}

CDataBlock& CDataBlock::operator=(const CDataBlock& other)
{
    m_dwFormat = other.m_dwFormat;
    m_strName = other.m_strName;
    m_bits = other.m_bits;
    m_bPositionError = other.m_bPositionError;
    m_bLengthError = other.m_bLengthError;
    return *this;
}

void CDataBlock::Serialize(CArchive& ar)
{
    if (ar.IsStoring()) {
        ar << m_dwFormat << GetBitLength() << m_strName;
        if (!m_bits.empty())
            ar.Write(m_bits.data(), static_cast<UINT>(m_bits.size()));
        return;
    }
    DWORD format = 0;
    DWORD count = 0;
    CString name;
    ar >> format >> count >> name;
    ar.RequireRemaining(count, 1);
    // Over a pipe the rest is unknown: the bits grow as they arrive.
    constexpr DWORD kChunk = 1u << 20;
    std::vector<char> bits;
    for (DWORD done = 0; done < count;) {
        const DWORD chunk = std::min(count - done, kChunk);
        bits.resize(done + chunk);
        ar.EnsureRead(bits.data() + done, chunk);
        done += chunk;
    }
    m_dwFormat = format;
    m_strName = name;
    m_bits = std::move(bits);
}

CString CDataBlock::GetDataString() const
{
    return CString(std::string(m_bits.begin(), m_bits.end()));
}

BOOL CDataBlock::HasDontCare() const
{
    return std::find(m_bits.begin(), m_bits.end(), 'X') != m_bits.end() ? TRUE : FALSE;
}

void CDataBlock::InsertBits(const char* bits, DWORD count, DWORD bytePos)
{
    if (!bits || count == 0)
        return;
    const size_t at = std::min<size_t>(static_cast<size_t>(bytePos) * 8, m_bits.size());
    m_bits.insert(m_bits.begin() + static_cast<std::ptrdiff_t>(at), bits, bits + count);
}

void CDataBlock::OverwriteBits(const char* bits, DWORD count, DWORD bytePos)
{
    if (!bits || count == 0)
        return;
    const size_t at = static_cast<size_t>(bytePos) * 8;
    if (m_bits.size() < at + count)
        m_bits.resize(at + count, '0');
    std::copy(bits, bits + count, m_bits.begin() + static_cast<std::ptrdiff_t>(at));
}

void CDataBlock::SetBitLength(DWORD bits)
{
    m_bits.resize(bits, '0');
}

CString CDataBlock::GetHexString() const
{
    if (HasDontCare())
        return CString();
    std::string hex;
    hex.reserve(m_bits.size() / 4);
    for (size_t i = 0; i + 4 <= m_bits.size(); i += 4)
        appendNibbleText(hex, m_bits.data() + i);
    return CString(std::move(hex));
}

BOOL CDataBlock::CheckRange(DWORD byteCount, DWORD bytePos, int mode)
{
    m_bPositionError = FALSE;
    m_bLengthError = FALSE;
    const ULONGLONG wholeBytes = m_bits.size() / 8;
    if (bytePos > wholeBytes)
        m_bPositionError = TRUE;
    const ULONGLONG reach = (mode == CheckOverwrite ? ULONGLONG{bytePos} : wholeBytes) + byteCount;
    if (reach > kMaxBytes)
        m_bLengthError = TRUE;
    if (m_bPositionError)
        AfxMessageBox(kPositionErrorText, MB_OK);
    if (m_bLengthError)
        AfxMessageBox(LengthErrorText(), MB_OK);
    return !m_bPositionError && !m_bLengthError ? TRUE : FALSE;
}

void CDataBlock::MarkDeleted(DWORD bytePos, DWORD byteCount)
{
    const size_t from = static_cast<size_t>(bytePos) * 8;
    if (from > m_bits.size())
        return;
    const size_t bytesAfter = m_bits.size() / 8 - bytePos;
    const size_t bytes = std::min<size_t>(byteCount, bytesAfter);
    std::fill_n(m_bits.begin() + static_cast<std::ptrdiff_t>(from), bytes * 8, kDeletedMark);
}

void CDataBlock::RemoveMarked()
{
    m_bits.erase(std::remove(m_bits.begin(), m_bits.end(), kDeletedMark), m_bits.end());
}

size_t CDataBlock::GetBufferSize() const
{
    return 12 + static_cast<size_t>(m_strName.GetLength()) + m_bits.size();
}

void CDataBlock::SaveToBuffer(BYTE* buffer) const
{
    const DWORD nameLength = static_cast<DWORD>(m_strName.GetLength());
    putLe32(buffer, m_dwFormat);
    putLe32(buffer + 4, GetBitLength());
    putLe32(buffer + 8, nameLength);
    if (nameLength)
        std::memcpy(buffer + 12, m_strName.c_str(), nameLength);
    if (!m_bits.empty())
        std::memcpy(buffer + 12 + nameLength, m_bits.data(), m_bits.size());
}

std::vector<BYTE> CDataBlock::SaveToBuffer() const
{
    std::vector<BYTE> form(GetBufferSize());
    SaveToBuffer(form.data());
    return form;
}

BOOL CDataBlock::LoadFromBuffer(const BYTE* buffer, size_t size)
{
    // The form may come from another program: its lengths are checked
    // against its size, and its bits, before anything is taken from it.
    if (!buffer || size < 12)
        return FALSE;
    const DWORD format = getLe32(buffer);
    const DWORD bitCount = getLe32(buffer + 4);
    const DWORD nameLength = getLe32(buffer + 8);
    if (ULONGLONG{nameLength} + bitCount > size - 12)
        return FALSE;
    const char* name = reinterpret_cast<const char*>(buffer + 12);
    const char* bits = name + nameLength;
    if (!std::all_of(bits, bits + bitCount, isBitChar))
        return FALSE;
    m_dwFormat = format;
    m_strName = CString(std::string(name, nameLength));
    m_bits.assign(bits, bits + bitCount);
    return TRUE;
}

BOOL CDataBlock::CopyToClipboard() const
{
    return platform::GetClipboard().SetData(kClipboardFormat, SaveToBuffer()) ? TRUE : FALSE;
}

BOOL CDataBlock::PasteFromClipboard()
{
    const std::optional<platform::ClipboardBytes> form = platform::GetClipboard().GetData(kClipboardFormat);
    if (!form || !LoadFromBuffer(form->data(), form->size())) {
        AfxMessageBox(kClipboardErrorText, MB_OK);
        return FALSE;
    }
    return TRUE;
}

BOOL CDataBlock::ReadAsciiFile(CFile& file)
{
    constexpr ULONGLONG kLimitKb = 150;
    constexpr ULONGLONG kLimitBytes = 153600;
    const ULONGLONG length = file.GetLength();
    const ULONGLONG position = file.GetPosition();
    ULONGLONG toRead = length > position ? length - position : 0;
    if (toRead / 1024 > kLimitKb) {
        AfxMessageBox(kTooLargeText, MB_OK);
        toRead = kLimitBytes;
    }
    std::vector<char> bits;
    bits.reserve(static_cast<size_t>(toRead) * 8);
    auto progress = platform::OpenProgress({kAsciiProgressText, static_cast<UINT>(toRead), true});
    constexpr UINT kPumpEvery = 1000;
    std::array<unsigned char, kPumpEvery> chunk{};
    UINT done = 0;
    while (done < toRead) {
        const UINT want = static_cast<UINT>(std::min<ULONGLONG>(kPumpEvery, toRead - done));
        const UINT got = file.Read(chunk.data(), want);
        for (UINT i = 0; i < got; ++i) {
            appendByteBits(bits, chunk[i]);
            progress->SetPos(++done);
        }
        if (got < want)
            break;
        platform::PumpBusy();
        if (progress->IsCancelled())
            break;
    }
    m_bits = std::move(bits);
    return TRUE;
}

BOOL CDataBlock::ReadBinaryText(CFile& file)
{
    CDataBlockByteSource in(file);
    std::vector<char> bits;
    for (int c = in.Next(); c != -1; c = in.Next()) {
        switch (c) {
        case '\t':
        case '\n':
        case '\r':
        case ' ':
            break;
        case ';':
            in.SkipComment();
            break;
        case '0':
        case '1':
            bits.push_back(static_cast<char>(c));
            break;
        case 'X':
        case 'x':
            bits.push_back('X');
            break;
        default:
            return FALSE;
        }
        if (bits.size() > kMaxBitCount)
            return FALSE;
    }
    m_bits = std::move(bits);
    return TRUE;
}

BOOL CDataBlock::ReadHexText(CFile& file)
{
    CDataBlockByteSource in(file);
    const auto isBlank = [](int c) { return c == 0 || c == '\t' || c == '\n' || c == '\r' || c == ' '; };
    std::vector<char> bits;
    for (int c = in.Next(); c != -1; c = in.Next()) {
        if (isBlank(c))
            continue;
        if (c == ';') {
            in.SkipComment();
        } else if (const int value = hexDigitValue(c); value >= 0) {
            for (int b = 3; b >= 0; --b)
                bits.push_back((value >> b) & 1 ? '1' : '0');
        } else if (c == 'X' || c == 'x') {
            bits.insert(bits.end(), 4, 'X');
        } else if (c == '?') {
            // On to the "(", past comments and anything else.
            for (c = in.Next(); c != '('; c = in.Next()) {
                if (c == -1)
                    return FALSE;
                if (c == ';')
                    in.SkipComment();
            }
            for (int taken = 0; taken < 4;) {
                c = in.Next();
                if (c == -1)
                    return FALSE;
                if (isBlank(c))
                    continue;
                if (c == '0' || c == '1')
                    bits.push_back(static_cast<char>(c));
                else if (c == 'X' || c == 'x')
                    bits.push_back('X');
                else
                    return FALSE;
                ++taken;
            }
            for (c = in.Next(); c != ')'; c = in.Next())
                if (c == -1)
                    return FALSE;
        } else {
            return FALSE;
        }
        if (bits.size() > kMaxBitCount)
            return FALSE;
    }
    m_bits = std::move(bits);
    return TRUE;
}

CString CDataBlock::BinaryText(int bytesPerLine) const
{
    const size_t perLine = static_cast<size_t>(std::max(bytesPerLine, 1));
    const size_t bytes = m_bits.size() / 8;
    std::string text;
    text.reserve(bytes * 10);
    for (size_t k = 0; k < bytes; ++k) {
        text.append(m_bits.data() + 8 * k, 8);
        text += (k + 1) % perLine == 0 ? "\r\n" : "\t";
    }
    return CString(std::move(text));
}

CString CDataBlock::HexText(int bytesPerLine) const
{
    constexpr size_t kField = 16;
    const size_t perLine = static_cast<size_t>(std::max(bytesPerLine, 1));
    const size_t bytes = m_bits.size() / 8;
    std::string text;
    text.reserve(bytes * kField);
    for (size_t k = 0; k < bytes; ++k) {
        const size_t start = text.size();
        appendNibbleText(text, m_bits.data() + 8 * k);
        appendNibbleText(text, m_bits.data() + 8 * k + 4);
        if ((k + 1) % perLine == 0)
            text += "\r\n";
        else
            text.append(kField - (text.size() - start), ' ');
    }
    return CString(std::move(text));
}

void CDataBlock::WriteBinaryText(CFile& file, int bytesPerLine) const
{
    const CString text = BinaryText(bytesPerLine);
    if (!text.IsEmpty())
        file.Write(text.c_str(), static_cast<UINT>(text.GetLength()));
}

void CDataBlock::WriteHexText(CFile& file, int bytesPerLine) const
{
    const CString text = HexText(bytesPerLine);
    if (!text.IsEmpty())
        file.Write(text.c_str(), static_cast<UINT>(text.GetLength()));
}

BOOL CDataBlock::PasteText(int kind)
{
    std::optional<std::string> text = platform::GetClipboard().GetText();
    if (!text) {
        AfxMessageBox(kClipboardErrorText, MB_OK);
        return FALSE;
    }
    // The text ends at its first NUL, as the clipboard's text data does.
    if (const size_t nul = text->find('\0'); nul != std::string::npos)
        text->resize(nul);
    CMemFile file(reinterpret_cast<BYTE*>(text->data()), static_cast<UINT>(text->size()));
    BOOL read = FALSE;
    switch (kind) {
    case TextAscii:
        read = ReadAsciiFile(file);
        break;
    case TextBinary:
        read = ReadBinaryText(file);
        break;
    case TextHex:
        read = ReadHexText(file);
        break;
    default:
        break;
    }
    if (!read) {
        const CString message = ReadFailureText(kind);
        if (!message.IsEmpty())
            AfxMessageBox(message, MB_OK);
    }
    return read;
}
