// "File Conversion": the developer's dialog that rewrites stored files of a
// folder in the current layout and converts a RAM-image sample into a trace
// sample file (FileConversion.h does the work). It is modeless; the main
// frame opens one at a time (ShowFileConversionDialog) and hands it the
// program around the trace documents it makes (the host).
#pragma once

#include <wx/dialog.h>

class ITraceDocumentHost;
class wxComboBox;
class wxStaticText;
class wxTextCtrl;

class CFileConversionDlg : public wxDialog
{
public:
    // Control ids of the dialog.
    enum
    {
        IDC_SOURCE_FOLDER = 1000,
        IDC_TARGET_FOLDER = 1002,
        IDC_PATH = 1009,
        IDC_FILE_TYPE = 1052,
        IDC_CONVERT = 2546,
        IDC_LOAD_IMAGE = 2781,
        IDC_DUMP_PAGE = 3086
    };

    CFileConversionDlg(wxWindow* parent, ITraceDocumentHost* host);

    // What the last action did, as the dialog's status line shows it.
    wxString GetStatusText() const;

private:
    // OK: rewrites every file of the folder with the chosen extension, then
    // closes; without a chosen type nothing happens and the dialog stays.
    void OnUpdateArchives(wxCommandEvent& event);
    void OnConvert(wxCommandEvent& event);
    void OnLoadImage(wxCommandEvent& event);
    void OnDumpPage(wxCommandEvent& event);
    void OnCancel(wxCommandEvent& event);
    // Shows the text whole in the status line: wrapped to the dialog's
    // width, the dialog growing to hold its lines.
    void setStatus(const wxString& text);

    wxTextCtrl* m_path = nullptr;
    wxComboBox* m_fileType = nullptr;
    wxTextCtrl* m_source = nullptr;
    wxTextCtrl* m_target = nullptr;
    wxStaticText* m_status = nullptr;
    wxString m_statusText;  // the status as said, without the wrapping
    ITraceDocumentHost* m_pHost = nullptr;
};

// Opens the dialog over parent, closing the one opened before. Returns it.
CFileConversionDlg* ShowFileConversionDialog(wxWindow* parent, ITraceDocumentHost* host);
