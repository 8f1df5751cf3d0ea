// CAnalPADoc: the document of an easy performance-analyzer project, an
// ".epp" file: header type "Analyzer_Easy_Performance", version "1", then
// the easy performance settings (CPerfProjectDoc).
#pragma once

#include "app/projects/capture/AnalPASettings.h"
#include "app/projects/capture/PerfProjectDoc.h"

class CAnalPADoc : public CPerfProjectDoc
{
    wxDECLARE_DYNAMIC_CLASS(CAnalPADoc);

public:
    static constexpr const char* kType = "Analyzer_Easy_Performance";
    static constexpr const char* kVersion = "1";

    explicit CAnalPADoc(const SProjectEnvironment& environment = {});
    ~CAnalPADoc() override;

    CAnalPASettings& GetSettings() { return m_settings; }
    CAnalPrjSettings& GetProjectSettings() override { return m_settings; }

private:
    CAnalPASettings m_settings;
};
