/*
 * Puts one interface over three device dialogs. Initialize creates the dialog for the mode, the
 * setters pass it the last used devices or groups, SelectDevice runs it and gathers the result in
 * m_chosen, and GetDeviceIndex copies that out. The setters act only on a dialog that already
 * exists, so Initialize must come first.
 */
#include "devselect/ZEMHwList.h"

#include "devselect/GroupSelectDlg.h"
#include "devselect/MultilinkSelectDlg.h"
#include "devselect/SelectDeviceDlg.h"
#include "hal/ZEMDeviceGroup.h"
#include "hal/ZEMDeviceManager.h"

using namespace devselect;

CZEMHwList::CZEMHwList(CZEMDeviceManager* dm, wxWindow* parent)
    : m_dm(dm ? dm : CZEMDeviceManager::GetInstance()), m_parent(parent)
{
}

// The dialogs are wx top-level windows on the heap, so they are released with Destroy, which lets
// pending events finish, and not with delete.
CZEMHwList::~CZEMHwList()
{
    if (m_plain)
        m_plain->Destroy();
    if (m_multilink)
        m_multilink->Destroy();
    if (m_group)
        m_group->Destroy();
    m_chosen.RemoveAll();
}

// Mode 0 creates the plain list, 1 the multilink grid and 2 the group dialog. Any other mode
// creates none, and SelectDevice then returns 0.
void CZEMHwList::Initialize(int mode, DWORD scanDuration)
{
    m_mode = mode;
    switch (mode) {
    case 0:
        m_plain = new CSelectDeviceDlg(m_parent, *m_dm);
        m_plain->SetScanDuration(scanDuration);
        break;
    case 1:
        m_multilink = new CMultilinkSelectDlg(m_parent, *m_dm);
        m_multilink->SetScanDuration(scanDuration);
        break;
    case 2:
        m_group = new CGroupSelectDlg(m_parent, *m_dm);
        m_group->SetScanDuration(scanDuration);
        break;
    default:
        break;
    }
}

void CZEMHwList::SetLastConnectedDeviceId(const CArray<LONGLONG, LONGLONG>& ids)
{
    // The plain dialog remembers one device: the first id, or 0 when the array is empty. The other
    // two take the whole array.
    if (m_plain)
        m_plain->SetLastDeviceId(ids.GetSize() ? ids[0] : 0);
    if (m_multilink)
        m_multilink->SetLastDeviceIds(ids);
    if (m_group)
        m_group->SetLastDeviceIds(ids);
}

// Copies the name and device ids of each serialized group into plain structures for the group
// dialog, skipping null entries. Without a group dialog it does nothing.
void CZEMHwList::SetLastConnectedGroup()
{
    if (!m_group)
        return;
    std::vector<CGroupSelectDlg::SStoredGroup> stored;
    for (int i = 0; i < m_dm->NumOfSerializedGroups(); ++i) {
        CZEMDeviceGroup* g = m_dm->GetSerializedGroup(i);
        if (!g)
            continue;
        CGroupSelectDlg::SStoredGroup copy{g->GetZEMGroupName(), {}};
        for (int k = 0; k < g->GetNumOfDevices(); ++k)
            copy.ids.push_back(g->GetZEMGroupDeviceID(k));
        stored.push_back(std::move(copy));
    }
    m_group->SetStoredGroups(std::move(stored));
}

// Returns 1 after OK and 0 after Cancel, adding to m_chosen only after OK. The port kind is
// ignored, and the flags matter to the plain and group dialogs only.
int CZEMHwList::SelectDevice(BYTE /*portKind*/, BYTE flags)
{
    if (m_plain) {
        m_plain->SetSelectionFlags(flags);
        if (m_plain->DoModal() != wxID_OK)
            return 0;
        // With multiple selection every chosen row counts; otherwise the one index recorded by the
        // dialog is used.
        if (flags & kSelectMulti) {
            for (BYTE index : m_plain->GetChosen())
                m_chosen.Add(index);
        } else {
            m_single = m_plain->GetSelectedIndex();
            m_chosen.Add(m_single);
        }
        return 1;
    }
    if (m_multilink) {
        if (m_multilink->DoModal() != wxID_OK)
            return 0;
        // With the multilink option ticked the devices are added in the order the dialog gives,
        // and that order is kept through GetDeviceIndex. Unticked, only the current device is
        // added.
        if (m_multilink->IsMultilinkChecked()) {
            for (BYTE index : m_multilink->GetDevicesInOrder())
                m_chosen.Add(index);
        } else {
            m_single = m_multilink->GetCurrentDevice();
            m_chosen.Add(m_single);
        }
        return 1;
    }
    if (m_group) {
        m_group->SetSelectionFlags(flags);
        if (m_group->DoModal() != wxID_OK)
            return 0;
        // In this mode the bytes come from the group dialog's choice of groups.
        for (BYTE group : m_group->GetChosen())
            m_chosen.Add(group);
        return 1;
    }
    return 0;
}

BYTE CZEMHwList::GetDeviceIndex(CByteArray& out) const
{
    // Earlier contents of the output are dropped, so it ends up holding exactly the entries of
    // m_chosen, in the same order.
    out.RemoveAll();
    for (INT_PTR i = 0; i < m_chosen.GetSize(); ++i)
        out.Add(m_chosen[i]);
    return static_cast<BYTE>(out.GetSize());
}
