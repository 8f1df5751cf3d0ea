#include "app/projects/ExrProgram.h"

#include "app/shell/OstrelvaApp.h"
#include "platform/Archive.h"

CExrProgram::CExrProgram()
{
    if (COstrelvaApp* app = COstrelvaApp::Get())
        m_nSpeed = static_cast<BYTE>(app->GetSettings().GetAnalyzerSpeed());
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
