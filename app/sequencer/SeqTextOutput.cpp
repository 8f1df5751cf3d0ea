/*
 * Turns the editor's text into printable pages and into the bytes of an export file. ExportBytes
 * cleans the text before it splits it and ends each line anew; PageCount and PageText work on
 * lines such as SplitLines gives. Nothing is kept between calls.
 */
#include "app/sequencer/SeqTextOutput.h"

#include <algorithm>

namespace seqtext {

namespace {

CString formatTime(const char* format, const std::tm& when)
{
    // strftime returns 0 when the result does not fit the buffer, which gives an empty text here.
    char buffer[256] = {};
    const size_t n = std::strftime(buffer, sizeof buffer, format, &when);
    return CString(buffer, static_cast<int>(n));
}

} // namespace

CString CleanText(const CString& text)
{
    CString out = text;
    out.Replace("Q S", " S");
    out.Replace("\t", "     ");
    out.Replace('\xBC', ' ');
    out.Replace('\xC5', ' ');
    out.Replace("\"...\"", "");
    return out;
}

std::vector<CString> SplitLines(const CString& text)
{
    std::vector<CString> lines;
    const int length = text.GetLength();
    int start = 0;
    for (int i = 0; i < length; ++i) {
        if (text[i] != '\r' && text[i] != '\n')
            continue;
        lines.push_back(text.Mid(start, i - start));
        // Takes "\r\n" as one line end, not two: "a\r\nb\n\n" gives "a", "b" and "".
        if (text[i] == '\r' && i + 1 < length && text[i + 1] == '\n')
            ++i;
        start = i + 1;
    }
    if (start < length)
        lines.push_back(text.Mid(start));
    return lines;
}

int PageCount(int lineCount)
{
    // Rounds up: 60 lines make 1 page and 61 make 2; 0 lines give 0, which max raises to 1.
    return std::max(1, (lineCount + kLinesPerPage - 1) / kLinesPerPage);
}

CString PageText(const std::vector<CString>& lines, int page)
{
    CString out;
    if (page < 1)
        return out;
    const size_t first = static_cast<size_t>(page - 1) * kLinesPerPage;
    // Page 2 of 61 lines runs from 60 to min(61, 120) = 61, so it has one line; past the last page
    // the loop does not run.
    const size_t end = std::min(lines.size(), first + kLinesPerPage);
    for (size_t i = first; i < end; ++i) {
        if (i > first)
            out += "\n";
        out += lines[i];
    }
    return out;
}

CString PrintHeader(const std::tm& today)
{
    return CString("Tarvenel            ") + "Ostrelva Software" + " - Sequencer              " +
           formatTime("%b %d, %Y", today);
}

CString ExportBytes(const CString& text, const std::tm& now)
{
    const CString hyphens = CString('-', 105) + "\r\n";
    CString out = CString("Tarvenel  -  ") + "Ostrelva Software" + "  Text File For Sequencer. : \r\n\r\n\r\n";
    out += hyphens;
    out += formatTime("%A, %B %d, %Y at %H:%M:%S\r\n", now);
    out += hyphens;
    // The editor's lines, each ended as the header's are.
    const CString cleaned = CleanText(text);
    for (const CString& line : SplitLines(cleaned))
        out += line + "\r\n";
    return out;
}

} // namespace seqtext
