// The "Search For Data Pattern" dialog: a byte pattern typed in hex, binary
// or ASCII, always handed back as hex digits with the radix the user chose
// last.
#pragma once

#include "platform/CString.h"

#include <wx/dialog.h>

class CNumericEdit;
class wxRadioButton;

namespace datapattern {

// The pattern as hex digits from the edit's text in a radix (entry type 2
// hex, 4 binary, 7 ASCII); in ASCII the kept hex pattern, which typing
// keeps current.
CString PatternHex(int entryType, const CString& text, const CString& keptHex);
// What the edit shows of a hex pattern in a radix.
CString ShownText(int entryType, const CString& hex);
// The hex pattern after typing text in a radix.
CString HexAfterTyping(int entryType, const CString& text, const CString& keptHex);
// Hex text as leaving the edit leaves it: whole bytes, a '0' in front of an
// odd count of digits.
CString WholeBytesHex(const CString& hex);

} // namespace datapattern

class CSearchDataPatternDlg : public wxDialog
{
public:
    static constexpr int kDialogId = 604;
    static constexpr int kEditId = 1000;
    static constexpr int kHexId = 3003;
    static constexpr int kBinaryId = 3004;
    static constexpr int kAsciiId = 3005;
    static constexpr const char* kEmptyMessage = "Please enter a search pattern";

    explicit CSearchDataPatternDlg(wxWindow* parent);

    // The pattern as hex digits (set before the dialog opens; current while
    // the user types).
    CString m_strHexPattern;
    // The radix the caller leaves in the edit before the dialog opens and
    // reads afterwards: 2 hex, 4 binary, 7 ASCII.
    int GetEntryType() const;
    void SetEntryType(int type);
    CString GetPatternHex() const;
    CNumericEdit& GetEdit() { return *m_edit; }

    int ShowModal() override;
    // Switches the radix as its radio button does (0 hex, 1 binary, 2 ASCII).
    void SelectRadix(int radix);
    // Leaving the edit in hex pads an odd pattern with a leading 0.
    void LeaveEdit();
    // OK: an empty pattern is refused with a message.
    bool OnOK();

private:
    void OnInitDialog();
    void OnTextChanged();

    CNumericEdit* m_edit = nullptr;
    wxRadioButton* m_radios[3] = {};
    int m_nType = 2;
    bool m_updating = false;
};
