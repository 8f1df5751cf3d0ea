/*
 * Holds a sequencer condition as one-byte codes in a fixed buffer, ended by codeEnd, and converts
 * it to and from text, an archive and a byte image. Parse turns typed text into codes and ToString
 * turns codes into text, both with pattern names the caller supplies. The Add methods build a list
 * of alternatives through m_cursor, which the other methods here leave alone. Readers take the
 * first end marker as the end, so bytes after it carry no meaning.
 */
#include "app/sequencer/SeqEventExpr.h"

#include "app/sequencer/SeqImageBytes.h"
#include "platform/Archive.h"

#include <algorithm>
#include <cstring>

namespace {

// Codes that have a fixed text, one row per code.
struct SCodeText
{
    BYTE code;
    const char* text;
};

constexpr SCodeText kCodeTexts[] = {
    {CSeqEventExpr::codeProtocolError, "Protocol_Error"},
    {CSeqEventExpr::codeAnyEvent, "Any_USB_Event"},
    {CSeqEventExpr::codeAnyPacket, "Any_USB_Packet"},
    {CSeqEventExpr::codeOpen, "("},
    {CSeqEventExpr::codeClose, ")"},
    {CSeqEventExpr::codeNot, "!"},
    {CSeqEventExpr::codeOr, "+"},
    {CSeqEventExpr::codeAnd, "*"},
    {CSeqEventExpr::codeTimer1Elapsed, "Timer1_Elapsed"},
    {CSeqEventExpr::codeTimer2Elapsed, "Timer2_Elapsed"},
    {CSeqEventExpr::codeCounter1Zero, "Counter1_Zero"},
    {CSeqEventExpr::codeCounter2Zero, "Counter2_Zero"},
    {CSeqEventExpr::codeTimeout, "Timeout"},
};

constexpr std::array<SSeqBusEvent, 12> kBusEvents = {{
    {"End_Of_Packet", 1},
    {"Bus_Idle", 2},
    {"Resume", 4},
    {"Bus_Reset", 6},
    {"Disconnect", 11},
    {"Keep_Alive", 12},
    {"Suspend", 15},
    {"Chirp", 7},
    {"Session", 3},
    {"SRP", 8},
    {"Connect", 14},
    {"HNP", 29},
}};

// Names a typed expression may hold besides the pattern and bus-event
// names, in the order they are tried.
constexpr SCodeText kTypedNames[] = {
    {CSeqEventExpr::codeProtocolError, "Protocol_Error"},
    {CSeqEventExpr::codeAnyPacket, "Every_Packet"},
    {CSeqEventExpr::codeAnyPacket, "Any_USB_Packet"},
};

// The names of the timer, counter and timeout events (rule conditions of
// the editor only).
constexpr SCodeText kUnitEventNames[] = {
    {CSeqEventExpr::codeTimer1Elapsed, "Timer1_Elapsed"},
    {CSeqEventExpr::codeTimer2Elapsed, "Timer2_Elapsed"},
    {CSeqEventExpr::codeCounter1Zero, "Counter1_Zero"},
    {CSeqEventExpr::codeCounter2Zero, "Counter2_Zero"},
    {CSeqEventExpr::codeTimeout, "Timeout"},
};

// The code a typed name stands for; -1 when it names nothing.
int codeOfName(const CString& name, const CSeqEventExpr::PatternNames& names, BOOL withUnitEvents)
{
    // The order settles clashes: these names win over patterns, patterns over bus events, and unit
    // events come last. A pattern called "Resume" would hide the bus event. Case is ignored.
    for (const SCodeText& row : kTypedNames)
        if (name.CompareNoCase(row.text) == 0)
            return row.code;
    // A pattern's code is its index in names, so a match at names[5] returns 5.
    for (size_t n = 0; n < names.size(); ++n)
        if (name.CompareNoCase(names[n]) == 0)
            return static_cast<int>(n);
    for (const SSeqBusEvent& event : kBusEvents)
        if (name.CompareNoCase(event.name) == 0)
            return CSeqEventExpr::codeFirstBusEvent + event.number;
    if (withUnitEvents)
        for (const SCodeText& row : kUnitEventNames)
            if (name.CompareNoCase(row.text) == 0)
                return row.code;
    return -1;
}

} // namespace

CSeqEventExpr::CSeqEventExpr()
{
    m_codes[0] = codeAnyEvent;
    m_codes[1] = codeEnd;
}

CSeqEventExpr::~CSeqEventExpr() = default;

void CSeqEventExpr::Serialize(CArchive& ar)
{
    if (ar.IsStoring()) {
        ar << m_word;
        // The whole buffer is stored, marker and leftovers included, so the record has a fixed
        // size. Both branches must keep the same order: the word, then the codes.
        ar.Write(m_codes.data(), kCodeBytes);
    } else {
        ar >> m_word;
        ar.EnsureRead(m_codes.data(), kCodeBytes);
    }
}

// Sorts a code by its role: 0 for an event, 1 for a parenthesis or operator, 2 for the end marker,
// 255 for a code in none of these groups.
int CSeqEventExpr::ClassifyCode(int code)
{
    if ((code >= codeFirstPattern && code <= codeLastPattern) ||
        (code >= codeFirstNotPattern && code <= codeLastNotPattern) || IsBusEventCode(code) ||
        code == codeProtocolError || code == codeAnyEvent || code == codeAnyPacket)
        return 0;
    if ((code >= codeOpen && code <= codeOr) || code == codeAnd)
        return 1;
    if (code == codeEnd)
        return 2;
    return 255;
}

const std::array<SSeqBusEvent, 12>& CSeqEventExpr::GetBusEvents()
{
    return kBusEvents;
}

// Gives nullptr for a number without a row, such as 5; ToString then writes nothing for that code.
const char* CSeqEventExpr::FindBusEventName(int number)
{
    for (const SSeqBusEvent& event : kBusEvents)
        if (event.number == number)
            return event.name;
    return nullptr;
}

void CSeqEventExpr::SetSingleEvent(BYTE code)
{
    m_codes[0] = code;
    m_codes[1] = codeEnd;
}

BOOL CSeqEventExpr::SetMnemonic(int pattern)
{
    // The index itself becomes the code, so a larger one would land in another group of codes.
    if (pattern < 0 || pattern > codeLastPattern)
        return FALSE;
    SetSingleEvent(static_cast<BYTE>(pattern));
    return TRUE;
}

BOOL CSeqEventExpr::SetBusEvent(int number)
{
    // A larger number would make an unused code or wrap round to another one.
    if (number < 0 || number > codeLastBusEvent - codeFirstBusEvent)
        return FALSE;
    SetSingleEvent(static_cast<BYTE>(codeFirstBusEvent + number));
    return TRUE;
}

BOOL CSeqEventExpr::add(BYTE code)
{
    // The code goes at the cursor and the end marker after it: the marker
    // must stay within the 128 bytes and leave at most 127 codes before it.
    if (m_cursor >= kMaxCodes)
        return FALSE;
    // The old end marker becomes the "+" that joins the events. From cursor 0, the first event
    // goes to byte 0 with the marker at 1; the second turns byte 1 into codeOr, takes byte 2 and
    // puts the marker at 3. The 64th event fills byte 126 and the 65th is refused.
    if (m_cursor != 0)
        m_codes[m_cursor - 1] = codeOr;
    m_codes[m_cursor++] = code;
    m_codes[m_cursor++] = codeEnd;
    return TRUE;
}

BOOL CSeqEventExpr::AddMnemonic(int pattern)
{
    if (pattern < 0 || pattern > codeLastPattern)
        return FALSE;
    return add(static_cast<BYTE>(pattern));
}

BOOL CSeqEventExpr::AddBusEvent(int number)
{
    if (number < 0 || number > 15)
        return FALSE;
    return add(static_cast<BYTE>(codeFirstBusEvent + number));
}

BOOL CSeqEventExpr::AddProtocolError()
{
    return add(codeProtocolError);
}

int CSeqEventExpr::GetCodeCount() const
{
    int end = FindEnd();
    // Codes loaded from outside may hold no marker; the whole buffer then counts as codes.
    return end < 0 ? kCodeBytes : end;
}

int CSeqEventExpr::FindEnd() const
{
    auto it = std::find(m_codes.begin(), m_codes.end(), static_cast<BYTE>(codeEnd));
    return it == m_codes.end() ? -1 : static_cast<int>(it - m_codes.begin());
}

BYTE CSeqEventExpr::GetCode(int index) const
{
    // An index outside the buffer reads as the end marker, so a scan by index stops there.
    return index >= 0 && index < kCodeBytes ? m_codes[static_cast<size_t>(index)] : static_cast<BYTE>(codeEnd);
}

void CSeqEventExpr::SetCodes(const BYTE* codes, int count)
{
    // No marker is added: the codes passed in must include codeEnd, or the bytes already behind
    // them stay part of the expression. A count of 200 is cut to 128, a negative one copies
    // nothing.
    std::memcpy(m_codes.data(), codes, static_cast<size_t>(std::clamp(count, 0, kCodeBytes)));
}

BOOL CSeqEventExpr::Contains(int code) const
{
    // The search stops before the marker, so asking for codeEnd gives FALSE.
    const int count = GetCodeCount();
    for (int i = 0; i < count; ++i)
        if (m_codes[static_cast<size_t>(i)] == code)
            return TRUE;
    return FALSE;
}

void CSeqEventExpr::CopyFrom(const CSeqEventExpr& other)
{
    // Copies the codes only; m_word and m_cursor keep their own values.
    m_codes = other.m_codes;
}

CString CSeqEventExpr::ToString(const PatternNames& names) const
{
    CString text;
    const int count = GetCodeCount();
    for (int i = 0; i < count; ++i) {
        const BYTE code = m_codes[static_cast<size_t>(i)];
        if (code <= codeLastPattern) {
            // The code indexes names directly, so names must have an entry for every pattern code
            // used.
            text += names[code];
        } else if (IsBusEventCode(code)) {
            if (const char* name = FindBusEventName(code - codeFirstBusEvent))
                text += name;
        } else {
            // A code without a row adds no text.
            for (const SCodeText& row : kCodeTexts)
                if (row.code == code)
                    text += row.text;
        }
    }
    return text;
}

// Writes codes while it scans, so the former expression is lost even when the result is FALSE.
// Syntax errors are only noted and the scan goes on: "A+", with A a known pattern, leaves A,
// codeOr and the marker and returns FALSE. An unknown name or a full buffer stops it at once.
BOOL CSeqEventExpr::Parse(const char* text, const PatternNames& names, BOOL withUnitEvents)
{
    // What the last item was; afterOperator is cleared only by a name.
    bool afterNot = false, afterClose = false, afterName = false, afterOperator = false;
    bool anyName = false, error = false;
    int depth = 0;
    int written = 0;
    // Writes a code; a 128th code is refused with the end marker in its
    // place, so at most 127 codes and the marker are ever written.
    auto put = [&](BYTE code) {
        if (written >= kMaxCodes) {
            m_codes[kMaxCodes] = codeEnd;
            return false;
        }
        m_codes[static_cast<size_t>(written++)] = code;
        return true;
    };
    auto end = [&] { m_codes[static_cast<size_t>(written)] = codeEnd; };
    auto endsName = [](char c) {
        return c == '\0' || c == '\n' || c == '!' || c == '(' || c == ')' || c == '*' || c == '+';
    };

    // Null counts as empty text, which leaves just the marker and returns FALSE. At most the first
    // 128 characters are read.
    const int length = text ? static_cast<int>(strnlen(text, kCodeBytes)) : 0;
    for (int i = 0; i < length;) {
        const char c = text[i];
        BYTE code = 0;
        // Spaces before an item leave the state flags alone, so "! A" is judged like "!A".
        if (c == ' ') {
            ++i;
            continue;
        }
        if (c == '!') {
            // Refuses "!!A" and a "!" straight after a closing parenthesis.
            error |= afterNot || afterClose;
            code = codeNot;
            afterNot = true;
            afterClose = afterName = false;
            ++i;
        } else if (c == '(') {
            // An opening parenthesis needs an operator before it when something precedes it:
            // "A(B)" and "(A)(B)" are refused.
            error |= afterClose || afterName;
            code = codeOpen;
            ++depth;
            afterNot = afterClose = afterName = false;
            ++i;
        } else if (c == ')') {
            error |= afterNot;
            code = codeClose;
            --depth;
            afterClose = true;
            afterNot = afterName = false;
            ++i;
        } else if (c == '*' || c == '+') {
            // Neither "(" nor "!" clears afterOperator, so "A+(*B)" is refused just like "A+*B".
            // The written test refuses an operator at the very start.
            error |= afterNot || afterOperator || written == 0;
            code = c == '*' ? codeAnd : codeOr;
            afterOperator = true;
            afterNot = afterClose = afterName = false;
            ++i;
        } else {
            // A name runs to the next operator character or line end; the
            // spaces inside and after it belong to it. A line feed where an
            // item would start makes an empty name, which names nothing.
            int stop = i;
            while (stop < length && !endsName(text[stop]))
                ++stop;
            error |= afterClose;
            const int named = codeOfName(CString(text + i, stop - i), names, withUnitEvents);
            if (named < 0) {
                // Closes off the codes written so far, so the buffer still ends properly after a
                // failure.
                end();
                return FALSE;
            }
            code = static_cast<BYTE>(named);
            anyName = afterName = true;
            afterNot = afterClose = afterOperator = false;
            i = stop;
        }
        if (!put(code))
            return FALSE;
    }
    end();
    // Catches what shows only at the end: a trailing "!" or operator, unbalanced parentheses, and
    // text such as "()" that names no event.
    return !error && !afterNot && !afterOperator && depth == 0 && anyName;
}

// Needs room for 4 bytes of little-endian word plus the full code buffer, 132 bytes in all.
// ReadImage expects the same layout.
void CSeqEventExpr::WriteImage(BYTE* out) const
{
    seqimage::PutLe32(out, m_word);
    std::memcpy(out + 4, m_codes.data(), kCodeBytes);
}

void CSeqEventExpr::ReadImage(const BYTE* in)
{
    m_word = seqimage::GetLe32(in);
    // The codes are taken as they come, without a check for an end marker; GetCodeCount copes with
    // a buffer that has none.
    std::memcpy(m_codes.data(), in + 4, kCodeBytes);
}
