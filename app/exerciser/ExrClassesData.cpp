#include "app/exerciser/ExrClassesData.h"

#include "platform/Archive.h"
#include "platform/Exceptions.h"
#include "platform/File.h"
#include "platform/ReplaceFile.h"

IMPLEMENT_DYNCREATE(CExrClassesData, CObject)

namespace {

// The least a class takes in the file: id, an empty name, two counts.
constexpr ULONGLONG kLeastClassBytes = 4 + 1 + 4 + 4;

} // namespace

CExrClassesData::CExrClassesData()
{
    addHubClass();
}

CExrClassesData::~CExrClassesData() = default;

CExrClassesData::CExrClassesData(const CExrClassesData& other) : CObject()
{
    *this = other;
}

void CExrClassesData::addHubClass()
{
    static const struct
    {
        const char* name;
        const char* setup;
    } kHubRequests[] = {
        {"Clear Hub Feature", "2001000000000000"}, {"Clear Port Feature", "2301000001000000"},
        {"Get Class Descriptor", "A00600290000FF00"}, {"Get Hub Status", "A000000000000400"},
        {"Set Hub Feature", "2003000000000000"},   {"Set Port Feature", "2303000001000000"},
        {"Clear TT Buffer", "2308000001000000"},   {"Reset TT", "2309000001000000"},
        {"Get TT Status", "A30A000001000000"},     {"Stop TT", "230B000001000000"},
    };
    CExrClassReqCodes* hub = AddClass("HUB");
    for (const auto& r : kHubRequests)
        hub->AddRequest(r.name, r.setup);
}

CExrClassesData& CExrClassesData::operator=(const CExrClassesData& other)
{
    if (this == &other)
        return *this;
    RemoveAll();
    m_nNextId = other.m_nNextId;
    for (const auto& c : other.m_classes)
        *AddClass("") = *c;
    return *this;
}

CExrClassReqCodes* CExrClassesData::AddClass(const CString& name)
{
    auto c = std::make_unique<CExrClassReqCodes>();
    c->SetId(m_nNextId++);
    c->SetName(name);
    m_classes.push_back(std::move(c));
    return m_classes.back().get();
}

void CExrClassesData::RemoveClassAt(int index)
{
    if (index < 0 || index >= GetCount())
        return;
    m_classes.erase(m_classes.begin() + index);
}

void CExrClassesData::RemoveAll()
{
    m_classes.clear();
    m_nNextId = 0;
}

CExrClassReqCodes* CExrClassesData::GetClassAt(int index) const
{
    return index >= 0 && index < GetCount() ? m_classes[index].get() : nullptr;
}

int CExrClassesData::FindClassIndexById(int id) const
{
    if (id < 0 || id > m_nNextId)
        return -1;
    for (int i = 0; i < GetCount(); ++i)
        if (m_classes[i]->GetId() == id)
            return i;
    return -1;
}

CExrClassReqCodes* CExrClassesData::FindClassById(int id) const
{
    return GetClassAt(FindClassIndexById(id));
}

void CExrClassesData::Serialize(CArchive& ar)
{
    if (ar.IsStoring()) {
        ar << static_cast<DWORD>(m_nNextId);
        ar << static_cast<DWORD>(m_classes.size());
        for (const auto& c : m_classes)
            c->Serialize(ar);
        return;
    }
    CExrClassesData read;
    read.RemoveAll();
    DWORD nextId = 0;
    DWORD count = 0;
    ar >> nextId >> count;
    ar.RequireRemaining(count, kLeastClassBytes);
    for (DWORD i = 0; i < count; ++i) {
        auto c = std::make_unique<CExrClassReqCodes>();
        c->Serialize(ar);
        read.m_classes.push_back(std::move(c));
    }
    read.m_nNextId = static_cast<int>(nextId);
    m_classes = std::move(read.m_classes);
    m_nNextId = read.m_nNextId;
}

BOOL CExrClassesData::LoadFromFile(const char* path)
{
    CFile file;
    if (!file.Open(path, CFile::modeRead | CFile::shareDenyWrite | CFile::typeBinary))
        return FALSE;
    try {
        CArchive ar(&file, CArchive::load, 4096);
        ar.m_strFileName = path;
        Serialize(ar);
        ar.Close();
        return TRUE;
    } catch (const CException&) {
        return FALSE;
    }
}

BOOL CExrClassesData::SaveToFile(const char* path) const
{
    return platform::SaveArchiveFile(path, [this](CArchive& ar) { const_cast<CExrClassesData*>(this)->Serialize(ar); })
               ? TRUE
               : FALSE;
}
