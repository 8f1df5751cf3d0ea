// CAnalAdvDevModeFormView: the window of the easy device-emulation project
// (".adm"), and the base of the advanced and OTG dual-role windows. Its
// sheet of pages sits above a row of buttons: Default Device, Import,
// Export, Activate Device and Close. It switches the emulated device on and
// off on the board (or, without a board, in the main frame's state),
// imports emulation files, scan files and scripts, exports the project,
// keeps it as the kind's current setting in the device-mode folder, and
// shows on every status tick whether the board emulates it.
//
// The rules of what the buttons and the label show are devemform's
// (app/emulation/DevEmFormRules.h); the project's file and default steps
// are CDevEmStructure's. The window reaches the program through the main
// frame (IDevEmFrame).
#pragma once

#include "app/emulation/DevEmFormRules.h"
#include "platform/CString.h"
#include "platform/Types.h"

#include <memory>
#include <wx/docview.h>
#include <wx/panel.h>

class CAnalAdvDevModeDoc;
class CAnalAdvDevModeFormPanel;
class CAnalAdvDevModeSheet;
class CDevEmCompiler;
class CDevEmStructure;
class wxBoxSizer;
class wxButton;
class wxCheckBox;
class wxRadioButton;
class wxStaticBox;
class wxStaticBoxSizer;
class wxStaticText;
class wxTextCtrl;

class CAnalAdvDevModeFormView : public wxView
{
    wxDECLARE_DYNAMIC_CLASS(CAnalAdvDevModeFormView);

public:
    // The frame icons of the three kinds, as resource numbers.
    static constexpr unsigned kEasyIcon = 949;
    static constexpr unsigned kAdvancedIcon = 948;
    static constexpr unsigned kOtgIcon = 907;

    CAnalAdvDevModeFormView();
    ~CAnalAdvDevModeFormView() override;

    bool OnCreate(wxDocument* doc, long flags) override;
    // The first update sets the window up.
    void OnUpdate(wxView* sender, wxObject* hint) override;
    bool OnClose(bool deleteWindow) override;
    void OnDraw(wxDC*) override {}

    // The buttons.
    virtual void OnActivateDevice();
    // The device compiled and switched on (on) or switched off, as Activate
    // Device does for the caption it shows: the window's caption, status
    // pane 1, the current-setting file and the setting-changed flag follow.
    void SwitchDevice(bool on);
    virtual void OnImport();
    virtual void OnExport();
    virtual void OnCloseButton();
    virtual void OnDefaultDevice();
    void OnImportScanFile();
    // A status tick of the main frame (EVT_EMULATION_STATE).
    virtual void OnUpdateActivationState();
    // The host loop counter's edit, in the kinds that show it: each change
    // goes into the settings (the project modified); when the edit loses
    // the focus a value outside 2 to 255 becomes 2, with a message once the
    // focus has moved on.
    virtual void OnLoopCounterChange();
    virtual void OnLoopCounterKillFocus();
    // The main frame's Easy Device Emulation command on an open window.
    void OnCommandEasyMode();

    // Import of a chosen file by its extension; FALSE when nothing was
    // imported.
    virtual BOOL ImportFile(const CString& path);
    // A device of a scan file, chosen in Import From USB Device; FALSE when
    // the file cannot be read or no device was chosen.
    BOOL ImportScanFile(const CString& path);
    // The default full-speed device, after asking when ask is set; the
    // answer (IDOK when nothing was asked).
    virtual int SetDefaultDevice(BOOL ask);
    // Every page takes the document again.
    virtual void RefreshPages();
    // The question before the project goes: kept as the kind's current
    // setting on Yes; the answer (0 when the project was not modified).
    int SaveAsCurrentSetting();

    CAnalAdvDevModeDoc* GetEmulationDoc() const;
    CAnalAdvDevModeFormPanel* GetPanel() const { return m_pPanel; }
    CAnalAdvDevModeSheet* GetSheet() const;
    // Whether the sheet's page of that kind is the one in front.
    bool IsSheetPageInFront(devemform::EPage page) const;
    // The answer of the last close question (IDCANCEL before one).
    int GetCloseAnswer() const { return m_nCloseAnswer; }
    DWORD GetChangedSinceOpen() const { return m_nChangedSinceOpen; }

protected:
    // Puts the project's loop counter in the panel's field (the smallest
    // count when it runs for ever); false without a project or panel.
    // `numbered`: whether the project runs a number of loops.
    bool showStoredLoopCounter(bool& numbered);
    // 0 easy, 1 OTG dual-role, 2 advanced.
    virtual int Kind() const { return 0; }
    // The title of a project that has none.
    virtual const char* DefaultTitle() const;
    // The window's frame icon (a resource number).
    virtual unsigned FrameIcon() const { return kEasyIcon; }
    // The window's set-up at its first update.
    virtual void InitView();
    // The pages hand what they edit aside to the document (before it is
    // compiled, saved or exported).
    virtual void StorePages() {}
    // The checks before the device is switched (on: it is switched on);
    // false stops the activation before anything else happens.
    virtual bool CheckBeforeActivation(bool /*on*/) { return true; }
    // Compiles the document into the board and switches it on; the reason
    // of a refusal the compiler named goes into refusal.
    virtual BOOL CompileDevice(CString& refusal);
    // The settings' emulation word while the window's device runs.
    virtual int EmulationWord() const { return 0; }
    // Status bar pane 1 after the window switched without a board.
    virtual const char* StatusText(bool active) const;
    // Writes the project to the kind's current-setting file; a file that
    // cannot be written is named in a message: FALSE.
    BOOL saveCurrentSetting();
    // The loop counter's edit tells its changes and its leaving.
    void bindLoopCounter();
    CDevEmCompiler* GetCompiler() const { return m_compiler.get(); }
    CDevEmStructure& GetStructure() const { return *m_structure; }
    void SetChangedSinceOpen(DWORD changed) { m_nChangedSinceOpen = changed; }

private:

    CAnalAdvDevModeFormPanel* m_pPanel = nullptr;
    std::unique_ptr<CDevEmCompiler> m_compiler;
    std::unique_ptr<CDevEmStructure> m_structure;
    bool m_bInitialised = false;
    int m_nCloseAnswer = 2;
    DWORD m_nChangedSinceOpen = 0;
};

// The controls of the window.
class CAnalAdvDevModeFormPanel : public wxPanel
{
public:
    enum : int
    {
        ID_CLOSE = 8,
        ID_EXPORT = 33459,
        ID_IMPORT = 33468,
        ID_DEFAULT_DEVICE = 1119,
        ID_ACTIVATE = 2999,
        ID_LOOP_GROUP = 2431,
        ID_LOOP_INFINITE = 3052,
        ID_LOOP_NUMBER = 3053,
        ID_LOOP_COUNTER = 3054,
        ID_LOOP_LABEL = 3227,
        ID_REQUEST_BUS = 3070,
        ID_DROP_BUS = 3069,
        ID_STATUS = 3072,
        ID_IMPORT_SDV = 3100,
        ID_SOF_KEEP_ALIVE = 3143,
        ID_HOST_GROUP = 2937
    };

    CAnalAdvDevModeFormPanel(wxWindow* parent, CAnalAdvDevModeFormView* view);

    // The sheet of the kind's pages: a new one replaces the one there was.
    CAnalAdvDevModeSheet* MakeSheet(CAnalAdvDevModeDoc* doc, int kind);
    CAnalAdvDevModeSheet* GetSheet() const { return m_pSheet; }
    wxButton* GetActivateButton() const { return m_pActivate; }
    // The Activate Device caption, on the window's button and the pages'.
    void SetActivateCaption(const char* caption, bool enabled = true);
    wxButton* GetButton(int id) const;
    wxStaticText* GetStatusLabel() const { return m_pStatus; }
    // The status label with a message, or hidden (null).
    void ShowStatus(const char* text);
    // The host loop counter (for the kinds that show it).
    void SetLoopCounter(int value);
    wxTextCtrl* GetLoopCounter() const { return m_pLoopCounter; }
    // The loop controls of the kinds that run a host program, shown while
    // the page of the traffic is active: the advanced kind shows only the
    // loop number, the OTG kind the two options as well (the number
    // enabled while its option is chosen).
    void ShowRunControls(int kind, bool show, bool loopNumber);

private:
    CAnalAdvDevModeFormView* m_pView;
    CAnalAdvDevModeSheet* m_pSheet = nullptr;
    wxBoxSizer* m_pSheetSizer = nullptr;
    wxButton* m_pActivate = nullptr;
    wxStaticText* m_pStatus = nullptr;
    wxTextCtrl* m_pLoopCounter = nullptr;
    wxStaticBoxSizer* m_pLoopGroup = nullptr;
};
