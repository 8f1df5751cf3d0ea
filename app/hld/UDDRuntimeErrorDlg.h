// The "Runtime Error" dialog: what went wrong in a decoding by a user's
// script. Mode 1 lists the run-time errors of the script (the engine's
// error list, copied into the trace item) with their script lines; any
// other mode lists the protocol errors a decoded packet reports
// ("Protocol Error", with the names of the fields concerned). "Close" ends
// it.
#pragma once

#include "platform/CString.h"
#include "platform/Types.h"

#include <vector>
#include <wx/dialog.h>

class CErrorHandler;
class CUDDPacket;
class wxListCtrl;

// The rows of the dialog, without a window.
struct SUDDErrorTable
{
    CString caption;
    CString firstColumn;
    CString secondColumn;
    // Column widths per mille of the list's width.
    int firstShare = 0;
    int secondShare = 0;
    std::vector<std::pair<CString, CString>> rows;
};
// Mode 1: the error list's errors; other modes: the packet's protocol
// errors. A missing list or packet gives no rows.
SUDDErrorTable UDDErrorTable(BYTE mode, const CErrorHandler* errors, const CUDDPacket* packet);

class CUDDRuntimeErrorDlg : public wxDialog
{
public:
    enum
    {
        IDD = 915,
        IDC_ERROR_LIST = 1000
    };

    explicit CUDDRuntimeErrorDlg(BYTE mode, wxWindow* parent = nullptr);
    ~CUDDRuntimeErrorDlg() override;

    void SetErrorHandler(const CErrorHandler* errors) { m_pErrors = errors; }
    void SetPacket(const CUDDPacket* packet) { m_pPacket = packet; }
    // Fills the list, then runs the dialog.
    int DoModal();
    // Fills the list (DoModal does it first).
    void OnInitDialog();

    wxListCtrl* GetList() const { return m_pList; }
    BYTE GetMode() const { return m_nMode; }

private:
    wxListCtrl* m_pList = nullptr;
    const CErrorHandler* m_pErrors = nullptr;
    const CUDDPacket* m_pPacket = nullptr;
    BYTE m_nMode;
};
