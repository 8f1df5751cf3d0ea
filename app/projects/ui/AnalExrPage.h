// CAnalExrPage: the "Exerciser Program" page of the easy capture project
// window (and of custom projects with the easy exerciser). The user writes
// the easy exerciser program as a list of commands for devices the board
// found ("Find Dev.") or described by hand ("User Def."), with loop markers,
// and chooses how the program starts. Every edit goes to the project's
// command list at once and marks the project modified; the page prints the
// list for its window's Print.
//
// CExrCommandListCtrl: the page's six-column list; a click on a row's Loop
// cell moves that command's loop marker on.
//
// What the page decides lives in ExrPageRules.h; what it needs of the
// program (the board, the device search, the simulation folder) comes in
// through SExrPageServices.
#pragma once

#include "app/exerciser/ExrPageRules.h"
#include "app/projects/capture/ProjectPageActions.h"

#include <functional>
#include <map>
#include <wx/listctrl.h>
#include <wx/panel.h>

class CAnalCapSettings;
class CAnalPrjSettings;
class CExrCommandList;
class CUSBDevScanner;
class wxBitmapButton;
class wxButton;
class wxCheckBox;
class wxChoice;
class wxComboBox;
class wxDocument;
class wxRadioButton;
class wxSizer;
class wxStaticText;
class wxTextCtrl;

class CExrCommandListCtrl : public wxListCtrl
{
public:
    CExrCommandListCtrl(wxWindow* parent, wxWindowID id);
    void SetCommandList(CExrCommandList* list) { m_pList = list; }
    // Called after a Loop cell changed a command.
    void SetOnLoopChanged(std::function<void()> changed) { m_changed = std::move(changed); }
    // The row's texts, column by column.
    std::array<wxString, 6> GetRowTexts(long row) const;
    // The left edge and width of a cell in the list's own coordinates.
    wxRect GetCellRect(long row, int column) const;

private:
    void onLeftDown(wxMouseEvent& event);
    void cycleLoop(long row);

    CExrCommandList* m_pList = nullptr;
    std::function<void()> m_changed;
};

struct SExrPageServices
{
    // Board type (0 to 3) and whether it is a fixed-speed board; the
    // application's analyzer speed setting (0 high).
    int boardType = 2;
    bool fixedSpeedBoard = false;
    std::function<BYTE()> appAnalyzerSpeed;
    // No board: Find Devices reads the simulation folder's scan file.
    std::function<bool()> isSimulation;
    // The simulation folder (ends with '/').
    std::function<CString()> simulationFolder;
    // A device search on the board: the devices, then their configurations,
    // into the scanner at the speed given (3: detected); false when it
    // failed. Nothing set: no search.
    std::function<bool(CUSBDevScanner& scanner, BYTE speed)> searchDevices;
    // The speed a probe run reports (auto project speed).
    std::function<BYTE(CUSBDevScanner& scanner)> probeSpeed;
    // Around a search: the scan flag, the keep-alive tool bar, the board's
    // scan bit.
    std::function<void(bool searching)> searching;
};

class CAnalExrPage : public wxPanel, public CProjectPageActions
{
public:
    static constexpr const char* kTitle = "Exerciser Program";
    static constexpr const char* kScanFile = "EasyExrDev.sdv";
    enum : int
    {
        ID_INSERT = 1001,
        ID_ADD = 1002,
        ID_DELETE = 2631,
        ID_DELETE_ALL = 2633,
        ID_FIND = 2657,
        ID_LIST = 2630,
        ID_DEVICE = 2640,
        ID_HUB = 2641,
        ID_SPEED = 2642,
        ID_DEV_ADDR = 2643,
        ID_ENDPOINT = 2644,
        ID_ENDPOINT_TYPE = 2645,
        ID_COMMAND = 2646,
        ID_SELECTOR = 2647,
        ID_PORT = 2648,
        ID_ADDRESS = 2649,
        ID_CFG_VAL = 2650,
        ID_DESCRIPTOR_TYPE = 2651,
        ID_DATA = 2652,
        ID_RESUME = 2653,
        ID_BUS_RESET = 2654
    };

    CAnalExrPage(wxWindow* parent, wxDocument* doc, CAnalCapSettings* settings, SExrPageServices services);
    // The page over the three parts of a project's settings it edits: the
    // command list and the scanned devices of the project's kind (an easy
    // capture or an easy performance project), and the data blocks and
    // analyzer speed of the settings.
    CAnalExrPage(wxWindow* parent, wxDocument* doc, CAnalPrjSettings* settings, CExrCommandList* commands,
                 CUSBDevScanner* scanner, SExrPageServices services);
    ~CAnalExrPage() override;

    // The page became the active one: the start mode is checked again.
    void OnSetActive();

    // The commands, as the buttons, keys and context menu give them.
    void AddCommand(bool append);
    void DeleteCommand();
    void DeleteAllCommands();
    void FindDevices();

    CExrCommandListCtrl* GetList() const { return m_pList; }
    wxWindow* GetField(int id) const;
    // Whether a field is shown now.
    bool IsFieldShown(int id) const;
    BYTE GetBusSpeed() const { return m_nBusSpeed; }

    // The context menu's entries.
    static const std::vector<std::pair<int, const char*>>& ContextMenuItems();

    bool CanPrint() const override;
    void Print() override;
    wxPrintout* MakePrintout() override;
    // Print Preview, besides the commands of the base.
    bool CanDoPageCommand(pagecmd::ECommand command) const override;
    void DoPageCommand(pagecmd::ECommand command) override;
    // The preview window of the printout; nullptr when none could be made.
    wxWindow* PrintPreview();

protected:
    // A modest size: the fields wrap and the list takes the room the window
    // gives, so the page never makes its window taller than the others do.
    wxSize DoGetBestSize() const override;

private:
    void buildControls();
    void loadCommands();
    void setRow(long row, const exrpage::SRowTexts& texts);
    void refillChoice(wxChoice* choice, const exrpage::Vocabulary& entries);
    int selectedCode(wxChoice* choice) const;
    void onDeviceChanged();
    void onHubClicked();
    void onEndpointTypeChanged();
    void onCommandChanged();
    void fillDataBlocks();
    void fillDeviceList();
    bool refreshDeviceList();
    void updateStartWith();
    void applyStartMode(bool enabled, std::optional<DWORD> forced);
    void showField(int id, bool show);
    void filterField(wxTextCtrl* edit, int bits, bool binary);
    void onKey(wxKeyEvent& event);
    void onContextMenu(wxContextMenuEvent& event);
    void modified();
    bool userDefined() const;
    exrpage::SDeviceChain chosenChain(bool& found) const;

    wxDocument* m_pDoc;
    CAnalPrjSettings* m_pSettings;
    CExrCommandList* m_pCommands;
    CUSBDevScanner* m_pScanner;
    SExrPageServices m_services;
    BYTE m_nBusSpeed = 3;
    std::optional<BYTE> m_lastProjectSpeed;
    bool m_bFiltering = false;

    CExrCommandListCtrl* m_pList = nullptr;
    wxChoice* m_pDevice = nullptr;
    wxCheckBox* m_pHub = nullptr;
    wxChoice* m_pSpeed = nullptr;
    wxTextCtrl* m_pDevAddr = nullptr;
    wxTextCtrl* m_pEndpoint = nullptr;
    wxChoice* m_pEndpointType = nullptr;
    wxChoice* m_pCommand = nullptr;
    wxChoice* m_pSelector = nullptr;
    wxComboBox* m_pPort = nullptr;
    wxTextCtrl* m_pAddress = nullptr;
    wxTextCtrl* m_pCfgVal = nullptr;
    wxChoice* m_pDescriptorType = nullptr;
    wxComboBox* m_pData = nullptr;
    wxStaticText* m_pStartLabel = nullptr;
    wxRadioButton* m_pResume = nullptr;
    wxRadioButton* m_pBusReset = nullptr;
    wxSizer* m_pFieldRow = nullptr;
    // Each field's column (label above field) in the row of fields.
    std::map<int, wxSizer*> m_columns;
    // The data-block indexes behind the "Data" entries.
    std::vector<int> m_dataBlocks;
    // The scanned devices' addresses behind the "Attached Dev." entries.
    std::vector<BYTE> m_deviceAddresses;
};
