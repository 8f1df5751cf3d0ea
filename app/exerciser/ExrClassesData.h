// CExrClassesData: the user-defined device classes of the program, each
// with its class requests (CExrClassReqCodes).
//
// The set hands out class ids and never reuses one within its life. A set
// built fresh holds the class "HUB" (id 0) with the ten hub-class requests.
// The program's set belongs to the settings object, which reads it from
// "ExrClsInfo.cfg" at start and saves it at exit.
#pragma once

#include "app/model/ExrClassReqCodes.h"
#include "platform/CString.h"
#include "platform/Object.h"

#include <memory>
#include <vector>

class CArchive;

class CExrClassesData : public CObject
{
    DECLARE_DYNCREATE(CExrClassesData)
public:
    // The file name of the program's set in the configuration folder.
    static constexpr const char* kFileName = "ExrClsInfo.cfg";

    // The fresh set: "HUB" with its ten requests, next id 1.
    CExrClassesData();
    ~CExrClassesData() override;
    CExrClassesData(const CExrClassesData& other);
    // RemoveAll, the other's next id, then a copy of each class that keeps
    // its id; the next id ends at the other's next id plus the classes
    // copied.
    CExrClassesData& operator=(const CExrClassesData& other);

    // A new class with the next id (the next id grows by one); the set owns it.
    CExrClassReqCodes* AddClass(const CString& name);
    // Deletes the class at index; nothing out of range.
    void RemoveClassAt(int index);
    void RemoveAll();
    int GetCount() const { return static_cast<int>(m_classes.size()); }
    int GetNextId() const { return m_nNextId; }
    // nullptr out of range.
    CExrClassReqCodes* GetClassAt(int index) const;
    // The first class with the id; nullptr for a negative id or one above
    // the next id.
    CExrClassReqCodes* FindClassById(int id) const;
    int FindClassIndexById(int id) const;

    // Next id (u32), class count (u32), then each class's own form. Loading
    // reads into a set of its own first, so a damaged file (a count past
    // what is left of the file, a cut text) throws CArchiveException and
    // leaves this set as it was.
    void Serialize(CArchive& ar) override;
    // Whole-file forms (4096-byte archive buffer). Loading: FALSE when the
    // file cannot be opened or is damaged (the set stays as it was).
    // Saving goes to a new file that replaces the old one only when whole.
    BOOL LoadFromFile(const char* path);
    BOOL SaveToFile(const char* path) const;

private:
    void addHubClass();

    std::vector<std::unique_ptr<CExrClassReqCodes>> m_classes;
    int m_nNextId = 0;
};
