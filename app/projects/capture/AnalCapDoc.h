// CAnalCapDoc: the document of an easy capture project, an ".ecp" file: the
// signature header (family "USB", type "Analyzer_Easy_Capture", version
// "4"), then the easy capture settings stream. Nothing follows the
// settings. Its window is the easy capture form view of the shell.
#pragma once

#include "app/projects/capture/AnalCapSettings.h"
#include "app/model/HeaderFile.h"
#include "app/projects/DocumentCore.h"

#include <functional>

class CArchive;

class CAnalCapDoc : public CDocumentCore
{
    wxDECLARE_DYNAMIC_CLASS(CAnalCapDoc);

public:
    static constexpr const char* kType = "Analyzer_Easy_Capture";
    static constexpr const char* kVersion = "4";
    // The framework's document string of the project kind.
    static constexpr const char* kDocString =
        "\nNew Easy Data Capture Project\n\nEasy Data Capture  Project File (*.ecp)\n.ecp";
    static constexpr const char* kTextOpenFailed = "Failed to open document.";
    static constexpr const char* kSaveQuestion = "Save changes to %s?";

    explicit CAnalCapDoc(const SProjectEnvironment& environment = {});
    ~CAnalCapDoc() override;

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

    // The framework's hooks.
    bool OnNewDocument() override;
    bool OnOpenDocument(const wxString& path) override;
    bool OnSaveDocument(const wxString& path) override;
    // A modified project asks "Save changes to NAME?" (Yes, No, Cancel)
    // before it closes; Yes saves it, and a failed save keeps it open.
    bool OnSaveModified() override;

    CAnalCapSettings& GetSettings() { return m_settings; }
    const ostrelva::CHeaderFile& GetHeader() const { return m_header; }

    // Called with the path each time the project is opened from or saved to
    // a file (the program remembers it as the last easy capture project).
    void SetPathListener(std::function<void(const CString&)> listener) { m_pathListener = std::move(listener); }

private:
    void tellPath(const CString& path);

    ostrelva::CHeaderFile m_header;
    CAnalCapSettings m_settings;
    BOOL m_bHeaderRead = FALSE;
    std::function<void(const CString&)> m_pathListener;
};
