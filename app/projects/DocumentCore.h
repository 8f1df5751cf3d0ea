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

private:
    CString m_strPathName;
};
