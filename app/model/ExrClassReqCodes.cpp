#include "app/model/ExrClassReqCodes.h"

IMPLEMENT_DYNCREATE(CExrClassReqCodes, CObject)

CExrClassReqCodes::CExrClassReqCodes() = default;
CExrClassReqCodes::~CExrClassReqCodes() = default;

void CExrClassReqCodes::AddRequest(const CString& name, const CString& setup)
{
    m_names.Add(name);
    m_setups.Add(setup);
}

BOOL CExrClassReqCodes::GetRequest(int index, CString& name, CString& setup) const
{
    name.Empty();
    setup.Empty();
    if (index < 0 || index >= GetRequestCount())
        return FALSE;
    name = m_names[index];
    setup = m_setups[index];
    return TRUE;
}

CString CExrClassReqCodes::GetRequestName(WORD code) const
{
    const CString key = FormatString("%.4X", code);
    for (int i = 0; i < GetRequestCount(); ++i) {
        CString typeCode = m_setups[i].Left(4);
        typeCode.MakeUpper();
        if (typeCode == key)
            return m_names[i];
    }
    return CString();
}

CString CExrClassReqCodes::GetRequestNameAt(int index) const
{
    return index >= 0 && index < GetRequestCount() ? m_names[index] : CString();
}

void CExrClassReqCodes::Clear()
{
    m_nId = -1;
    m_strName.Empty();
    m_names.RemoveAll();
    m_setups.RemoveAll();
}
