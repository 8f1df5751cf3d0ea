// CObject and run-time class records.
//
// Every persistent class derives from CObject and carries a CRuntimeClass
// record: its name, schema number, base class and, for classes creatable by
// name, a factory. Records of classes declared with DECLARE_DYNCREATE or
// DECLARE_SERIAL are entered into a process-wide registry when the library
// holding them is loaded, so that archives can create objects by the class
// name they store.
//
//   class CFoo : public CObject {
//       DECLARE_SERIAL(CFoo)
//   public:
//       void Serialize(CArchive& ar) override;
//   };
//   IMPLEMENT_SERIAL(CFoo, CObject, 1)
//
// A class whose stored name differs from its C++ name (a class kept in a
// namespace beside another of the same name) uses the *_NAMED forms.
#pragma once

#include "platform/Types.h"

class CArchive;
class CObject;

// A schema ORed with this flag accepts stored objects of any schema; the
// schema actually read is then available from CArchive::GetObjectSchema.
constexpr UINT VERSIONABLE_SCHEMA = 0x80000000u;

struct CRuntimeClass
{
    const char* m_lpszClassName;
    int m_nObjectSize;
    UINT m_wSchema;  // 0xFFFF: not serializable
    CObject* (*m_pfnCreateObject)();
    CRuntimeClass* m_pBaseClass;

    // A new object of this class, or nullptr when it is not creatable.
    CObject* CreateObject() const;
    BOOL IsDerivedFrom(const CRuntimeClass* base) const;

    // Writes the class reference of an archive: 16-bit schema, 16-bit name
    // length, the name's characters.
    void Store(CArchive& ar) const;
    // Reads a class reference written by Store. Returns the registered class
    // of that name (nullptr when none is registered or the name is too
    // long) and its stored schema.
    static CRuntimeClass* Load(CArchive& ar, UINT* storedSchema);

    // Registry of classes creatable by name.
    static CRuntimeClass* FromName(const char* className);
    static CObject* CreateObject(const char* className);
    static void Register(CRuntimeClass* cls);
    static void Unregister(CRuntimeClass* cls);
};

// Enters a class record into the registry for the lifetime of its library.
struct AFX_CLASSINIT
{
    explicit AFX_CLASSINIT(CRuntimeClass* cls) : m_class(cls) { CRuntimeClass::Register(cls); }
    ~AFX_CLASSINIT() { CRuntimeClass::Unregister(m_class); }
    AFX_CLASSINIT(const AFX_CLASSINIT&) = delete;
    AFX_CLASSINIT& operator=(const AFX_CLASSINIT&) = delete;

private:
    CRuntimeClass* m_class;
};

class CObject
{
public:
    virtual ~CObject() = default;

    virtual CRuntimeClass* GetRuntimeClass() const;
    BOOL IsKindOf(const CRuntimeClass* cls) const;
    BOOL IsSerializable() const;

    virtual void Serialize(CArchive& ar);
    virtual void AssertValid() const {}

    static CRuntimeClass classCObject;

protected:
    CObject() = default;

    // Objects are not copyable unless a class says how.
    CObject(const CObject&) = delete;
    CObject& operator=(const CObject&) = delete;
};

#define RUNTIME_CLASS(class_name) (&class_name::class##class_name)

#define DECLARE_DYNAMIC(class_name)                                                                \
public:                                                                                            \
    static CRuntimeClass class##class_name;                                                        \
    CRuntimeClass* GetRuntimeClass() const override;

#define DECLARE_DYNCREATE(class_name)                                                              \
    DECLARE_DYNAMIC(class_name)                                                                    \
    static CObject* CreateObject();

#define DECLARE_SERIAL(class_name)                                                                 \
    DECLARE_DYNCREATE(class_name)                                                                  \
    friend CArchive& operator>>(CArchive& ar, class_name*& pOb);

#define OST_IMPLEMENT_RUNTIMECLASS(class_name, stored_name, base_class_name, schema, pfnNew)       \
    CRuntimeClass class_name::class##class_name = {stored_name, static_cast<int>(sizeof(class_name)), \
                                                   (schema), (pfnNew), RUNTIME_CLASS(base_class_name)}; \
    CRuntimeClass* class_name::GetRuntimeClass() const { return RUNTIME_CLASS(class_name); }

#define IMPLEMENT_DYNAMIC(class_name, base_class_name)                                             \
    OST_IMPLEMENT_RUNTIMECLASS(class_name, #class_name, base_class_name, 0xFFFF, nullptr)

#define IMPLEMENT_DYNCREATE_NAMED(class_name, stored_name, base_class_name)                        \
    CObject* class_name::CreateObject() { return new class_name; }                                 \
    OST_IMPLEMENT_RUNTIMECLASS(class_name, stored_name, base_class_name, 0xFFFF,                   \
                               class_name::CreateObject)                                           \
    static AFX_CLASSINIT _init_##class_name(RUNTIME_CLASS(class_name));

#define IMPLEMENT_DYNCREATE(class_name, base_class_name)                                           \
    IMPLEMENT_DYNCREATE_NAMED(class_name, #class_name, base_class_name)

#define IMPLEMENT_SERIAL_NAMED(class_name, stored_name, base_class_name, wSchema)                  \
    CObject* class_name::CreateObject() { return new class_name; }                                 \
    OST_IMPLEMENT_RUNTIMECLASS(class_name, stored_name, base_class_name, wSchema,                  \
                               class_name::CreateObject)                                           \
    static AFX_CLASSINIT _init_##class_name(RUNTIME_CLASS(class_name));                            \
    [[maybe_unused]] CArchive& operator>>(CArchive& ar, class_name*& pOb)                          \
    {                                                                                              \
        pOb = static_cast<class_name*>(ar.ReadObject(RUNTIME_CLASS(class_name)));                  \
        return ar;                                                                                 \
    }

#define IMPLEMENT_SERIAL(class_name, base_class_name, wSchema)                                     \
    IMPLEMENT_SERIAL_NAMED(class_name, #class_name, base_class_name, wSchema)
