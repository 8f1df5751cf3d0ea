// The device list through which the port selection shows the boards the
// last scan found and gets back what the user chose: the plain list (mode
// 0), the list with the "Multilink Analyzer" option (mode 1) or the list of
// device groups (mode 2).
//
// Use: construct, Initialize, optionally SetLastConnectedDeviceId and
// SetLastConnectedGroup, SelectDevice, GetDeviceIndex, destroy.
#pragma once

#include "platform/Collections.h"
#include "platform/Types.h"

class CZEMDeviceManager;
class wxWindow;

namespace devselect {
class CSelectDeviceDlg;
class CMultilinkSelectDlg;
class CGroupSelectDlg;
} // namespace devselect

class CZEMHwList
{
public:
    // The device manager whose scans the lists show; the manager of the
    // process when none is given.
    explicit CZEMHwList(CZEMDeviceManager* dm = nullptr, wxWindow* parent = nullptr);
    virtual ~CZEMHwList();
    CZEMHwList(const CZEMHwList&) = delete;
    CZEMHwList& operator=(const CZEMHwList&) = delete;

    // Mode 0, 1 or 2 and the time (ms) the list rescans after it opens; any
    // other mode makes no list.
    void Initialize(int mode, DWORD scanDuration);
    void SetLastConnectedDeviceId(const CArray<LONGLONG, LONGLONG>& ids);
    // Mode 2: the group list keeps a copy of the manager's stored groups.
    void SetLastConnectedGroup();
    // Runs the list and appends the choice: 1 for OK, 0 otherwise. The port
    // kind is not consulted: the list shows what the last scan found.
    int SelectDevice(BYTE portKind, BYTE flags);
    // The choice (device indexes; group indexes in mode 2); the count.
    BYTE GetDeviceIndex(CByteArray& out) const;
    BYTE GetDeviceIndex() const { return m_single; }

    devselect::CSelectDeviceDlg* GetPlainDialog() const { return m_plain; }
    devselect::CMultilinkSelectDlg* GetMultilinkDialog() const { return m_multilink; }
    devselect::CGroupSelectDlg* GetGroupDialog() const { return m_group; }

private:
    CZEMDeviceManager* m_dm;
    wxWindow* m_parent;
    int m_mode = -1;
    devselect::CSelectDeviceDlg* m_plain = nullptr;
    devselect::CMultilinkSelectDlg* m_multilink = nullptr;
    devselect::CGroupSelectDlg* m_group = nullptr;
    BYTE m_single = 0xFF;
    CByteArray m_chosen;
};
