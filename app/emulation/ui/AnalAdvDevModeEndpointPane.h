// CAnalAdvDevModeEndpointPane: the Device Structure page's editor of an
// endpoint. Besides the descriptor's own fields (number, direction,
// transfer type, packet size, class descriptor) it edits how the emulated
// device answers there: the data it returns (hexadecimal bytes or a data
// block of the project), the buffer size, the acknowledgement termination
// ratio, the reply time, the handshake, the bus errors it injects and
// Loop Back. Which controls are usable follows devemendpoint::ControlStates;
// a number or direction another endpoint of the configuration already has
// is refused after a warning.
#pragma once

#include "app/emulation/DevEmEndpointRules.h"
#include "app/emulation/DevEmTree.h"
#include "app/emulation/ui/AnalAdvDevModePanes.h"

#include <vector>

#include <wx/dialog.h>

class CCheckListBoxEx;
class CUSBDesEP;
class wxComboBox;
class wxStaticBox;

// The endpoint's Data dialog: it has no behaviour of its own beyond its
// Close button.
class CEndpointDataDlg : public wxDialog
{
public:
    explicit CEndpointDataDlg(wxWindow* parent);
};

class CAnalAdvDevModeEndpointPane : public CDevEmPane
{
public:
    enum : int
    {
        ID_CLASS_EDIT = 1004,
        ID_LOOP_BACK = 2958,
        ID_CLASS_CHECK = 3026,
        ID_ERRORS = 1002,
        ID_DATA = 2972,
        ID_TYPE = 2955,
        ID_DIRECTION = 2956,
        ID_HANDSHAKE = 1057,
        ID_ERROR_TYPE = 1055,
        ID_NUMBER = 1009,
        ID_PACKET_SIZE = 1000,
        ID_BUFFER_SIZE = 1001,
        ID_RATIO = 2957,
        ID_REPLY_TIME = 2959,
        ID_ERROR_GROUP = 3122,
        ID_DATA_LABEL = 2980,
        ID_PACKET_LABEL = 3038,
        ID_BUFFER_LABEL = 3039,
        ID_RATIO_LABEL = 2983,
        ID_REPLY_LABEL = 3041,
        ID_HANDSHAKE_LABEL = 3042,
        ID_DESCRIPTOR = 2975,
        ID_DATA_BUTTON = 2962
    };
    CAnalAdvDevModeEndpointPane(wxWindow* parent, CAnalAdvDevModePage* page, CAnalAdvDevModeDoc* doc);
    bool SetObject(CObject* object) override;
    void RefreshControls() override;
    void OnHidePane() override;

    CUSBDesEP* GetEndpoint() const { return m_pEndpoint; }
    wxChoice* GetTypeChoice() const { return m_pType; }
    wxChoice* GetDirectionChoice() const { return m_pDirection; }
    wxChoice* GetHandshakeChoice() const { return m_pHandshake; }
    CNumericEdit* GetNumberEdit() const { return m_pNumber; }
    CNumericEdit* GetRatioEdit() const { return m_pRatio; }
    CNumericEdit* GetReplyTimeEdit() const { return m_pReplyTime; }
    CCheckListBoxEx* GetErrorList() const { return m_pErrors; }
    wxCheckBox* GetLoopBack() const { return m_pLoopBack; }
    wxComboBox* GetDataCombo() const { return m_pData; }

private:
    // The device speed above the endpoint (1 full when none).
    int deviceSpeed() const;
    CDevEmTree::SNode* node() const;
    void fillChoice(wxChoice* choice, const std::vector<devemendpoint::SEntry>& entries, DWORD selected);
    DWORD selectedData(wxChoice* choice) const;
    void fillData();
    void fillErrors();
    void applyControlStates();
    void relabel();
    // Whether another endpoint of the configuration has the address.
    bool addressUsed(int number, bool in);
    // The same, with the warning shown when it has.
    bool refuseUsedAddress(int number, bool in);
    // The number edit's text into the endpoint (devemendpoint's rule), as
    // typed or as the edit is left.
    void takeNumber(bool leaving);

    void onType();
    void onDirection();
    void onNumber();
    void onNumberLeft();
    void onValues();
    void checkReplyTime();
    void onHandshake();
    void onLoopBack();
    void onErrorToggled(int line);
    void onDataChosen();
    void onDataTyped();

    CUSBDesEP* m_pEndpoint = nullptr;
    CNumericEdit* m_pNumber = nullptr;
    wxChoice* m_pDirection = nullptr;
    wxChoice* m_pType = nullptr;
    wxChoice* m_pHandshake = nullptr;
    wxChoice* m_pErrorType = nullptr;
    CNumericEdit* m_pPacketSize = nullptr;
    CNumericEdit* m_pBufferSize = nullptr;
    CNumericEdit* m_pRatio = nullptr;
    CNumericEdit* m_pReplyTime = nullptr;
    wxComboBox* m_pData = nullptr;
    wxCheckBox* m_pLoopBack = nullptr;
    wxStaticBox* m_pErrorGroup = nullptr;
    CCheckListBoxEx* m_pErrors = nullptr;
    std::unique_ptr<CClassDescriptorRow> m_classRow;
    // The labels' own texts (the advanced kind marks them unused).
    std::vector<std::pair<int, wxString>> m_labels;
    // False while the pane fills its controls.
    bool m_bInitialised = false;
};
