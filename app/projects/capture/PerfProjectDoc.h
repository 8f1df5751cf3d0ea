// CPerfProjectDoc: what the documents of the advanced (.app) and easy
// (.epp) performance-analyzer projects share: the signature header (family
// "USB", the kind's type and version), then, only when the header is of
// that kind and not newer, the settings stream. Opening refuses another
// kind with "Invalid file format." and a newer file with "Invalid file
// version."; a file that cannot be read or ends early with "Failed to open
// document.". Saves write beside the old file and put the new one in its
// place, then tell the path listener (the program remembers the last
// saved project of each kind).
#pragma once

#include "app/model/HeaderFile.h"
#include "app/projects/capture/CustomPrjDoc.h"
#include "app/projects/AnalPrjSettings.h"
#include "app/projects/DocumentCore.h"

#include <functional>

class CArchive;

class CPerfProjectDoc : public CDocumentCore
{
public:
    static constexpr const char* kTextOpenFailed = "Failed to open document.";
    static constexpr const char* kSaveQuestion = "Save changes to %s?";

    // The header, then the settings when the header is of this kind.
    void Serialize(CArchive& ar);

    // FALSE leaves the document's path as it was; the settings may then
    // hold part of the file, so the caller drops the document.
    BOOL OnOpenDocument(const char* path);
    // FALSE (the old file unchanged, nothing told) when it cannot be
    // written.
    BOOL OnSaveDocument(const char* path);

    bool OnNewDocument() override;
    bool OnOpenDocument(const wxString& path) override;
    bool OnSaveDocument(const wxString& path) override;
    bool OnSaveModified() override;

    virtual CAnalPrjSettings& GetProjectSettings() = 0;
    const ostrelva::CHeaderFile& GetHeader() const { return m_header; }

    void SetPathListener(std::function<void(const CString&)> listener) { m_pathListener = std::move(listener); }

protected:
    CPerfProjectDoc(const char* type, const char* version);

private:
    const char* m_type;
    const char* m_version;
    ostrelva::CHeaderFile m_header;
    BOOL m_bHeaderRead = FALSE;
    std::function<void(const CString&)> m_pathListener;
};

// What a custom project of the performance kind is given to make its
// settings: the advanced performance settings when component 6 is chosen,
// else the easy ones, both with the program's board facts and folders.
PerformanceSettingsMaker MakePerformanceSettingsMaker(const SProjectEnvironment& environment);
