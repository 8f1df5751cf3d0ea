#include "app/projects/ExrProgram.h"

#include "platform/Archive.h"

CExrProgram::CExrProgram(BYTE speed) : m_nSpeed(speed)
{
}

CExrProgram::~CExrProgram() = default;

void CExrProgram::Serialize(CArchive& ar)
{
    if (ar.IsStoring())
        ar << m_dwStored << m_nSpeed << m_dwMode << m_nViewOptions;
    else
        ar >> m_dwStored >> m_nSpeed >> m_dwMode >> m_nViewOptions;
    m_editPosition.Serialize(ar);
}
