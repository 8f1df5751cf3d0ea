#include "app/hardware/SeqEventPattern.h"

#include <cstring>

namespace {

// The bus-event number and the extra field the event address carries for
// HNP (code 93), which has no 4-bit number of its own.
constexpr int kHnpCode = 93;
constexpr int kHnpType = 14;
constexpr int kHnpExtra = 4;

// Writes the low count bits of value as binary digits from position on,
// most significant first.
void putBinary(char* text, int position, int count, int value)
{
    for (int i = 0; i < count; ++i)
        text[position + i] = ((value >> (count - 1 - i)) & 1) ? '1' : '0';
}

} // namespace

CSeqEventPattern::CSeqEventPattern() = default;

CSeqEventPattern::CSeqEventPattern(BYTE code)
{
    BuildFromCode(code);
}

CSeqEventPattern::CSeqEventPattern(const CSeqEventPattern& other) : CObject()
{
    Assign(other);
}

CSeqEventPattern& CSeqEventPattern::operator=(const CSeqEventPattern& other)
{
    Assign(other);
    return *this;
}

CSeqEventPattern::~CSeqEventPattern() = default;

void CSeqEventPattern::Assign(const CSeqEventPattern& other)
{
    std::memcpy(m_text, other.m_text, sizeof m_text);
}

void CSeqEventPattern::BuildFromCode(BYTE code)
{
    char text[kLength + 1] = "XXXXXXXXXXXXX";
    if (code <= 7) {
        std::memcpy(text, "X0000XXXXXXXX", kLength);
        text[kLength - 1 - code] = '1';
    } else if (code >= 32 && code <= 39) {
        std::memcpy(text, "X0000XXXXXXXX", kLength);
        text[kLength - 1 - (code - 32)] = '0';
    } else if (code >= 64 && code <= 79) {
        putBinary(text, kFirstTypePos, kTypeLength, code - 64);
    } else if (code >= 80 && code <= 100) {
        // Positions 1 to 4 the type, 5 to 10 the extra field; only HNP has
        // values of its own there.
        const bool hnp = code == kHnpCode;
        putBinary(text, kFirstTypePos, kTypeLength, hnp ? kHnpType : 0);
        putBinary(text, kFirstTypePos + kTypeLength, 6, hnp ? kHnpExtra : 0);
    } else if (code == 128) {
        std::memcpy(text, "10000XXXXXXXX", kLength);
    } else if (code == 129) {
        std::memcpy(text, "00000XXXXXXXX", kLength);
    } else if (code == 131) {
        std::memcpy(text, "X0000XXXXXXXX", kLength);
    } else if (code != 130) {
        return;
    }
    std::memcpy(m_text, text, sizeof m_text);
}

BOOL CSeqEventPattern::Merge(const CSeqEventPattern& other)
{
    for (int i = 0; i < kLength; ++i) {
        const char theirs = other.m_text[i];
        if (theirs == 'X')
            continue;
        if ((theirs != '0' && theirs != '1') || (m_text[i] != theirs && m_text[i] != 'X'))
            return FALSE;
        m_text[i] = theirs;
    }
    return TRUE;
}

BYTE CSeqEventPattern::GetTypeValue() const
{
    BYTE value = 0;
    for (int i = 0; i < kTypeLength; ++i)
        value = static_cast<BYTE>(value << 1 | (m_text[kFirstTypePos + i] == '1' ? 1 : 0));
    return value;
}
