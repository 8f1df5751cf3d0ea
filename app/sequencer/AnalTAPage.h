// The "Timing Analyzer" page of the analyzer project sheets: which analyzers
// record (timing analyzer, protocol analyzer or both), the trigger on the
// protocol analyzer's definition or on the timing analyzer's line-state
// patterns, the patterns and the timing analyzer's output file. The rules
// are tapage::CTAPageLogic's; the page shows them. The project window
// routes File > Print and Export to the page while it is the active page.
#pragma once

#include "app/sequencer/ProjectPageCommands.h"
#include "app/sequencer/TAPageLogic.h"
#include "platform/CString.h"

#include <wx/scrolwin.h>

#include <array>
#include <functional>
#include <memory>

class CNumericEdit;
class wxBookCtrlBase;
class wxButton;
class wxRadioButton;
class wxStaticBox;
class wxStaticText;
class wxTextCtrl;

// The protocol analyzer's controls of the project window's own view (the
// advanced capture form), enabled only while the protocol analyzer records.
class IProtocolAnalyzerControls
{
public:
    virtual ~IProtocolAnalyzerControls() = default;
    virtual void EnableProtocolAnalyzerControls(bool enable) = 0;
};

// What a project hands its Timing Analyzer page.
struct STAPageSettings
{
    // The project settings' fields (all required).
    tapage::STimingFields fields;
    // tapage::modeAdvanced, modeEasy or modeCustom.
    int mode = tapage::modeAdvanced;
    // The settings' analyzer speed (0 high, 1 full/low, 2 low, 3 automatic).
    std::function<BYTE()> analyzerSpeed;
    // The output file shown when the page is loaded (the sample file's
    // name with ".tas"); empty: the settings' timing output file.
    std::function<CString()> timingFilePath;
    // Called after every change (the project document's modified flag).
    std::function<void()> setModified;
    // The project window's view whose protocol analyzer controls follow the
    // choice; nullptr when the sheet stands in another window.
    IProtocolAnalyzerControls* advancedView = nullptr;
};

class CAnalTAPage : public wxScrolledWindow, public IProjectPageCommands
{
public:
    enum : int
    {
        idTiming = 3010,
        idProtocol = 3011,
        idBoth = 3075,
        idDefinedTrigger = 2934,
        idPatternTrigger = 1250,
        idFullGroup = 3046,
        idHighGroup = 3047,
        idFullDPlusLabel = 2781,
        idFullDMinusLabel = 2782,
        idRcvLabel = 2783,
        idHighDPlusLabel = 2785,
        idHighDMinusLabel = 2786,
        idFullDPlus = 1000,
        idFullDMinus = 1001,
        idRcv = 1002,
        idHighDPlus = 1003,
        idHighDMinus = 1004,
        idOutputFile = 2789,
        idBrowse = 2790,
        idEnableTiming = 2937,
        idEnableProtocol = 2938,
        idEnableBoth = 2940,
    };

    CAnalTAPage(wxWindow* parent, const STAPageSettings& settings);
    ~CAnalTAPage() override;

    // Loads the controls from the settings (after the project was loaded).
    void UpdateFromSettings();
    // Called when the page is shown.
    void OnSetActive();

    // Writes the settings text file; the platform's file exception when it
    // cannot be written.
    void WriteSettingsText(const CString& path);
    // Asks for a text file ("Export") and writes the settings text into it.
    void Export();
    // The print dialog (one page), then the settings page.
    void PrintSettings();

    // The project window's commands: Print and Export.
    bool CanDoPageCommand(pagecmd::ECommand command) const override;
    void DoPageCommand(pagecmd::ECommand command) override;
    bool ExportPageText(const CString& path) override;

    tapage::CTAPageLogic& GetLogic() { return *m_logic; }
    // A control of the page by its id; nullptr for none.
    wxWindow* GetControl(int id) const;

private:
    void showState();
    void chooseOutputFile();

    STAPageSettings m_settings;
    std::unique_ptr<tapage::CTAPageLogic> m_logic;
    std::array<wxRadioButton*, 3> m_analyzers{};
    wxRadioButton* m_definedTrigger = nullptr;
    wxRadioButton* m_patternTrigger = nullptr;
    std::array<CNumericEdit*, tapage::kPatternCount> m_patterns{};
    std::array<wxStaticText*, tapage::kPatternCount> m_labels{};
    wxStaticBox* m_fullGroup = nullptr;
    wxStaticBox* m_highGroup = nullptr;
    wxTextCtrl* m_output = nullptr;
    wxButton* m_browse = nullptr;
    bool m_loading = false;
};

// Adds a Timing Analyzer page to a project's sheet (as its last page, titled
// "Timing Analyzer").
CAnalTAPage* AddTimingAnalyzerPage(wxBookCtrlBase* sheet, const STAPageSettings& settings);
