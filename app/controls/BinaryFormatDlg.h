// The Binary Format dialog: shows a hexadecimal field as binary digits (or a
// binary field as hexadecimal digits), lets the user edit it in that form
// and converts the result back on OK. With conversion off it is a plain
// editor of the text it is given (the data-blocks editor uses it so).
#pragma once

#include "platform/CString.h"
#include "platform/Types.h"

#include <wx/dialog.h>

class CNumericEdit;
class wxStaticBox;

namespace binaryformat {

// What the caller sets before the dialog opens.
struct SSetup
{
    BOOL convert = TRUE;      // convert between hexadecimal and binary
    BOOL readOnly = FALSE;    // the field cannot be edited; OK acts as Cancel
    BOOL hexadecimal = FALSE; // the dialog edits hexadecimal digits (else binary)
    CString initialText;      // the caller's text
    int length = 0;           // text limit of the field in digits
};

// The text the field shows when the dialog opens.
CString OpeningText(const SSetup& setup);
// The result of OK on the edited text.
CString ResultText(const SSetup& setup, const CString& edited);

} // namespace binaryformat

class CBinaryFormatDlg : public wxDialog
{
public:
    static constexpr int kDialogId = 638;
    static constexpr int kFieldId = 1038;
    static constexpr int kGroupId = 2730;

    explicit CBinaryFormatDlg(wxWindow* parent);

    // Members the caller sets before ShowModal.
    BOOL m_bConvert = TRUE;
    BOOL m_bReadOnly = FALSE;
    BOOL m_bHexadecimal = FALSE;
    CString m_strInitialText;
    int m_nLength = 0;
    // The edited text; after OK, the outcome.
    CString m_strResultText;

    // The field; its entry type is set by the caller before the dialog opens.
    CNumericEdit& GetField() { return *m_field; }
    wxStaticBox& GetGroupBox() { return *m_group; }

    int ShowModal() override;

    // What OK does: the result text from the field, then the dialog's end
    // (as Cancel when the field is read-only).
    void OnOK();

private:
    void OnInitDialog();
    binaryformat::SSetup Setup() const;

    CNumericEdit* m_field = nullptr;
    wxStaticBox* m_group = nullptr;
};
