// CProjectFileDoc: what the documents of the project files share: the
// signature header (family "USB", the kind's type and version), then, only
// when the header is of that kind and not newer (no message), the
// project's stream; storing writes a header of the kind. Opening refuses
// another kind with "Invalid file format." and a newer file with "Invalid
// file version."; a file that cannot be read or ends early with "Failed to
// open document.". FALSE leaves the document's path as it was. Saves write
// beside the old file and put the new one in its place (the old file
// unchanged when that fails), then tell the path listener.
#pragma once

#include "app/model/HeaderFile.h"
#include "app/projects/DocumentCore.h"

#include <functional>

class CArchive;

class CProjectFileDoc : public CDocumentCore
{
public:
    static constexpr const char* kTextOpenFailed = "Failed to open document.";
    static constexpr const char* kSaveQuestion = "Save changes to %s?";

    void Serialize(CArchive& ar);
    virtual BOOL OnOpenDocument(const char* path);
    virtual BOOL OnSaveDocument(const char* path);

    // The framework's hooks. A new project keeps the defaults its settings
    // were made with. A modified project asks "Save changes to NAME?" (Yes,
    // No, Cancel) before it closes; Yes saves it, and a failed save keeps
    // it open.
    bool OnNewDocument() override;
    bool OnOpenDocument(const wxString& path) override;
    bool OnSaveDocument(const wxString& path) override;
    bool OnSaveModified() override;

    const ostrelva::CHeaderFile& GetHeader() const { return m_header; }
    // Whether the last Serialize read a whole header (a load of something
    // that is no project reads none).
    BOOL IsHeaderRead() const { return m_bHeaderRead; }
    // Called with the path each time the project is saved to a file, and
    // opened from one when the kind asks for it (the program remembers the
    // last project of each kind).
    void SetPathListener(std::function<void(const CString&)> listener) { m_pathListener = std::move(listener); }
    // A caller that answers with a status of its own (a script's call)
    // opens without windows: a file that cannot be read shows no message.
    void SetOpenWithoutMessages(bool quiet) { m_openWithoutMessages = quiet; }

protected:
    // tellOpened: the path listener hears of opened files too.
    CProjectFileDoc(const char* type, const char* version, bool tellOpened);

    // The project's stream after the header.
    virtual void serializeProject(CArchive& ar) = 0;
    // Writes the file; FALSE when it cannot be written.
    virtual BOOL writeFile(const char* path);
    void tellPath(const CString& path);

    ostrelva::CHeaderFile m_header;
    BOOL m_bHeaderRead = FALSE;
    bool m_openWithoutMessages = false;

private:
    const char* m_type;
    const char* m_version;
    bool m_tellOpened;
    std::function<void(const CString&)> m_pathListener;
};
