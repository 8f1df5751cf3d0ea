/*
 * Keeps a project's note and its time in the project settings, and turns the note into date and
 * time texts, a text file and printed pages. The note text sits in m_strProjectName and its time
 * in m_creationTime, so changing a note overwrites both. For printing, WrapNote cuts the text into
 * lines that fit a column width and NotePages then deals those lines out to pages.
 */
#include "app/projects/capture/NotePageRules.h"

#include "app/projects/AnalPrjSettings.h"
#include "platform/File.h"
#include "platform/ReplaceFile.h"

#include <algorithm>

namespace notepage {

namespace {

constexpr const char* kRule = "----------------------------------------------------------------";

// Appends to out, so the caller can pass one line of the note after another; an empty line still
// yields one printed line.
void wrapLine(const std::string& line, int columns, std::vector<CString>& out)
{
    if (line.empty()) {
        out.emplace_back();
        return;
    }
    size_t at = 0;
    const size_t width = static_cast<size_t>(std::max(columns, 1));
    while (at < line.size()) {
        if (line.size() - at <= width) {
            out.emplace_back(line.substr(at));
            break;
        }
        // The last space within the width ends the printed line; the space
        // itself is not printed.
        size_t cut = line.rfind(' ', at + width);
        // A space at position at itself counts as no break, since cutting there would print an
        // empty line; the text is then cut hard at width.
        if (cut == std::string::npos || cut <= at) {
            out.emplace_back(line.substr(at, width));
            at += width;
            continue;
        }
        out.emplace_back(line.substr(at, cut - at));
        // Steps over the space. With width 3, "aaa bbb" finds the space at index 3, just past the
        // width, and gives "aaa" and "bbb".
        at = cut + 1;
    }
}

} // namespace

CString NoteOf(const CAnalPrjSettings& settings)
{
    return settings.m_strProjectName;
}

CTime NoteTime(const CAnalPrjSettings& settings)
{
    return settings.m_creationTime;
}

CString DateText(const CTime& time)
{
    return time.Format("%b %d, %Y");
}

CString TimeText(const CTime& time)
{
    return time.Format("%H:%M:%S");
}

void NoteChanged(CAnalPrjSettings& settings, const CString& note, const CTime& now,
                 const std::function<void()>& modified)
{
    // The settings are updated before the callback runs, and an empty callback is allowed.
    settings.m_strProjectName = note;
    settings.m_creationTime = now;
    if (modified)
        modified();
}

CString NoteFileText(const CString& note, const CTime& now)
{
    CString text = "Tarvenel  -  Ostrelva Software  Text File For Your Notes. : \r\n";
    text += kRule;
    text += "\r\n";
    text += now.Format("Created On : %A, %B %d, %Y at %H:%M:%S \r\n");
    text += kRule;
    text += "\r\n";
    text += note;
    return text;
}

bool SaveNoteText(const char* path, const CString& note, const CTime& now, CString& error)
{
    const CString text = NoteFileText(note, now);
    CFileException failure;
    if (platform::WriteFileReplacing(path, text.c_str(), static_cast<size_t>(text.GetLength()), &failure))
        return true;
    error.Format("The file %s could not be written.", path);
    return false;
}

std::vector<CString> WrapNote(const CString& note, int columns)
{
    std::vector<CString> lines;
    const std::string& text = note.str();
    std::string line;
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '\r' || c == '\n') {
            wrapLine(line, columns, lines);
            line.clear();
            if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n')
                ++i;
            continue;
        }
        line += c == '\t' ? ' ' : c;
    }
    // A final line end adds no extra line, while an empty note still gives one empty line.
    if (!line.empty() || lines.empty())
        wrapLine(line, columns, lines);
    return lines;
}

std::vector<std::vector<CString>> NotePages(const std::vector<CString>& lines, int firstPageLines, int pageLines)
{
    std::vector<std::vector<CString>> pages(1);
    size_t room = static_cast<size_t>(std::max(firstPageLines, 1));
    for (const CString& line : lines) {
        // A page is opened only when a line is waiting for it, so no empty page trails. Five lines
        // with room for 2 and then 2 give pages of 2, 2 and 1.
        if (pages.back().size() >= room) {
            pages.emplace_back();
            room = static_cast<size_t>(std::max(pageLines, 1));
        }
        pages.back().push_back(line);
    }
    return pages;
}

} // namespace notepage
