// The Select Device dialog with the "Multilink Analyzer" option: the boards
// in a grid; with the option ticked each free dual board can be given a
// unit number (its multilink order) in the "Order" column.
#pragma once

#include "devselect/DeviceLists.h"
#include "devselect/DialogParts.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/dialog.h>
#include <wx/gauge.h>
#include <wx/grid.h>

namespace devselect {

// The grid's colours: read-only cells, the current row (a dark blue).
inline wxColour ReadOnlyColour()
{
    return wxColour(0xEB, 0xEB, 0xEB);
}
inline wxColour CurrentRowColour()
{
    return wxColour(0x1C, 0x43, 0x84);
}

class CMultilinkSelectDlg : public CRescanDialog
{
public:
    CMultilinkSelectDlg(wxWindow* parent, CZEMDeviceManager& dm);

    void SetLastDeviceIds(const CArray<LONGLONG, LONGLONG>& ids) { m_list.SetLastDeviceIds(ids); }
    int DoModal() { return ShowModal(); }

    bool IsMultilinkChecked() const { return m_checked; }
    BYTE GetCurrentDevice() const { return m_list.CurrentDevice(); }
    std::vector<BYTE> GetDevicesInOrder() const { return m_list.DevicesInOrder(); }

    wxGrid* GetGrid() const { return m_grid; }
    const CMultilinkDeviceList& GetModel() const { return m_list; }
    // The grid's word on OK (the list's message 20000, a direct call here).
    void EnableOk(bool enable);

private:
    void Build();
    void SetMultilinkMode(bool multilink);
    void SetupGrid();
    void FillGrid();
    void FillOrderCells();
    void PaintRow(int row, bool current);
    void EvaluateOk();
    void StartRescan() override;
    void OnRound(int progress, bool last) override;
    void OnOrderChanged(int row);

    CZEMDeviceManager& m_dm;
    CMultilinkDeviceList m_list;
    bool m_multilink = true;
    bool m_checked = false;

    wxGrid* m_grid = nullptr;
    wxCheckBox* m_box = nullptr;
    wxButton* m_ok = nullptr;
};

} // namespace devselect
