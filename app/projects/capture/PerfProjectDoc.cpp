/*
 * Hands the project file's archive to the derived document's settings, which serialize themselves.
 */
#include "app/projects/capture/PerfProjectDoc.h"

#include "platform/Archive.h"

CPerfProjectDoc::CPerfProjectDoc(const char* type, const char* version) : CProjectFileDoc(type, version, false)
{
}

void CPerfProjectDoc::serializeProject(CArchive& ar)
{
    GetProjectSettings().Serialize(ar);
}
