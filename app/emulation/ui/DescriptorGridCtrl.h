// The descriptor grid: one USB descriptor of a device-emulation project shown
// field by field (offset, field, size, value, description), its value cells
// edited in hexadecimal. The layout rules are plain data and functions,
// reachable without a display.
#pragma once

#include "platform/CString.h"
#include "platform/Object.h"
#include "platform/Types.h"

#include <vector>
#include <wx/grid.h>
#include <wx/weakref.h>

namespace descriptorgrid {

// Descriptor kinds, as the grid tells them apart.
enum EKind : int
{
    kDevice = 0,
    kConfiguration = 1,
    kInterface = 2,
    kAlternate = 3,
    kEndpoint = 4,
    kQualifier = 5,
    kOtherSpeed = 6,
    kOther = 7,
    kOTG = 8,
};

// The kind of a descriptor object (a device, qualifier, other-speed
// configuration, configuration, interface, alternate setting, endpoint or
// OTG descriptor; anything else is kOther).
EKind KindOf(const CObject* descriptor);

// Rows of the grid including the heading row.
int RowCount(EKind kind);
// Text lines of a field row (1 to RowCount - 1); a row is 20 pixels a line.
int LineCount(EKind kind, int row);
// Whether a field row's value cell is shown grey (read only) instead of blue.
bool IsGreyValue(EKind kind, int row);
// Whether a field row's value can be edited.
bool IsEditable(EKind kind, int row);
// A value as the grid shows it: without "0x", in upper case.
CString ValueText(const CString& value);

// The texts and field setter of a descriptor, whatever its kind.
CString FieldText(const CObject* descriptor, int row, int column);
BOOL SetField(CObject* descriptor, int row, DWORD value);

} // namespace descriptorgrid

class CGridInPlaceEdit;
class CCellEditEvent;

class CDescriptorGridCtrl : public wxGrid
{
public:
    CDescriptorGridCtrl(wxWindow* parent, wxWindowID id, const wxPoint& pos = wxDefaultPosition,
                        const wxSize& size = wxDefaultSize);

    // Shows a descriptor (not owned) and lays the grid out for its kind.
    void SetDescriptor(CObject* descriptor);
    CObject* GetDescriptor() const { return m_pDescriptor; }

    // Stores a hexadecimal text in the descriptor's field of a row and
    // shows the field's new description.
    void SetFieldValue(int row, const CString& text);
    // The same for every field row, from the value cells.
    void StoreAllFields();

    // Opens the in-place edit over a field row's value cell (rows count
    // from 1), started by a typed character or a click (the grid editor's
    // first-character codes); false when the cell is not edited.
    bool StartEdit(int row, int column, int firstChar);
    // The edit open now; nullptr.
    CGridInPlaceEdit* GetEditor() const { return m_pEditor.get(); }

private:
    void OnChar(wxKeyEvent& event);
    void OnEndEdit(CCellEditEvent& event);
    void CloseEditor();
    // Grid rows count from 0 for the first field: the heading is the
    // column label row.
    void FillRow(int row);
    void FitToTexts();
    // The next editable field row from a row in a direction; the row
    // itself when there is none.
    int NextEditableRow(int row, int step) const;

    CObject* m_pDescriptor = nullptr;
    descriptorgrid::EKind m_kind = descriptorgrid::kOther;
    int m_nEditRow = -1;
    CString m_strEditText;
    wxWeakRef<CGridInPlaceEdit> m_pEditor;
};
