/*
 * Hands the project archive to the settings in either direction, so the document adds no data of
 * its own.
 */
#include "app/projects/capture/AnalCapDoc.h"

#include "platform/Archive.h"

wxIMPLEMENT_DYNAMIC_CLASS(CAnalCapDoc, wxDocument);

CAnalCapDoc::CAnalCapDoc(const SProjectEnvironment& environment)
    : CProjectFileDoc(kType, kVersion, true), m_settings(environment)
{
}

CAnalCapDoc::~CAnalCapDoc() = default;

void CAnalCapDoc::serializeProject(CArchive& ar)
{
    m_settings.Serialize(ar);
}
