// A named set of boards, by device identifier, that the device-selection
// dialogs offer and connect together (the two boards of a dual board, a
// multilink set). The device manager keeps the current groups and rebuilds
// one default group per board after every scan.
//
// Stored form: a 32-bit zero (ignored when loading), the name, the device
// count (u32), then each identifier as its upper and then its lower 32 bits
// (u32 each). The mode and the selected flag are not stored; loading appends
// the identifiers read.
#pragma once

#include "platform/CString.h"
#include "platform/Collections.h"
#include "platform/Object.h"

// Set by the device-selection dialogs, which give the values their meaning.
enum eZEM_GROUP_MODE
{
    ZEM_GROUP_MODE_0 = 0,
    ZEM_GROUP_MODE_1 = 1,
};

class CZEMDeviceGroup : public CObject
{
    DECLARE_DYNCREATE(CZEMDeviceGroup)
public:
    CZEMDeviceGroup() = default;
    ~CZEMDeviceGroup() override = default;

    CString GetZEMGroupName() const { return m_name; }
    void SetZEMGroupName(const CString& name) { m_name = name; }
    void SetIsSelected(int selected) { m_selected = selected; }
    int IsSelected() const { return m_selected; }
    void SetZEMGruopMode(eZEM_GROUP_MODE mode) { m_mode = mode; }
    eZEM_GROUP_MODE GetZEMGroupMode() const { return m_mode; }

    // Appends the identifier.
    void SetZEMGroupDeviceID(LONGLONG id) { m_ids.Add(id); }
    // The identifier at index, -1 when there is none.
    LONGLONG GetZEMGroupDeviceID(int index) const;
    int GetNumOfDevices() const { return static_cast<int>(m_ids.GetSize()); }
    // Removes the identifier at index, closing the gap.
    void RemoveDevice(int index);

    void Serialize(CArchive& ar) override;

private:
    int m_selected = 0;
    CString m_name;
    eZEM_GROUP_MODE m_mode = ZEM_GROUP_MODE_0;
    int m_storedCount = 0;
    CArray<LONGLONG, LONGLONG> m_ids;
};
