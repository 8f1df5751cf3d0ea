// The sequencer text as it is printed and exported: the markers and tabs
// of the editor's text turned into blanks, the pages of 60 lines, the
// printed page's header line and the export file's bytes.
#pragma once

#include "platform/CString.h"

#include <ctime>
#include <vector>

namespace seqtext {

inline constexpr int kLinesPerPage = 60;

// The text with, in this order and each everywhere before the next: the
// expanded-state marker "Q" before a state name removed, tabs as five
// blanks, the actions marker (0xBC) and the collapsed-state marker (0xC5)
// as one blank each, and the empty items "\"...\"" removed.
CString CleanText(const CString& text);

// The lines of a text as the editor counts them: "\r\n", "\n" and "\r" each
// end a line; a text that ends with a line break has no empty line after it.
std::vector<CString> SplitLines(const CString& text);

// Pages of 60 lines (at least one page, even for an empty text).
int PageCount(int lineCount);
// The lines of page n (1 on) joined by "\n": lines (n - 1) x 60 to
// n x 60 - 1, fewer on the last page; "" beyond the last page.
CString PageText(const std::vector<CString>& lines, int page);

// The header line of a printed page, dated as the locale names dates.
CString PrintHeader(const std::tm& today);

// The export file's bytes: the title line, three line breaks, 105 hyphens,
// the date line, the hyphens again and the cleaned text with "\r\n" line
// ends.
CString ExportBytes(const CString& text, const std::tm& now);

} // namespace seqtext
