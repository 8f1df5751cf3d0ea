// CAnalSettingPage: the "Settings" page of the analyzer project windows.
// It shows what settingpage::CSettingPageModel (SettingPageRules.h) keeps
// and hands it the user's clicks and keys; it prints the exerciser
// settings and writes them as text for its window's Print and Export.
//
// Its window hears of it through menu events that rise from the page: the
// sample memory changed with the second port (ID 1187) and the project's
// data-block file changed (ID 1186).
#pragma once

#include "app/projects/capture/ProjectPageActions.h"
#include "app/projects/capture/SettingPageRules.h"

#include <array>
#include <functional>
#include <memory>
#include <wx/scrolwin.h>

class CAnalPrjSettings;
class CNumericEdit;
class CXMorvenalEdit;
class wxBitmapButton;
class wxButton;
class wxCheckBox;
class wxChoice;
class wxDocument;
class wxListBox;
class wxRadioButton;
class wxStaticText;
class wxTextCtrl;

struct SSettingPageServices : settingpage::SPageServices
{
    // Opens the data-block file in its editor.
    std::function<void(const CString& path)> openDataBlocks;
};

class CAnalSettingPage : public wxScrolledWindow, public CProjectPageActions
{
public:
    static constexpr const char* kTitle = "Settings";
    static constexpr const char* kDataBlockFilter = "DataBlocks File (*.dat)|*.dat||";
    static constexpr int kMinWidth = 480;
    static constexpr int kMinHeight = 240;
    // The events the page sends up to its window.
    enum : int
    {
        ID_MEMORY_SIZE_CHANGED = 1187,
        ID_DATA_BLOCKS_CHANGED = 1186
    };
    enum : int
    {
        ID_AUTO_SPEED = 3300,
        ID_FULL_LOW_SPEED,
        ID_HIGH_SPEED,
        ID_NON_STANDARD,
        ID_CLOCK_0,
        ID_CLOCK_EXTERNAL = ID_CLOCK_0 + 4,
        ID_CLOCK_FULL,
        ID_CLOCK_LOW,
        ID_LOOP_INFINITE,
        ID_LOOP_NUMBER,
        ID_LOOP_FIELD,
        ID_NAK_INFINITE,
        ID_NAK_NUMBER,
        ID_NAK_FIELD,
        ID_ERROR_INFINITE,
        ID_ERROR_NUMBER,
        ID_ERROR_FIELD,
        ID_KEEP_ALIVE,
        ID_SECOND_PORT,
        ID_STORE,
        ID_BIT0,
        ID_BIT1,
        ID_OUTPUT_TRIGGER,
        ID_TEST_MODE,
        ID_PARTIAL,
        ID_PARTIAL_KIND,
        ID_PARTIAL_ADDRESS,
        ID_PARTIAL_ENDPOINT,
        ID_PARTIAL_BYTES,
        ID_PARTIAL_OFFSET,
        ID_DATA_BLOCK_PATH,
        ID_DATA_BLOCK_BROWSE,
        ID_DATA_BLOCK_OPEN
    };

    CAnalSettingPage(wxWindow* parent, wxDocument* doc, CAnalPrjSettings* settings, const settingpage::SPageSetup& setup,
                     SSettingPageServices services = {});
    ~CAnalSettingPage() override;

    settingpage::CSettingPageModel& Model() { return *m_model; }
    // The page became the active one: the controls show the settings again
    // (the project's modified state stays as it was).
    void OnSetActive();
    // Leaving the page: typed fields are taken and the data-block file is
    // read again.
    void OnKillActive();
    // The text of the external trigger mode's button.
    static const char* TriggerButtonText(DWORD mode);

    bool CanPrint() const override { return true; }
    void Print() override;
    wxPrintout* MakePrintout() override;
    bool CanExport() const override { return true; }
    bool SaveAsText(const CString& path, CString& error) override;

private:
    void build();
    void bindHandlers();
    void sync();
    void markModified();
    void sendUp(int id);
    void onRadio(wxCommandEvent& event);
    void onCheck(wxCommandEvent& event);
    void onText(wxCommandEvent& event);
    void onButton(wxCommandEvent& event);
    void leaveField(int id);

    wxDocument* m_pDoc;
    CAnalPrjSettings* m_pSettings;
    SSettingPageServices m_services;
    std::unique_ptr<settingpage::CSettingPageModel> m_model;
    bool m_bSyncing = false;

    std::array<wxRadioButton*, 3> m_speed{};
    wxCheckBox* m_pNonStandard = nullptr;
    std::array<wxRadioButton*, 5> m_clocks{};
    wxRadioButton* m_pClockFull = nullptr;
    wxRadioButton* m_pClockLow = nullptr;
    wxRadioButton* m_pLoopInfinite = nullptr;
    wxRadioButton* m_pLoopNumber = nullptr;
    CNumericEdit* m_pLoopField = nullptr;
    wxWindow* m_pRetryGroup = nullptr;
    wxRadioButton* m_pNakInfinite = nullptr;
    wxRadioButton* m_pNakNumber = nullptr;
    CNumericEdit* m_pNakField = nullptr;
    wxRadioButton* m_pErrorInfinite = nullptr;
    wxRadioButton* m_pErrorNumber = nullptr;
    CNumericEdit* m_pErrorField = nullptr;
    wxCheckBox* m_pKeepAlive = nullptr;
    wxCheckBox* m_pSecondPort = nullptr;
    wxStaticText* m_pStoreLabel = nullptr;
    wxChoice* m_pStore = nullptr;
    wxStaticText* m_pBitsLabel = nullptr;
    wxStaticText* m_pBit0Label = nullptr;
    wxButton* m_pBit0 = nullptr;
    wxStaticText* m_pOrLabel = nullptr;
    wxStaticText* m_pBit1Label = nullptr;
    wxButton* m_pBit1 = nullptr;
    wxStaticText* m_pOutputLabel = nullptr;
    CXMorvenalEdit* m_pOutputTrigger = nullptr;
    wxStaticText* m_pSequencerNote = nullptr;
    wxCheckBox* m_pTestMode = nullptr;
    wxWindow* m_pPartialGroup = nullptr;
    wxCheckBox* m_pPartial = nullptr;
    wxListBox* m_pPartialKind = nullptr;
    CNumericEdit* m_pAddress = nullptr;
    CNumericEdit* m_pEndpoint = nullptr;
    CNumericEdit* m_pBytes = nullptr;
    CNumericEdit* m_pOffset = nullptr;
    wxTextCtrl* m_pDataBlockPath = nullptr;
    wxButton* m_pBrowse = nullptr;
    wxBitmapButton* m_pOpenBlocks = nullptr;
};
