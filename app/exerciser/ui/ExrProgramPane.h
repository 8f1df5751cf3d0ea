// The exerciser program editor: the pane CExrProgramPane (a viewer pane
// turned editor, with the toolbar that builds the program item by item, the
// repeat count, the speed box, undo and redo) and its canvas
// CExrProgramWnd (the row window that carries out the program's editing
// commands and keeps the edit history). What they do to the program is
// decided by exreditor (app/exerciser/ExrProgramEditing.h); these windows
// gather the state, call it and show the result.
#pragma once

#include "app/exerciser/ExrClassesData.h"
#include "app/exerciser/ExrEditHistory.h"
#include "app/exerciser/ExrProgramBuilder.h"
#include "app/exerciser/ExrProgramEditing.h"
#include "app/exerciser/ExrProgramRows.h"
#include "app/viewer/ViewerPane.h"
#include "app/viewer/ViewerTransfers.h"

#include <functional>
#include <memory>
#include <vector>

class CAnalPrjSettings;
class CEndpointTable;
class CExrProgram;
class CExrProgramPane;
class CTraceInventory;
class CTraceStatistics;
class wxChoice;
class wxSpinCtrl;

// The data-toggle mode chosen in the device-emulation editor (menu 1037's
// "Auto Toggle" and "Manual Toggle"), told to the pane's parent: an event of
// this type with id 1193 and GetInt() 1 for automatic, 0 for manual toggles.
wxDECLARE_EVENT(EVT_EXR_TOGGLE_MODE, wxCommandEvent);

class CExrProgramWnd : public CViewerTransfers
{
public:
    CExrProgramWnd();
    ~CExrProgramWnd() override;

    // Binds the canvas to the pane's program: the builder edits its list.
    void AttachProgramPane(CExrProgramPane* pane);
    CExrProgramPane* GetProgramPane() const { return m_pProgramPane; }
    CExrEditHistory* GetEditHistory() override { return &m_history; }
    CExrProgramBuilder& GetBuilder() { return m_builder; }
    CTransferList* GetProgramList() const;

    // The editing commands of the context menus and the popups; TRUE when
    // the command was the canvas's.
    bool OnMenuCommand(int command) override;
    // Adds or inserts the item of an Add or Insert command id.
    void AddOrInsert(int id);
    void DeleteSelection();
    void InsertDataStage();
    // TRUE when every toggle is right; else the X cursor goes to the first
    // wrong one.
    BOOL CheckDataToggles();
    void CorrectDataToggles(int mode);
    void OnDoubleClick(UINT flags, const CPoint& point) override;
    // Pastes the clipboard's items: after the current transfer (after
    // TRUE) or at the head of the program (ExrProgramClipboard.cpp).
    void Paste(BOOL after);
    // Pastes items of the item format (null: none) as Paste does; dropped
    // rows come this way.
    void PasteItems(const std::vector<BYTE>* data, BOOL after);
    // Takes rows dragged from trace windows (set when the pane attaches).
    void AcceptItemDrops();
    // Rows of the item format dropped at height y of the canvas: on its top
    // edge (y 0) pasted at the program's head, below it after the current
    // transfer; pasted once the drop is over.
    void DropItems(std::vector<BYTE> data, int y);
    // Whether the clipboard offers items to paste.
    static bool CanPasteItems();
    void PrepareOwnMenu(int menu, rowmenus::CMenuModel& model) override;
    // Save As Text: every transfer of the program, as the trace's text
    // export writes them, into the file at path (replaced only once the
    // whole text is written). False, with the reason in error, when the
    // file could not be written.
    bool ExportToText(const CString& path, CString& error);
    // Commands that come with later parts of the editor (paste, import,
    // printing): shown disabled.
    static const std::vector<int>& LaterCommands();

    // The editor's dialogs (ExrProgramDialogs.cpp): what the rows ask, Bit
    // Width on the packet at the cursor, Advanced Refresh, and the refresh
    // menu's commands (TRUE when the command was one of them).
    BOOL AskRequestValue(const CString& caption, const CString& prompt, int& value) override;
    BOOL AskClassId(int& classId, BOOL& classesChanged) override;
    const CExrClassReqCodes* FindClassCodes(WORD classId) override;
    void EditBitWidth();
    void AdvancedRefresh();
    bool RunRefreshCommand(int command);
    // The builder's Bit Width command shows the option-button dialog.
    void InstallBitWidthHook();

private:
    void markModified();

    CExrEditHistory m_history;
    CExrProgramBuilder m_builder;
    CExrProgramPane* m_pProgramPane = nullptr;
};

class CExrProgramPane : public CViewerPane
{
public:
    // Toolbar controls beyond the base's ids.
    enum ProgramControl
    {
        IdPacketPopup = 2559,
        IdEventPopup = 2560,
        IdTransactionPopup = 2561,
        IdSplitPopup = 2562,
        IdTransferPopup = 2568,
        IdUndo = 1099,
        IdRedo = 1100,
        IdEndpoints = 1101,
        IdViewToggle = 2583,
        IdRepeat = 1000,
        IdRefreshMenu = 1098
    };
    static constexpr const char* kSpeedQuestion = "Switching speeds will cause loss of all Exerciser data";
    // The device-emulation editor's message to its parent, and its menu.
    static constexpr int kToggleModeMessage = 1193;
    static constexpr int kToggleMenu = 1037;
    static constexpr const char* kToggleTip = "Auto Data Toggle";

    // document: the owner marked modified after edits (may be null).
    CExrProgramPane(wxDocument* document, CTransferList* program, CExrProgram* record, CEndpointTable* endpoints);
    ~CExrProgramPane() override;

    // The program and the project settings it belongs to.
    void AttachProgram(CTransferList* list, CAnalPrjSettings* settings);
    // The program goes before the window: its rows go now and the pane
    // forgets the program, its record, endpoints and settings.
    void ReleaseProgram();
    void SetEditorKind(int kind) { m_nEditorKind = kind; }
    int GetEditorKind() const { return m_nEditorKind; }
    // The settings' device-emulation flag (0 without settings); set by the
    // device-emulation sheet.
    BOOL IsDeviceEmulationProgram() const;
    void SetDeviceEmulationProgram(BOOL on);
    void SetupHostEditor();
    // The editor of a device-emulation entry's program (editor kind 1):
    // items come from the transaction popup alone, and button 2563 opens
    // the data-toggle menu.
    void SetupEmulationEditor();
    // Switches between the programs of device-emulation entries: with
    // writeBack the entry takes a copy of the pane's program and its speed;
    // else the pane takes the entry's (its edit history emptied).
    BOOL LoadCommandProgram(CAnalPrjSettings* entry, BOOL writeBack);
    // Renumbers, or with retime re-times, the whole program, then refreshes.
    void RetimeProgram(BOOL retime);
    // The data-toggle menu (1037) under button 2563: its entries (command,
    // text; 0 a separator), which are enabled, and which carries the mark.
    struct SToggleEntry
    {
        int command = 0;
        CString label;
        bool enabled = true;
        bool checked = false;
        bool inCorrectMenu = false;   // of "C&orrect Data Toggles Based On"
    };
    std::vector<SToggleEntry> ToggleMenuEntries() const;
    // The program's data-toggle mode, which both menus show: the project
    // settings' flag (the device-emulation owner keeps it in step with its
    // project); manual without settings.
    bool IsAutoToggle() const;
    void ShowToggleMenu();
    // Carries out an entry of the data-toggle menu.
    void OnToggleMenuCommand(int command);
    CExrProgramWnd* GetCanvas() const { return m_pCanvas; }
    CTransferList* GetProgramList() const { return m_pProgram; }
    CExrProgram* GetProgramRecord() const { return m_pRecord; }
    CAnalPrjSettings* GetProjectSettings() const { return m_pPrjSettings; }
    CEndpointTable* GetEndpointTable() const { return m_pEndpoints; }
    // The program's speed byte (0 high, 1 full, 2 low).
    BYTE GetProgramSpeed() const;
    int GetRepeatCount() const;
    void SetRepeatCount(int count);
    // 1 Add, 0 Insert.
    int GetAddMode() const { return m_nAddMode; }
    // The add/insert button (1002): Insert only while the cursor names an
    // item.
    void ToggleAddMode();
    void SetAddMode(int mode);
    BOOL IsFixedSpeedBoard() const;
    void SetFixedSpeedBoard(BOOL fixed) { m_bFixedSpeedBoard = fixed; }
    BYTE GetExpandBits() const { return m_nExpandBits; }

    void Undo();
    void Redo();
    void ClearEditHistory();
    void OnDeleteCommand();
    // Transfer view (1) or split view (0) of the program.
    void SetSplitView(BOOL transferView);
    // The settings' split-view flag (the pane's own without settings).
    BOOL IsTransferView() const { return *m_pViewFlag != 0; }
    void OnViewToggle();
    // Opens the add-item popup of a toolbar button under it.
    void ShowAddPopup(int button);
    // The entries the popup of a button would show (command ids and texts).
    std::vector<std::pair<int, CString>> PreparePopupCommands(int button);
    void OnSpeedChosen(int selection);
    // Makes a position visible, opening its parents.
    void ShowPosition(const CTracePosition& position, int flag) override;
    void EnableUndoRedo();
    // Asks for a sample file and imports it as the program; 1 when imported
    // (the edit history is then empty). ExrProgramImporting.cpp.
    int ImportSampleFile();
    // The keys of the editor; TRUE when taken.
    bool OnEditorKey(int keyCode, bool ctrl);
    // What a popup shows: by default a real popup menu under the button;
    // tests may see the entries instead. Returns the chosen command or -1.
    std::function<int(int button, const std::vector<std::pair<int, CString>>&)> m_choosePopup;

    // --- what the base asks -----------------------------------------------------------
    int MapToViewNumber(int n) override { return n; }
    int MapToTraceNumber(int n) override { return n; }
    int GetTotalCount() override;
    CTracePosition GetNextVisiblePosition(const CTracePosition& p) override;
    CTracePosition GetPrevVisiblePosition(const CTracePosition& p) override;
    void UnloadCurrentPage() override {}
    int GetNumberBefore(int mask, int page, int index, BOOL useFilter) override;
    int GetNumberAfter(int mask, int page, int index, BOOL useFilter) override;
    int GetItemCountForMask(int) override { return GetTotalCount(); }
    CTracePosition GetLastPosition(int mask) override;
    BOOL IsNotHighSpeed() override { return GetProgramSpeed() != 0; }
    CTracePosition* GetTriggerCursor() override { return GetXCursor(); }
    CTracePosition* GetXCursor() override;
    CTracePosition* GetYCursor() override { return GetXCursor(); }
    BYTE GetVisibleLevels() override { return 15; }
    void SetVisibleLevels(int) override {}
    int GetTotalRowCount() override;
    void SetXCursor(const CTracePosition& position) override;
    void SetYCursor(const CTracePosition&) override {}
    int GetEditOption() override { return 1; }
    void SetEditOption(int) override {}
    int FindItems(int, int, int& work, int, BOOL) override
    {
        work = 0;
        return 0;
    }
    CUSBTransfer* FindTransferAt(int, int&, int&) override { return nullptr; }
    CUSBSplit* FindSplitAt(int, int&, int&) override { return nullptr; }
    CUSBTransaction* FindTransactionAt(int, int&, int&) override { return nullptr; }
    CUSBPacket* FindPacketAt(int, int&, int&) override { return nullptr; }
    int ConvertPositionToView(const CTracePosition& position) override;
    CUSBTransfer* GetTransfer(int page, int index, int) override;
    CUSBSplit* GetSplit(int, int, int) override { return nullptr; }
    CUSBTransaction* GetTransaction(int, int, int) override { return nullptr; }
    CUSBPacket* GetPacket(int, int, int) override { return nullptr; }
    int GetPageCount() override { return 1; }
    int GetTransferCount(int) override { return GetTotalCount(); }
    int GetSplitCount(int) override { return 0; }
    int GetTransactionCount(int) override { return 0; }
    int GetPacketCount(int) override { return 0; }
    void SetPageLoadMode(int) override {}
    BOOL IsTransferFilteredOut(const CUSBTransfer*) override { return FALSE; }
    BOOL IsPacketFilteredOut(const CUSBPacket*) override { return FALSE; }
    BOOL IsSplitFilteredOut(const CUSBSplit*) override { return FALSE; }
    BOOL IsTransactionFilteredOut(const CUSBTransaction*) override { return FALSE; }
    BOOL IsPositionHidden(const CTracePosition&, int, BOOL) override { return FALSE; }
    void ExpandCloseTransfers() override;
    void ExpandCloseSplits() override;
    void ExpandCloseTransactions() override;
    void ExpandCloseDataFields() override {}
    void ExpandCloseInterpretedData() override {}
    BYTE GetExpandFlags() override { return m_nExpandBits; }
    void SetExpandFlags(BYTE flags) override { m_nExpandBits = flags; }
    void FillRows(BOOL redraw, BOOL keepOffset) override;
    void PrepareSearchDialog(wxWindow*) override {}
    BOOL IsTraceSaved() override { return TRUE; }
    void GetSearchSource(CSearchPattern*, CTransferList*& list, CTracePosition& position) override;
    CTraceEngine* GetTraceEngine() override { return nullptr; }
    CBookmarkList* GetBookmarks() override { return nullptr; }
    void OnRowsVScroll(wxEventType type, int position) override;
    // The program's statistics, counted again from the program.
    CTraceInventory* PrepareSearchInventory() override;

    // The endpoints button (1101): the endpoints setting dialog, then the
    // question and the refit of the transfers.
    void EditEndpoints();
    // The refresh button's drop-down (655).
    void ShowRefreshMenu();
    // The class definitions the editor's dialogs edit: the program's (the
    // settings object's) unless a set is given.
    CExrClassesData& GetClasses();
    void SetClassesData(CExrClassesData* classes) { m_pClasses = classes; }
    // The automatic-refresh flag: edits end with a full re-timing.
    BOOL IsAutoRefresh() const { return m_bAutoRefresh; }
    void SetAutoRefresh(BOOL on) { m_bAutoRefresh = on; }
    // What the refresh drop-down shows; tests may answer it instead of the
    // popup menu (the chosen command or -1).
    std::function<int(const std::vector<std::pair<int, CString>>&)> m_chooseRefresh;

protected:
    bool OnInitDialog() override;

private:
    void onToolButton(wxCommandEvent& event);
    void onCharHook(wxKeyEvent& event);
    void layoutToolbar();
    void afterUndoRedo(int stepAction);
    // Runs the history's undo or redo of a step that exists, the rows
    // cleared around it.
    void undoOrRedo(int historyAction, int stepAction);
    // The other panes alive over the same program list.
    std::vector<CExrProgramPane*> othersOnProgram() const;
    void enableButton(int id, bool on);
    // A refresh after a scroll: the rows' counts are reused.
    void scrollRefresh();
    // The set-up both editor kinds share.
    void setupEditor(bool emulationEditor);

    CTransferList* m_pProgram = nullptr;
    CExrProgram* m_pRecord = nullptr;
    CEndpointTable* m_pEndpoints = nullptr;
    CAnalPrjSettings* m_pPrjSettings = nullptr;
    CExrProgramWnd* m_pCanvas = nullptr;
    wxChoice* m_pSpeed = nullptr;
    wxSpinCtrl* m_pRepeat = nullptr;
    CTracePosition m_ownCursor;
    // The statistics the search inventory asks (declared first: they go
    // after the inventory).
    std::unique_ptr<CTraceStatistics> m_pStatistics;
    std::unique_ptr<CTraceInventory> m_pSearchInventory;
    CExrClassesData* m_pClasses = nullptr;
    std::unique_ptr<CExrClassesData> m_pOwnClasses;
    int m_nEditorKind = 0;
    int m_nAddMode = 1;
    DWORD m_nOwnTransferView = 1;
    DWORD* m_pViewFlag = &m_nOwnTransferView;
    BOOL m_bFixedSpeedBoard = FALSE;
    BYTE m_nExpandBits = 0;
    // The program's rows, counted at every refresh but those of a scroll.
    exreditor::CProgramRows m_rows;
    bool m_bScrollRefresh = false;
};
