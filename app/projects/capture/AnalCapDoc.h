// CAnalCapDoc: the document of an easy capture project, an ".ecp" file: the
// signature header (family "USB", type "Analyzer_Easy_Capture", version
// "4"), then the easy capture settings stream. Nothing follows the
// settings. Its window is the easy capture form view of the shell.
#pragma once

#include "app/projects/capture/AnalCapSettings.h"
#include "app/projects/ProjectFileDoc.h"

class CArchive;

class CAnalCapDoc : public CProjectFileDoc
{
    wxDECLARE_DYNAMIC_CLASS(CAnalCapDoc);

public:
    static constexpr const char* kType = "Analyzer_Easy_Capture";
    static constexpr const char* kVersion = "4";
    // The framework's document string of the project kind.
    static constexpr const char* kDocString =
        "\nNew Easy Data Capture Project\n\nEasy Data Capture  Project File (*.ecp)\n.ecp";

    // The path listener hears of opened files too (the program remembers
    // the last easy capture project).
    explicit CAnalCapDoc(const SProjectEnvironment& environment = {});
    ~CAnalCapDoc() override;

    CAnalCapSettings& GetSettings() { return m_settings; }

private:
    void serializeProject(CArchive& ar) override;

    CAnalCapSettings m_settings;
};
