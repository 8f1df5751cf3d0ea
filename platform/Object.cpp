/*
 * Answers run-time type questions by walking CRuntimeClass records from derived to base, and turns
 * class names into records through a registry shared by the process. AFX_CLASSINIT objects fill
 * and empty that registry through Register and Unregister. Load reads back what Store writes and
 * looks the name up with FromName. One mutex guards the registry's list.
 */
#include "platform/Object.h"

#include "platform/Archive.h"

#include <algorithm>
#include <cstring>
#include <mutex>
#include <vector>

namespace {

struct Registry
{
    std::mutex lock;
    std::vector<CRuntimeClass*> classes;
};

// The registry is built on the first call, so a static AFX_CLASSINIT in another source file can
// register before this file's own statics are initialized. Being complete before that
// AFX_CLASSINIT is, it is also destroyed after it.
Registry& registry()
{
    static Registry r;
    return r;
}

// Class names in an archive are limited to this many characters.
constexpr WORD kMaxClassName = 63;

} // namespace

CRuntimeClass CObject::classCObject = {"CObject", static_cast<int>(sizeof(CObject)), 0xFFFF, nullptr, nullptr};

CRuntimeClass* CObject::GetRuntimeClass() const
{
    return &CObject::classCObject;
}

BOOL CObject::IsKindOf(const CRuntimeClass* cls) const
{
    return GetRuntimeClass()->IsDerivedFrom(cls);
}

BOOL CObject::IsSerializable() const
{
    return GetRuntimeClass()->m_wSchema != 0xFFFF ? TRUE : FALSE;
}

void CObject::Serialize(CArchive&)
{
}

CObject* CRuntimeClass::CreateObject() const
{
    return m_pfnCreateObject ? m_pfnCreateObject() : nullptr;
}

BOOL CRuntimeClass::IsDerivedFrom(const CRuntimeClass* base) const
{
    if (!base)
        return FALSE;
    for (const CRuntimeClass* c = this; c; c = c->m_pBaseClass) {
        if (c == base)
            return TRUE;
    }
    return FALSE;
}

void CRuntimeClass::Store(CArchive& ar) const
{
    WORD length = static_cast<WORD>(std::strlen(m_lpszClassName));
    ar << static_cast<WORD>(m_wSchema) << length;
    ar.Write(m_lpszClassName, length);
}

CRuntimeClass* CRuntimeClass::Load(CArchive& ar, UINT* storedSchema)
{
    WORD schema = 0;
    WORD length = 0;
    ar >> schema >> length;
    // The schema is handed over before the name is checked, so the caller gets it even when
    // nullptr is returned.
    if (storedSchema)
        *storedSchema = schema;
    if (length > kMaxClassName)
        return nullptr;
    char name[kMaxClassName + 1];
    if (ar.Read(name, length) != length)
        return nullptr;
    name[length] = '\0';
    return FromName(name);
}

CRuntimeClass* CRuntimeClass::FromName(const char* className)
{
    if (!className)
        return nullptr;
    Registry& r = registry();
    std::lock_guard<std::mutex> guard(r.lock);
    for (CRuntimeClass* c : r.classes) {
        // When two classes share a name, the one registered first is found.
        if (std::strcmp(c->m_lpszClassName, className) == 0)
            return c;
    }
    return nullptr;
}

CObject* CRuntimeClass::CreateObject(const char* className)
{
    CRuntimeClass* c = FromName(className);
    return c ? c->CreateObject() : nullptr;
}

void CRuntimeClass::Register(CRuntimeClass* cls)
{
    Registry& r = registry();
    std::lock_guard<std::mutex> guard(r.lock);
    r.classes.push_back(cls);
}

void CRuntimeClass::Unregister(CRuntimeClass* cls)
{
    Registry& r = registry();
    std::lock_guard<std::mutex> guard(r.lock);
    auto it = std::find(r.classes.begin(), r.classes.end(), cls);
    if (it != r.classes.end())
        r.classes.erase(it);
}
