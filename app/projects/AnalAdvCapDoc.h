// CAnalAdvCapDoc: the document of an advanced capture project, an ".acp"
// file: the signature header (family "USB", type
// "Analyzer_Advanced_Capture", version "2"), then the project settings.
// The easy capture run and the hardware search store their temporary run
// projects through it too.
#pragma once

#include "app/projects/AnalAdvCapSettings.h"
#include "app/projects/ProjectFileDoc.h"

#include <functional>

class CArchive;

class CAnalAdvCapDoc : public CProjectFileDoc
{
    wxDECLARE_DYNAMIC_CLASS(CAnalAdvCapDoc);

public:
    static constexpr const char* kType = "Analyzer_Advanced_Capture";
    static constexpr const char* kVersion = "2";
    // The framework's document string of the project kind.
    static constexpr const char* kDocString = "\nNew Data Capture Project\n\nData Capture File (*.acp)\n.acp";

    // The path listener hears of opened files too (the program remembers
    // the last advanced capture project).
    explicit CAnalAdvCapDoc(const SProjectEnvironment& environment = {});
    ~CAnalAdvCapDoc() override;

    // Called with TRUE before the project is written and with FALSE after
    // (the program editor shows a program split by split as its transfers
    // while it is written).
    void SetSaveViewHook(std::function<void(bool saving)> hook) { m_saveViewHook = std::move(hook); }

    CAnalAdvCapSettings& GetSettings() { return m_settings; }

private:
    void serializeProject(CArchive& ar) override;
    BOOL writeFile(const char* path) override;

    CAnalAdvCapSettings m_settings;
    std::function<void(bool)> m_saveViewHook;
};
