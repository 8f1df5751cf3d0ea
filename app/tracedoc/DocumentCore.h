// CDocumentCore: what every document of the trace subsystem keeps of itself
// below the windows: its path name, its title and its modified flag. The
// program's document templates wrap a document and show these; the
// documents' opening, saving and closing run without a display.
#pragma once

#include "platform/CString.h"
#include "platform/Object.h"
#include "platform/Types.h"

class CDocumentCore : public CObject
{
public:
    CDocumentCore() = default;
    ~CDocumentCore() override = default;

    const CString& GetPathName() const { return m_strPathName; }
    // Stores the path and makes the title from it.
    void SetPathName(const CString& path)
    {
        m_strPathName = path;
        SetTitle(path);
    }
    const CString& GetTitle() const { return m_strTitle; }
    // The title is the full path name when the document has one, else the
    // given text.
    virtual void SetTitle(const CString& title) { m_strTitle = m_strPathName.IsEmpty() ? title : m_strPathName; }

    BOOL IsModified() const { return m_bModified; }
    void SetModifiedFlag(BOOL modified = TRUE) { m_bModified = modified; }

private:
    CString m_strPathName;
    CString m_strTitle;
    BOOL m_bModified = FALSE;
};
