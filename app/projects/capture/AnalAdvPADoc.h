// CAnalAdvPADoc: the document of an advanced performance-analyzer project,
// an ".app" file: header type "Analyzer_Advanced_Performance", version
// "2", then the advanced performance settings (CPerfProjectDoc).
#pragma once

#include "app/projects/capture/AnalAdvPASettings.h"
#include "app/projects/capture/PerfProjectDoc.h"

class CAnalAdvPADoc : public CPerfProjectDoc
{
    wxDECLARE_DYNAMIC_CLASS(CAnalAdvPADoc);

public:
    static constexpr const char* kType = "Analyzer_Advanced_Performance";
    static constexpr const char* kVersion = "2";

    explicit CAnalAdvPADoc(const SProjectEnvironment& environment = {});
    ~CAnalAdvPADoc() override;

    CAnalAdvPASettings& GetSettings() { return m_settings; }
    CAnalPrjSettings& GetProjectSettings() override { return m_settings; }

private:
    CAnalAdvPASettings m_settings;
};
