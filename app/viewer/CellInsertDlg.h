// The "Cell Insert" dialog: edits the definitions of the trace viewer's
// display cells (header, tip, data type, length, gap and the visible,
// read-only and has-tip flags) in its own copy of the display settings.
// The caller copies the application's settings in before the dialog runs
// and back only after OK, so Cancel discards every change.
//
// CCellInsertEdit is what the dialog does, without a window: the dialog
// shows its fields and forwards its controls to it.
#pragma once

#include "app/model/DisplaySettings.h"
#include "platform/CString.h"

#include <vector>

#include <wx/dialog.h>

class wxCheckBox;
class wxChoice;
class wxListBox;
class wxRadioButton;
class wxTextCtrl;

namespace viewer {

class CCellInsertEdit
{
public:
    // The cell groups in radio order.
    enum Group
    {
        PacketFields = 0,
        PacketTypes = 1,
        EventTypes = 2,
        TransactionTypes = 3,
        SplitTypes = 4,
        OtherTypes = 5,
        GroupCount = 6
    };
    static constexpr const char* kOtherTypes[5] = {"Packet Header", "Event Header", "Transaction Header",
                                                   "Split Header", "High Speed EOP"};
    static constexpr const char* kDataTypes[8] = {"Decimal", "Float",  "Hex",  "Hex with dontcare",
                                                  "Binary",  "Binary with dontcare", "Name", "String"};

    struct SItem
    {
        CString text;
        int data = 0;
    };

    // The fields the dialog's controls show.
    struct SFields
    {
        CString header;
        CString tip;
        CString gapSize;
        CString cellLength;
        bool readOnly = false;
        bool haveTip = false;
        bool visible = false;
        int dataType = -1;
    };

    CDisplaySettings& GetSettings() { return m_settings; }

    // Lists a group's cells, selects the first and loads it.
    void SelectGroup(int group);
    int GetGroup() const { return m_nGroup; }
    const std::vector<SItem>& GetItems() const { return m_items; }
    // Selects list item s and loads its cell into the fields (a row that
    // stands for no cell leaves them as they were).
    void SelectItem(int s);
    int GetSelectedItem() const { return m_nSelected; }
    CDisplayCell* GetCell() const { return m_pCell; }
    // The group's cell of list item s; nullptr for none.
    CDisplayCell* CellOf(int group, int s);

    SFields& Fields() { return m_fields; }
    // Edit: stores every field into the selected item's cell.
    void StoreCell();
    // The read-only box and the data type reach the cell at once.
    void SetReadOnly(bool readOnly);
    void SetDataType(int type);

    // The decimal value of a text as the standard conversion reads it
    // (leading blanks and a sign, up to the first non-digit, 0 without a
    // number), kept in 8 bits.
    static BYTE DecimalByte(const CString& text);

private:
    void load(const CDisplayCell& cell);

    CDisplaySettings m_settings;
    int m_nGroup = PacketFields;
    std::vector<SItem> m_items;
    int m_nSelected = -1;
    CDisplayCell* m_pCell = nullptr;
    SFields m_fields;
};

class CCellInsertDlg : public wxDialog
{
public:
    enum
    {
        IDD = 514,
        IDC_HEADER = 1006,
        IDC_TIP = 1007,
        IDC_VISIBLE = 1009,
        IDC_READONLY = 1010,
        IDC_HAVE_TIP = 1011,
        IDC_GAP_SIZE = 1012,
        IDC_ADD = 1013,
        IDC_EDIT = 1014,
        IDC_CELLS = 1015,
        IDC_DELETE = 1016,
        IDC_CELL_LENGTH = 1018,
        IDC_PACKET_FIELDS = 1019,
        IDC_EVENT_TYPES = 1020,
        IDC_TRANSACTION_TYPES = 1021,
        IDC_SPLIT_TYPES = 1022,
        IDC_OTHER_TYPES = 1023,
        IDC_CONFIG_TYPE = 1024,
        IDC_PACKET_TYPES = 1025,
        IDC_DATA_TYPE = 1061
    };
    static constexpr const char* kCaption = "Cell Insert";

    explicit CCellInsertDlg(wxWindow* parent);

    CCellInsertEdit& GetEdit() { return m_edit; }
    CDisplaySettings& GetSettings() { return m_edit.GetSettings(); }

    bool TransferDataToWindow() override;

private:
    void build();
    // Controls to the edit state and back.
    void readControls();
    void showFields();
    void showList();
    void onGroup(int group);

    CCellInsertEdit m_edit;
    wxRadioButton* m_groups[CCellInsertEdit::GroupCount] = {};
    wxListBox* m_cells = nullptr;
    wxChoice* m_dataType = nullptr;
    wxTextCtrl* m_header = nullptr;
    wxTextCtrl* m_tip = nullptr;
    wxTextCtrl* m_gapSize = nullptr;
    wxTextCtrl* m_cellLength = nullptr;
    wxCheckBox* m_readOnly = nullptr;
    wxCheckBox* m_haveTip = nullptr;
    wxCheckBox* m_visible = nullptr;
};

// Viewer Config: the dialog over a copy of the settings; the copy goes back
// into them only after OK. Returns whether OK ended it.
bool RunCellInsertDialog(wxWindow* parent, CDisplaySettings& settings);

} // namespace viewer
