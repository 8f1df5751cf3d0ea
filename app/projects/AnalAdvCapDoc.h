// CAnalAdvCapDoc: the document of an advanced capture project, an ".acp"
// file: the signature header (family "USB", type
// "Analyzer_Advanced_Capture", version "2"), then the project settings.
// The easy capture run and the hardware search store their temporary run
// projects through it too.
#pragma once

#include "app/model/HeaderFile.h"
#include "app/projects/AnalAdvCapSettings.h"
#include "app/projects/DocumentCore.h"

#include <functional>

class CArchive;

class CAnalAdvCapDoc : public CDocumentCore
{
    wxDECLARE_DYNAMIC_CLASS(CAnalAdvCapDoc);

public:
    static constexpr const char* kType = "Analyzer_Advanced_Capture";
    static constexpr const char* kVersion = "2";
    // The framework's document string of the project kind.
    static constexpr const char* kDocString = "\nNew Data Capture Project\n\nData Capture File (*.acp)\n.acp";
    static constexpr const char* kTextOpenFailed = "Failed to open document.";
    static constexpr const char* kSaveQuestion = "Save changes to %s?";

    explicit CAnalAdvCapDoc(const SProjectEnvironment& environment = {});
    ~CAnalAdvCapDoc() override;

    // The header, then, only when the header is of this kind and version
    // (no message), the settings. Storing writes a header of this kind.
    void Serialize(CArchive& ar);

    // Reads the file. A header of another family or type refuses it with
    // "Invalid file format.", a newer version with "Invalid file version.";
    // a file that cannot be read or ends early with "Failed to open
    // document.". FALSE leaves the document's path as it was.
    BOOL OnOpenDocument(const char* path);
    // Writes the file beside the old one and puts it in its place; FALSE
    // (the old file unchanged) when it cannot be written.
    BOOL OnSaveDocument(const char* path);

    // The framework's hooks (the project's window).
    bool OnNewDocument() override;
    bool OnOpenDocument(const wxString& path) override;
    bool OnSaveDocument(const wxString& path) override;
    // A modified project asks "Save changes to NAME?" (Yes, No, Cancel)
    // before it closes; Yes saves it, and a failed save keeps it open.
    bool OnSaveModified() override;

    // Called with the path each time the project is opened from or saved to
    // a file (the program remembers it as the last advanced capture
    // project).
    void SetPathListener(std::function<void(const CString&)> listener) { m_pathListener = std::move(listener); }
    // Called with TRUE before the project is written and with FALSE after
    // (the program editor shows a program split by split as its transfers
    // while it is written).
    void SetSaveViewHook(std::function<void(bool saving)> hook) { m_saveViewHook = std::move(hook); }

    CAnalAdvCapSettings& GetSettings() { return m_settings; }
    const ostrelva::CHeaderFile& GetHeader() const { return m_header; }
    // Whether the last Serialize read a whole header (a load of something
    // that is no project reads none).
    BOOL IsHeaderRead() const { return m_bHeaderRead; }

private:
    ostrelva::CHeaderFile m_header;
    CAnalAdvCapSettings m_settings;
    BOOL m_bHeaderRead = FALSE;
    std::function<void(const CString&)> m_pathListener;
    std::function<void(bool)> m_saveViewHook;
};
