// What the "Project Note" page of the analyzer projects does, without a
// window: the note kept in the project settings with the time of its last
// change, the date and time the page shows, the note's text file and the
// note laid out on printed pages. CAnalNotePage (NotePage.h) is its window.
#pragma once

#include "platform/CString.h"
#include "platform/Time.h"

#include <functional>
#include <vector>

class CAnalPrjSettings;

namespace notepage {

// The note text and the time of its last change, as the settings keep them.
CString NoteOf(const CAnalPrjSettings& settings);
CTime NoteTime(const CAnalPrjSettings& settings);
// The date and the time the page shows of the note's time.
CString DateText(const CTime& time);
CString TimeText(const CTime& time);

// The user changed the note: the settings take it with the time now, and
// the project is marked modified.
void NoteChanged(CAnalPrjSettings& settings, const CString& note, const CTime& now,
                 const std::function<void()>& modified);

// The note's text file, made at the time given: four lines of heading and
// the note as it stands, without a final line end.
CString NoteFileText(const CString& note, const CTime& now);
// Writes that file to path, beside the old file and renamed over it.
// False, with the reason in error, when it could not be written.
bool SaveNoteText(const char* path, const CString& note, const CTime& now, CString& error);

// The note's lines as printed: each line of the note (ended by CR LF, LF
// or CR) broken at the last space that lets it fit in columns characters,
// or at columns when a word is longer. Tabs count as one space.
std::vector<CString> WrapNote(const CString& note, int columns);
// The lines on pages: the first page has room for firstPageLines, the
// others for pageLines. An empty note gives one empty page.
std::vector<std::vector<CString>> NotePages(const std::vector<CString>& lines, int firstPageLines, int pageLines);

} // namespace notepage
