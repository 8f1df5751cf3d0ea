// CCustomPrjDoc: the document of a custom project, a ".cpr" file that
// combines the analyzer functions (components) a template picked. The file
// is the signature header (family "USB", type "Custom_Project", version
// "0"), then the project record CCustomPrjData: a version word, the
// template record and the stream of the one settings object the components
// share. The project kind and component 6 stored in the template decide
// which settings class reads the stream that follows.
#pragma once

#include "app/projects/capture/AnalCapSettings.h"
#include "app/model/HeaderFile.h"
#include "app/projects/CustomPrjTemplateInfo.h"
#include "app/projects/ProjectFileDoc.h"

#include <functional>
#include <memory>
#include <ostream>

class CArchive;

// Makes the settings of a performance project (kind 1): the advanced
// performance settings when `advanced` (component 6 selected), else the
// easy ones. Without a maker, performance projects have no settings and
// cannot be opened or made.
using PerformanceSettingsMaker = std::function<std::unique_ptr<CAnalPrjSettings>(bool advanced)>;

class CCustomPrjData : public CObject
{
public:
    // The project kind whose settings are the performance settings.
    static constexpr DWORD kPerformanceKind = 1;
    // The component that chooses the advanced performance settings.
    static constexpr BYTE kAdvancedPerformanceComponent = 6;

    explicit CCustomPrjData(const SProjectEnvironment& environment = {},
                            PerformanceSettingsMaker performance = {});
    ~CCustomPrjData() override;
    CCustomPrjData(const CCustomPrjData&) = delete;
    CCustomPrjData& operator=(const CCustomPrjData&) = delete;

    // The project settings, made at the first call from the template's kind:
    // the easy capture settings for every kind but 1, the performance
    // settings for kind 1 (nullptr when no maker was given). Later calls
    // return the same object whatever the template says by then.
    CAnalPrjSettings* GetSettings();
    // Deletes the held settings and takes the given ones.
    void SetSettings(std::unique_ptr<CAnalPrjSettings> settings);
    // Copies the record into the project's.
    void SetTemplateInfo(const CCustomPrjTemplateInfo& info) { m_templateInfo = info; }
    const CCustomPrjTemplateInfo& GetTemplateInfo() const { return m_templateInfo; }
    CCustomPrjTemplateInfo& GetTemplateInfo() { return m_templateInfo; }

    // Whether settings can be made for the template as it stands.
    bool CanMakeSettings() const;

    // Version word (0; read and ignored), the template record, the settings
    // stream. Loading a record whose settings cannot be made throws
    // CArchiveException (badSchema) after the template is read.
    void Serialize(CArchive& ar) override;

private:
    CCustomPrjTemplateInfo m_templateInfo;
    std::unique_ptr<CAnalPrjSettings> m_settings;
    SProjectEnvironment m_environment;
    PerformanceSettingsMaker m_performance;
};

class CCustomPrjDoc : public CProjectFileDoc
{
    wxDECLARE_DYNAMIC_CLASS(CCustomPrjDoc);

public:
    static constexpr const char* kType = "Custom_Project";
    static constexpr const char* kVersion = "0";
    // The framework's document string of the project kind.
    static constexpr const char* kDocString =
        "\nNew Analyzer/Host Exerciser Project\n\nAnalyzer/Host Exerciser Project (*.cpr)\n.cpr";
    static constexpr const char* kTextPerformanceNotYet =
        "Performance analyzer projects cannot be opened yet.";

    explicit CCustomPrjDoc(const SProjectEnvironment& environment = {}, PerformanceSettingsMaker performance = {});
    ~CCustomPrjDoc() override;

    // Reads the file into a fresh project record, which replaces the held one
    // only when the whole file was read. Another family or type is refused
    // with "Invalid file format.", a newer version with "Invalid file
    // version.", a performance project (while its settings cannot be made)
    // with kTextPerformanceNotYet, and a file that cannot be read or ends
    // early with "Failed to open document."; no message while quiet.
    BOOL OnOpenDocument(const char* path) override;
    using CProjectFileDoc::OnOpenDocument;
    // The whole file as a save writes it (the default project is written
    // from it); the stream fails when the project cannot be written.
    std::ostream& SaveObject(std::ostream& stream) override;

    CCustomPrjData& GetData() { return *m_data; }

private:
    // The project record.
    void serializeProject(CArchive& ar) override;

    std::unique_ptr<CCustomPrjData> m_data;
    SProjectEnvironment m_environment;
    PerformanceSettingsMaker m_performance;
};
