/*
 * Writes and reads an advanced capture project through the common project-file base, whose body is
 * the settings record. The hook brackets each write, and its closing call also follows a write
 * that returned FALSE.
 */
#include "app/projects/AnalAdvCapDoc.h"

#include "platform/Archive.h"

wxIMPLEMENT_DYNAMIC_CLASS(CAnalAdvCapDoc, wxDocument);

CAnalAdvCapDoc::CAnalAdvCapDoc(const SProjectEnvironment& environment)
    : CProjectFileDoc(kType, kVersion, true), m_settings(environment)
{
}

CAnalAdvCapDoc::~CAnalAdvCapDoc() = default;

void CAnalAdvCapDoc::serializeProject(CArchive& ar)
{
    m_settings.Serialize(ar);
}

BOOL CAnalAdvCapDoc::writeFile(const char* path)
{
    if (m_saveViewHook)
        m_saveViewHook(true);
    const BOOL written = CProjectFileDoc::writeFile(path);
    if (m_saveViewHook)
        m_saveViewHook(false);
    return written;
}
