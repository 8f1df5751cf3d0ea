// CDBsFormView: the window of the data-blocks editor, the only view of a
// CDBsDoc. The list of the document's blocks on the left, a grid of the
// current block's bytes on the right, the buttons below, the grid's shape
// (cells per row, cell length, binary or hex view) above.
//
// What the window decides (the grid's texts, typing, deleting cells, the
// generators' address, export names) is DataBlocksEditorRules.h. Its frame
// is made by the frame maker the program sets (its MDI child frame).
#pragma once

#include "app/reports/DataBlocksEditorRules.h"

#include <wx/docview.h>

#include <functional>

class CDBsDoc;
class CDataBlock;
class wxButton;
class wxChoice;
class wxGrid;
class wxGridEvent;
class wxListCtrl;
class wxListEvent;
class wxPanel;
class wxRadioButton;

class CDBsFormView : public wxView
{
    wxDECLARE_DYNAMIC_CLASS(CDBsFormView);

public:
    using FrameMaker = std::function<wxFrame*(wxDocument* doc, wxView* view)>;
    static void SetFrameMaker(FrameMaker maker);

    // Control and command ids of the form.
    enum
    {
        IDC_NEW = 1001,
        IDC_DELETE,
        IDC_GENERATE,
        IDC_IMPORT,
        IDC_EXPORT,
        IDC_CLOSE_SAVE,
        IDC_CANCEL,
        IDC_CELLS,
        IDC_LENGTH,
        IDC_BIN,
        IDC_HEX,
        IDC_LIST,
        IDC_GRID,
        ID_RENAME = 1101,
        ID_RANDOM,
        ID_PATTERN,
        ID_COUNTER,
        ID_WALKING_BIT,
        ID_FROM_CLIPBOARD,
        ID_FROM_TEXT_FILE,
        ID_POPUP_IMPORT,
        ID_POPUP_EXPORT,
        ID_POPUP_DELETE,
        ID_POPUP_NEW
    };
    static constexpr const char* kDeleteBlockQuestion = "Are you sure you want to delete \"%s\"?";
    static constexpr const char* kNoBlockText = "Please create at least one DataBloack section.";

    CDBsFormView() = default;

    bool OnCreate(wxDocument* doc, long flags) override;
    void OnUpdate(wxView* sender, wxObject* hint) override;
    void OnDraw(wxDC*) override {}
    bool OnClose(bool deleteWindow) override;

    CDBsDoc* GetDBsDoc() const;
    int GetCurrentBlock() const { return m_nCurrent; }
    const dbseditor::SGridShape& GetShape() const { return m_shape; }
    wxPanel* GetPanel() const { return m_pPanel; }
    wxGrid* GetGrid() const { return m_pGrid; }
    wxListCtrl* GetList() const { return m_pList; }

    // The commands, as the buttons and menus run them.
    void OnNew();
    void OnDelete();
    void OnRename();
    void OnGenerate(int command);
    void OnImportFromClipboard();
    void OnImportFromTextFile();
    void OnExport();
    void OnCopy();
    void OnCut();
    void OnPaste();
    void OnCloseAndSave();
    void OnCancel();
    // Shows a button's drop-down menu (Generate, Import) below it.
    void ShowButtonMenu(int button);

    // The grid shows the current block again.
    void RedrawGrid();

private:
    void makeForm(wxWindow* frame);
    void bindCommands(wxWindow* frame);
    void fillList();
    void selectEntry(int index);
    void refreshButtons();
    void fillCellLengths();
    void setViewMode(int mode);
    void removeCurrentBlock();
    void deleteSelectedCells();
    void modified();
    CDataBlock* currentBlock() const;
    // Rows and columns as the editor's rules count them (the headings row
    // and the address column included): the grid's labels are that fixed
    // row and column, so its cell (r, c) is the rules' (r + 1, c + 1).
    int currentRow() const;
    int currentCol() const;
    void setCurrentCell(int row, int col);
    void showRowText(int row);
    void onGridChar(wxKeyEvent& event);
    void onGridDoubleClick(wxGridEvent& event);
    void onListContextMenu(bool clicked);

    wxPanel* m_pPanel = nullptr;
    wxListCtrl* m_pList = nullptr;
    wxGrid* m_pGrid = nullptr;
    wxChoice* m_pCells = nullptr;
    wxChoice* m_pLength = nullptr;
    wxRadioButton* m_pBin = nullptr;
    wxRadioButton* m_pHex = nullptr;
    wxButton* m_pButtons[7] = {};

    dbseditor::SGridShape m_shape;
    dbseditor::CGridTyping m_typing;
    int m_nCurrent = 0;
    // Set when the grid was clicked, cleared when the list takes the
    // focus: Delete and Cut then remove cells, not the block.
    bool m_bGridFlag = false;
};
