#include "app/model/HeaderFile.h"

#include "app/shell/OstrelvaApp.h"

namespace ostrelva {

CHeaderFile::CHeaderFile() : ::CHeaderFile(Family)
{
}

CHeaderFile::~CHeaderFile() = default;

void CHeaderFile::ReportInvalid(const char* message, bool truncated)
{
    // No application object counts as not quiet.
    COstrelvaApp* app = COstrelvaApp::Get();
    if (!app || !app->m_bQuiet) {
        ::CHeaderFile::ReportInvalid(message, truncated);
        return;
    }
    if (truncated)
        app->m_bHeaderFailure = 1;
}

} // namespace ostrelva
