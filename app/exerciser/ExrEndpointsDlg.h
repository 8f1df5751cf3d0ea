// The "Advance Exerciser Endpoints Setting" dialog: the maximum packet size
// of each device address and endpoint the program talks to, and the class
// of a device's endpoint 0. It offers only what the program's inventory
// holds; the caller copies its endpoint table in and, after OK, out.
#pragma once

#include "app/exerciser/ExrClassesData.h"
#include "app/exerciser/ExrDialogRules.h"
#include "app/model/EndpointTable.h"

#include <wx/dialog.h>

class wxListBox;
class wxListCtrl;
class wxTextCtrl;

class CExrEndpointsDlg : public wxDialog
{
public:
    static constexpr const char* kCaption = "Advance Exerciser Endpoints Setting";
    enum Control
    {
        IdRows = 3091,
        IdAddresses = 3010,
        IdEndpoints = 1002,
        IdClasses = 3129,
        IdMaxPacketSize = 1000,
        IdAdd = 1282,
        IdRemove = 3013,
        IdRemoveAll = 2632,
        IdModifyClasses = 3130
    };
    // classes: the program's set, edited through "Add && Modify Classes".
    CExrEndpointsDlg(wxWindow* parent, CExrClassesData& classes);

    void SetInventory(const exrdialogs::SInventoryView& inventory) { m_inventory = inventory; }
    void SetEndpointTable(const CEndpointTable& table) { m_table = table; }
    const CEndpointTable& GetEndpointTable() const { return m_table; }

    bool TransferDataToWindow() override;
    void OnAddressChanged();
    void OnEndpointChanged();
    void Add();
    void Remove();
    void RemoveAll();
    void ModifyClasses();

    wxListCtrl* GetRows() const { return m_rows; }
    wxListBox* GetAddresses() const { return m_addresses; }
    wxListBox* GetEndpoints() const { return m_endpoints; }
    wxListBox* GetClasses() const { return m_classList; }
    wxTextCtrl* GetSizeEdit() const { return m_size; }

private:
    void appendRow(int entry);
    void fillClasses();
    static int dataOf(wxListBox* list);
    // The size edit read as a number; false (with the refusal shown) when it
    // is not one.
    bool readSize();

    CExrClassesData& m_classes;
    exrdialogs::SInventoryView m_inventory;
    CEndpointTable m_table;
    int m_nMaxPacketSize = 8;
    wxListCtrl* m_rows = nullptr;
    wxListBox* m_addresses = nullptr;
    wxListBox* m_endpoints = nullptr;
    wxListBox* m_classList = nullptr;
    wxTextCtrl* m_size = nullptr;
};
