/*
 * Constructs the advanced and easy performance documents, each handing its own type and version
 * strings to the shared base and the environment to its settings. It also supplies a factory that
 * creates either kind of settings from one stored environment.
 */
#include "app/projects/capture/AnalAdvPADoc.h"
#include "app/projects/capture/AnalPADoc.h"

wxIMPLEMENT_DYNAMIC_CLASS(CAnalAdvPADoc, wxDocument);
wxIMPLEMENT_DYNAMIC_CLASS(CAnalPADoc, wxDocument);

CAnalAdvPADoc::CAnalAdvPADoc(const SProjectEnvironment& environment)
    : CPerfProjectDoc(kType, kVersion), m_settings(environment)
{
}

CAnalAdvPADoc::~CAnalAdvPADoc() = default;

CAnalPADoc::CAnalPADoc(const SProjectEnvironment& environment)
    : CPerfProjectDoc(kType, kVersion), m_settings(environment)
{
}

CAnalPADoc::~CAnalPADoc() = default;

PerformanceSettingsMaker MakePerformanceSettingsMaker(const SProjectEnvironment& environment)
{
    // Captured by value, so the maker stays valid after the caller's environment is gone.
    return [environment](bool advanced) -> std::unique_ptr<CAnalPrjSettings> {
        if (advanced)
            return std::make_unique<CAnalAdvPASettings>(environment);
        return std::make_unique<CAnalPASettings>(environment);
    };
}
