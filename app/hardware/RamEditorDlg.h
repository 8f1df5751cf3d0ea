// CRamEditorDlg: the "RAM Editor" window over one memory image. The grid
// shows a page of records, one row each, the address and the record split
// into the columns of the image's layout (CRamPageModel); a click on a data
// cell opens an editor over it, which commits the row into the image when
// it loses the focus; a double-click turns a column's radix. "&Program" and
// "&Dump" move the whole image or a record range between the image and the
// board; "&Save" and "&Load" write and read RAM files (with "All" the whole
// image), and Load reads sample files; Save to a ".txt" name (or the text
// filter) exports the used bytes as a text dump, which Load refuses by name.
// Save says what it wrote, or why it wrote nothing. The image
// is not owned and outlives the window.
#pragma once

#include "app/hardware/RamPageModel.h"
#include "platform/Types.h"

#include <wx/dialog.h>

#include <functional>
#include <string>

class CHwRam;
class CNumericEdit;
class wxCheckBox;
class wxGrid;
class wxSlider;
class wxStaticText;
class wxTextCtrl;

class CRamEditorDlg : public wxDialog
{
public:
    enum
    {
        IDD = 177,
        IDC_GRID = 1154,
        IDC_SLIDER = 1009,
        IDC_NEXT = 1007,
        IDC_PREVIOUS = 1008,
        IDC_PAGE = 1010,
        IDC_PAGE_COUNT = 1011,
        IDC_PAGE_SIZE = 1012,
        IDC_REFRESH = 1098,
        IDC_ADDRESS_FIELDS = 1006,
        IDC_DATA_FIELDS = 1013,
        IDC_FROM = 1000,
        IDC_TO = 1122,
        IDC_ALL = 1124,
        IDC_PROGRAM = 1105,
        IDC_DUMP = 1106,
        IDC_SAVE = 1866,
        IDC_LOAD = 1867,
        IDC_BIN_EDIT = 1155,
        IDC_DEC_EDIT = 1156,
        IDC_HEX_EDIT = 1003
    };
    static constexpr const char* kCaption = "RAM Editor";

    // Modeless: shown at once, titled with the image's name.
    static CRamEditorDlg* Create(wxWindow* parent, CHwRam& image);
    // Not shown; the caller shows it (ShowModal for a modal editor). An
    // empty title keeps "RAM Editor".
    CRamEditorDlg(wxWindow* parent, CHwRam& image, const wxString& title = wxString());

    CRamPageModel& Model() { return m_model; }
    wxGrid* GetGrid() const { return m_grid; }
    // The cell editor open now (null when none is) and its grid cell.
    CNumericEdit* OpenEditor() const;
    int PendingRow() const { return m_pendingRow; }
    int PendingCol() const { return m_pendingCol; }

    // How messages are shown (a message box by default) and how file names
    // are chosen (the file dialog by default; empty: cancelled).
    void SetMessageSink(std::function<void(const wxString&)> sink) { m_message = std::move(sink); }
    void SetFileChooser(std::function<std::string(bool save)> chooser) { m_chooseFile = std::move(chooser); }

    // The page shown again from the image (after "&Dump", a load).
    void ShowPage(int page);
    void Rebuild();
    void OnProgramOrDump(bool program);
    void OnSave();
    void OnLoad();

private:
    void fillGrid();
    void openEditor(int row, int col);
    // The open editor's text into the pending cell and the image.
    void commitEditor();
    void hideEditors();
    void moveEditor(bool next);
    bool readRange(int& from, int& to);
    void message(const wxString& text);

    CRamPageModel m_model;
    wxGrid* m_grid = nullptr;
    wxSlider* m_slider = nullptr;
    wxStaticText* m_pageText = nullptr;
    wxStaticText* m_pageCountText = nullptr;
    wxTextCtrl* m_pageSize = nullptr;
    wxCheckBox* m_addressFields = nullptr;
    wxCheckBox* m_dataFields = nullptr;
    wxTextCtrl* m_from = nullptr;
    wxTextCtrl* m_to = nullptr;
    wxCheckBox* m_all = nullptr;
    CNumericEdit* m_editors[3] = {};
    CNumericEdit* m_open = nullptr;
    int m_pendingRow = -1;
    int m_pendingCol = -1;
    std::function<void(const wxString&)> m_message;
    std::function<std::string(bool)> m_chooseFile;
};
