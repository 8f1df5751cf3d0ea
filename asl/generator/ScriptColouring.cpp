/*
 * Turns script text into a gapless list of styled runs and, where wanted, a list of words to
 * respell. Each vocabulary is one blank-separated string with a lowered twin, rebuilt whenever
 * words or the case rule change; a lookup searches the twin and takes the spelling from the
 * original at the same offset. Scan goes through the text once and carries nothing over to the
 * next call, so the text it gets must begin at a line start.
 */
#include "asl/generator/ScriptColouring.h"

#include <cctype>

// The blanks at both ends are needed: a lookup searches for the word with a blank on each side,
// and AddKeywords joins lists without putting anything between them.
const char* const kAslKeywordList =
    " In Out Bulk Interrupt ISO  ProductName QELT ProtocolName USBControlTransfer DataStageOfUSBControlTransfer "
    "ControlType Class Vendor ControlRequest  Endpoint EndpointNumber EndpointType MaximumPacketSize Direction "
    "ProtocolCommand USBControlTrasfer  DataStageUSBOfControlTransfer MCS ProtocolData MDS ProtocolStatus MSS "
    "ToggleEndpoints AddField MSBLEFT LSBLEFT  BitStuff GetData If Else Then Repeat Count SubFieldOf "
    "SetTableHeader SetFieldTableHeader %d %x %b  LengthOf StartOf ValueOf Find CURPOS EOD  Descriptor "
    "GetInterfaceClass GetInterfaceSubClass GetInterfaceProtocol or and not ";

const char* const kScriptEditorConstants =
    " [Decoding] Main Block End [USB Descriptor]  Descriptor Block ProtocolTransferRequirement "
    "ProtocolTransferDefinition DefineOptions EndOptions  ValidRanges EndValidRanges ";

namespace {

bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

bool IsLetter(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

bool IsLineEnd(char c)
{
    return c == '\r' || c == '\n';
}

// The casts matter because std::tolower is undefined for negative char values, which bytes above
// 0x7F can be.
bool EqualNoCase(const std::string& a, const std::string& b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

} // namespace

// "12.5e+3x" gives 7, "5." gives 2 and "0x1F" gives 1, as the scan stops at the x.
size_t ScanDecimalNumber(const char* text, size_t length)
{
    size_t i = 0;
    while (i < length && IsDigit(text[i]))
        ++i;
    if (i == 0)
        return 0;
    if (i < length && text[i] == '.') {
        ++i;
        while (i < length && IsDigit(text[i]))
            ++i;
    }
    if (i < length && (text[i] == 'e' || text[i] == 'E')) {
        // j looks ahead and i follows only once a digit is found, so "1e+" gives 1 and leaves "e+"
        // to the caller.
        size_t j = i + 1;
        if (j < length && (text[j] == '+' || text[j] == '-'))
            ++j;
        if (j < length && IsDigit(text[j])) {
            while (j < length && IsDigit(text[j]))
                ++j;
            i = j;
        }
    }
    return i;
}

// The result is as long as the input, which lets an offset in a lowered list serve for the list
// itself. In case-sensitive mode the text comes back unchanged, making every lookup exact.
std::string CColouringRules::lowered(const std::string& text) const
{
    if (m_caseSensitive)
        return text;
    std::string out = text;
    for (char& c : out)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

void CColouringRules::SetCaseSensitive(bool on)
{
    // The flag must be set first, since lowered() reads it for both lists.
    m_caseSensitive = on;
    m_keywordsLower = lowered(m_keywords);
    m_constantsLower = lowered(m_constants);
}

void CColouringRules::AddKeywords(const std::string& words)
{
    m_keywords += words;
    m_keywordsLower = lowered(m_keywords);
}

void CColouringRules::AddConstants(const std::string& words)
{
    m_constants += words;
    m_constantsLower = lowered(m_constants);
}

// With the list " In Out " and the word "OUT", " out " is found at 3 and the three characters from
// 4 give "Out". The first copy of a repeated word wins. An empty word is turned away because it
// would match two blanks in a row.
std::string CColouringRules::spelling(const std::string& word, const std::string& list,
                                      const std::string& lower) const
{
    if (word.empty())
        return {};
    const size_t at = lower.find(" " + lowered(word) + " ");
    if (at == std::string::npos)
        return {};
    return list.substr(at + 1, word.size());
}

void CColouringRules::Scan(const std::string& text, std::vector<SRun>& runs,
                           std::vector<SCorrection>& corrections) const
{
    runs.clear();
    corrections.clear();
    const size_t n = text.size();
    auto add = [&](size_t from, size_t to, ScriptStyle style) {
        if (from >= to)
            return;
        if (!runs.empty() && runs.back().style == style && runs.back().to == static_cast<int>(from))
            runs.back().to = static_cast<int>(to);
        else
            runs.push_back({static_cast<int>(from), static_cast<int>(to), style});
    };
    // Stops before the CR or LF, which therefore stays plain.
    auto toLineEnd = [&](size_t from) {
        size_t i = from;
        while (i < n && !IsLineEnd(text[i]))
            ++i;
        return i;
    };
    const bool correct = !m_caseSensitive && m_caseCorrection;
    // Start of the plain text not yet added; it is flushed before the next token and once more at
    // the end.
    size_t plainFrom = 0;
    size_t i = 0;
    while (i < n) {
        const char c = text[i];
        size_t end = i;
        ScriptStyle style = StylePlain;
        if (c == m_comment1 && (m_comment2 == 0 || (i + 1 < n && text[i + 1] == m_comment2))) {
            end = toLineEnd(i);
            style = StyleComment;
        } else if (c != 0 && m_delimiters.find(c) != std::string::npos) {
            // There is no escape character, and an unclosed string stops before the line end, so
            // one missing quote cannot colour the following lines.
            end = i + 1;
            while (end < n && text[end] != c && !IsLineEnd(text[end]))
                ++end;
            if (end < n && text[end] == c)
                ++end;
            style = StyleString;
        } else if (IsDigit(c)) {
            end = i + ScanDecimalNumber(text.data() + i, n - i);
            style = StyleNumber;
        } else if (IsLetter(c) || c == '_') {
            end = i + 1;
            while (end < n && (IsLetter(text[end]) || IsDigit(text[end]) || text[end] == '_'))
                ++end;
            const std::string word = text.substr(i, end - i);
            // Keywords are asked first: with both lists above loaded, "Descriptor" comes out as a
            // keyword although the constants hold it too.
            std::string listed = KeywordSpelling(word);
            if (!listed.empty()) {
                style = StyleKeyword;
                if (!m_commentWord.empty() && EqualNoCase(word, m_commentWord)) {
                    // The run grows to the line end, but the correction below still covers just
                    // the word itself.
                    end = toLineEnd(i);
                    style = StyleComment;
                }
            } else if (!(listed = ConstantSpelling(word)).empty()) {
                style = StyleConstant;
            }
            if (style != StylePlain) {
                if (correct && listed != word)
                    corrections.push_back({static_cast<int>(i), listed});
            } else if (style == StylePlain) {
                i = end;  // an ordinary word stays in the plain run
                continue;
            }
        } else {
            ++i;
            continue;
        }
        add(plainFrom, i, StylePlain);
        add(i, end, style);
        i = plainFrom = end;
    }
    add(plainFrom, n, StylePlain);
}
