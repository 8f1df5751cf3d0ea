#include "app/model/ExrClassReqCodes.h"

#include "common/ConvertBases.h"
#include "platform/Archive.h"
#include "platform/Exceptions.h"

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

BOOL CExrClassReqCodes::SetRequest(int index, const CString& name, const CString& setup)
{
    if (index < 0 || index >= GetRequestCount())
        return FALSE;
    m_names[index] = name;
    m_setups[index] = setup;
    return TRUE;
}

BOOL CExrClassReqCodes::RemoveRequest(int index)
{
    if (index < 0 || index >= GetRequestCount())
        return FALSE;
    m_names.RemoveAt(index);
    m_setups.RemoveAt(index);
    return TRUE;
}

BOOL CExrClassReqCodes::FindRequestByTypeCode(const CString& text, int& index) const
{
    for (int i = 0; i < GetRequestCount(); ++i) {
        CString typeCode = m_setups[i].Left(4);
        typeCode.MakeUpper();
        if (typeCode == text) {
            index = i;
            return TRUE;
        }
    }
    index = -1;
    return FALSE;
}

CString CExrClassReqCodes::GetSetupText(int index, int format) const
{
    if (index < 0 || index >= GetRequestCount())
        return CString();
    const int kind = format & 0xFF;
    if (kind == 4 || kind == 5)
        return ::CConvertBases::HexToBin(m_setups[index], -1);
    return m_setups[index];
}

int CExrClassReqCodes::GetTypeCode(int index) const
{
    if (index < 0 || index >= GetRequestCount())
        return -1;
    return ::CConvertBases::htoi(m_setups[index].Left(4)) & 0xFFFF;
}

CExrClassReqCodes& CExrClassReqCodes::operator=(const CExrClassReqCodes& other)
{
    if (this == &other)
        return *this;
    Clear();
    m_nId = other.m_nId;
    m_strName = other.m_strName;
    for (int i = 0; i < other.GetRequestCount(); ++i)
        AddRequest(other.m_names[i], other.m_setups[i]);
    return *this;
}

void CExrClassReqCodes::Serialize(CArchive& ar)
{
    if (ar.IsStoring()) {
        ar << static_cast<DWORD>(m_nId);
        ar << m_strName;
        ar << static_cast<DWORD>(m_names.GetSize());
        for (INT_PTR i = 0; i < m_names.GetSize(); ++i)
            ar << m_names[i];
        ar << static_cast<DWORD>(m_setups.GetSize());
        for (INT_PTR i = 0; i < m_setups.GetSize(); ++i)
            ar << m_setups[i];
        return;
    }
    // Every text takes at least its one length byte, so a count larger than
    // what is left cannot be right and is refused before anything is made.
    CExrClassReqCodes read;
    DWORD id = 0;
    ar >> id;
    read.m_nId = static_cast<int>(id);
    ar >> read.m_strName;
    DWORD names = 0;
    ar >> names;
    ar.RequireRemaining(names, 1);
    read.m_names.SetSize(names);
    for (DWORD i = 0; i < names; ++i)
        ar >> read.m_names[i];
    DWORD setups = 0;
    ar >> setups;
    if (setups != names)
        AfxThrowArchiveException(CArchiveException::badIndex);
    ar.RequireRemaining(setups, 1);
    read.m_setups.SetSize(setups);
    for (DWORD i = 0; i < setups; ++i)
        ar >> read.m_setups[i];
    *this = read;
}
