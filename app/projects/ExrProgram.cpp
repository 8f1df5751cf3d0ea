#include "app/projects/ExrProgram.h"

#include "platform/Archive.h"

CExrProgram::CExrProgram(BYTE speed, const SExrViewChoices& view)
    : m_transfers(speed), m_nSpeed(speed), m_nViewOptions(ViewOptionsOf(view))
{
}

CExrProgram::~CExrProgram()
{
    m_transfers.RemoveAll();
}

BYTE CExrProgram::ViewOptionsOf(const SExrViewChoices& view)
{
    BYTE options = 0;
    if (view.first)
        options |= 0x20;
    if (view.second)
        options |= 0x10;
    if (view.third)
        options |= 0x40;
    if (view.fourth)
        options |= 0x20;
    if (view.fifth)
        options |= 0x08;
    return options;
}

void CExrProgram::Serialize(CArchive& ar)
{
    if (ar.IsStoring())
        ar << m_dwStored << m_nSpeed << m_dwMode << m_nViewOptions;
    else
        ar >> m_dwStored >> m_nSpeed >> m_dwMode >> m_nViewOptions;
    m_editPosition.Serialize(ar);
    // The record always holds the position's full form (version and page
    // first). A damaged version of 0 or below would make the position
    // write its short form, which no record reads back: keep the full one.
    if (ar.IsLoading() && m_editPosition.GetVersion() <= 0)
        m_editPosition.SetVersion(1);
}
