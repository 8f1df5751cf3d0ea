// The "Search Dialog": the pattern in the radix entry field (hexadecimal,
// binary or ASCII, binary digits with don't-care), the direction, where the
// search starts, and, when the host has data blocks, a data block instead
// of the pattern. OK stores the request's pattern and mask.
#pragma once

#include "payloadreport/PayLoadSearch.h"

#include <wx/dialog.h>

class CXMorvenalEdit;
class wxChoice;
class wxRadioButton;
class wxStaticText;

class CPayLoadSearchDlg : public wxDialog
{
public:
    enum : int
    {
        idPattern = 9006,
        idHex = 3003,
        idBinary = 3004,
        idAscii = 3005,
        idForward = 2574,
        idBackward = 9250,
        idFromStart = 2576,
        idFromCurrent = 2575,
        idUsePattern = 1024,
        idUseDataBlock = 1025,
        idDataBlocks = 1026,
    };

    // request: filled by the view; its position row and column -2 mean
    // that there is no current position.
    CPayLoadSearchDlg(wxWindow* parent, const CPayLoadSearchRequest& request);

    const CPayLoadSearchRequest& GetRequest() const { return m_request; }
    void OnOk();

private:
    void showMode(bool pattern);
    void onDirection(bool forward);

    CPayLoadSearchRequest m_request;
    CXMorvenalEdit* m_pPattern = nullptr;
    wxRadioButton* m_pFromStart = nullptr;
    wxRadioButton* m_pFromCurrent = nullptr;
    wxRadioButton* m_pForward = nullptr;
    wxRadioButton* m_pBackward = nullptr;
    wxRadioButton* m_pFormats[3] = {};
    wxRadioButton* m_pUsePattern = nullptr;
    wxRadioButton* m_pUseDataBlock = nullptr;
    wxChoice* m_pDataBlocks = nullptr;
    wxStaticText* m_pPatternLabel = nullptr;
    wxStaticText* m_pBlockLabel = nullptr;
};
