// CDocumentCore: the suite's documents (traces, project files) as documents of the
// framework's document/view model. It keeps the document's path name in
// the program's 8-bit text and makes the title the full path name when
// there is one. The documents' opening, saving and closing run without a
// window; the wx hooks hand the path on to them.
#pragma once

#include "platform/CString.h"
#include "platform/Types.h"

#include <wx/docview.h>

#include <functional>

class CArchive;

class CDocumentCore : public wxDocument
{
public:
    CDocumentCore() = default;
    ~CDocumentCore() override = default;

    const CString& GetPathName() const { return m_strPathName; }
    // Stores the path (also as the framework's file name) and makes the
    // title from it.
    void SetPathName(const CString& path)
    {
        m_strPathName = path;
        SetFilename(wxString::FromUTF8(path.c_str()), false);
        SetTitle(wxString::FromUTF8(path.c_str()));
    }
    CString GetTitleText() const { return CString(static_cast<const char*>(GetTitle().utf8_str())); }
    // The title is the full path name when the document has one, else the
    // given text.
    void SetTitle(const wxString& title)
    {
        wxDocument::SetTitle(m_strPathName.IsEmpty() ? title : wxString::FromUTF8(m_strPathName.c_str()));
    }
    void SetModifiedFlag(BOOL modified = TRUE) { Modify(modified != FALSE); }

protected:
    // Loads a file a stranger may have handed over through `serialize`:
    // only a plain file is read, never a pipe or a device that would keep
    // the reader waiting. FALSE when the file is no plain file, cannot be
    // opened, or its reading threw (short or damaged).
    static BOOL LoadArchiveFile(const char* path, const std::function<void(CArchive&)>& serialize);

    // The framework's hooks of a document that opens and saves through
    // 8-bit paths. A save that succeeds keeps the path and marks the
    // document saved; the caller says why a save failed.
    using PathAction = std::function<BOOL(const char*)>;
    static bool OpenThrough(const wxString& path, const PathAction& open);
    bool SaveThrough(const wxString& path, const PathAction& save);
    // A new document is titled by the framework's counter but has no file
    // yet: its first save asks for one (the framework's own new document
    // would take the title as its file name in the working folder).
    bool StartUntitled();
    // Closing a modified document asks `question` (one %s: the document's
    // name): Yes saves (Save As without a path; a failed write shows
    // `failure` and the path and keeps the document open), No drops the
    // changes, Cancel keeps it open.
    bool AskToSaveChanges(const char* question, const char* failure, const PathAction& save);

private:
    CString m_strPathName;
};
