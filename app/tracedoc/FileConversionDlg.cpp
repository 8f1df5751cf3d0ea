#include "app/tracedoc/FileConversionDlg.h"

#include "app/capture/TracePage.h"
#include "app/controls/MorvenalFileDialog.h"
#include "app/tracedoc/FileConversion.h"
#include "app/tracedoc/TransfersDoc.h"
#include "platform/Archive.h"
#include "platform/File.h"
#include "platform/MessageBox.h"
#include "platform/wx/Text.h"

#include <wx/button.h>
#include <wx/combobox.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/weakref.h>

#include <algorithm>
#include <iterator>
#include <memory>

namespace {

// Runs a step and says in the status line what went wrong when a file or
// archive error ends it.
template <typename Step>
bool Guarded(Step step, wxString& failure)
{
    try {
        step();
        return true;
    } catch (CFileException& e) {
        failure = platform::wx::PathToWx(e.GetErrorMessage());
    } catch (CArchiveException& e) {
        failure = platform::wx::PathToWx(e.GetErrorMessage());
    }
    return false;
}

// The text in lines no wider than `width` as `measure` gives it: broken at
// spaces, and a word wider than a line (a path) broken after a '/' where
// one fits, else between characters.
template <typename Measure>
wxString WrapToWidth(const wxString& text, int width, Measure measure)
{
    wxString wrapped;
    wxString line;
    auto finish = [&] {
        if (!wrapped.empty())
            wrapped += '\n';
        wrapped += line;
        line.clear();
    };
    wxString rest = text;
    while (!rest.empty()) {
        const size_t space = rest.find(' ');
        wxString word = space == wxString::npos ? rest : rest.substr(0, space);
        rest = space == wxString::npos ? wxString() : rest.substr(space + 1);
        if (!line.empty() && measure(line + ' ' + word) <= width) {
            line += ' ' + word;
            continue;
        }
        if (!line.empty())
            finish();
        // A word too wide for a line of its own is cut where it fits.
        while (measure(word) > width && word.length() > 1) {
            size_t fits = 1;
            size_t slash = 0;
            for (size_t n = 2; n <= word.length() && measure(word.substr(0, n)) <= width; ++n) {
                fits = n;
                if (word[n - 1] == '/')
                    slash = n;
            }
            const size_t cut = slash > 0 ? slash : fits;
            line = word.substr(0, cut);
            word = word.substr(cut);
            finish();
        }
        line = word;
    }
    finish();
    return wrapped;
}

constexpr int kMargin = 10;

} // namespace

CFileConversionDlg::CFileConversionDlg(wxWindow* parent, ITraceDocumentHost* host)
    : wxDialog(parent, wxID_ANY, "File Conversion", wxDefaultPosition, wxDefaultSize,
               wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER),
      m_pHost(host)
{
    auto* grid = new wxFlexGridSizer(2, wxSize(8, 6));
    grid->AddGrowableCol(1);
    auto row = [&](const char* label, wxWindow* control) {
        grid->Add(new wxStaticText(this, wxID_ANY, label), 0, wxALIGN_CENTER_VERTICAL);
        grid->Add(control, 1, wxEXPAND);
    };
    m_path = new wxTextCtrl(this, IDC_PATH, "", wxDefaultPosition, wxSize(320, -1));
    row("Path", m_path);
    m_fileType = new wxComboBox(this, IDC_FILE_TYPE, "", wxDefaultPosition, wxDefaultSize, 0, nullptr, wxCB_READONLY);
    for (size_t i = 0; i < std::size(file_conversion::kFileTypes); ++i)
        m_fileType->Append(file_conversion::kFileTypes[i], reinterpret_cast<void*>(i + 1));
    row("File Type", m_fileType);
    m_source = new wxTextCtrl(this, IDC_SOURCE_FOLDER, "");
    row("Source folder", m_source);
    m_target = new wxTextCtrl(this, IDC_TARGET_FOLDER, "");
    row("Target folder", m_target);

    auto* tools = new wxBoxSizer(wxHORIZONTAL);
    tools->Add(new wxButton(this, IDC_CONVERT, "Convert"), 0, wxRIGHT, 6);
    tools->Add(new wxButton(this, IDC_LOAD_IMAGE, "Load  *.smp_"), 0, wxRIGHT, 6);
    tools->Add(new wxButton(this, IDC_DUMP_PAGE, "Dump Page"));

    m_status = new wxStaticText(this, wxID_ANY, "");
    auto* buttons = new wxStdDialogButtonSizer;
    buttons->AddButton(new wxButton(this, wxID_OK, "OK"));
    buttons->AddButton(new wxButton(this, wxID_CANCEL, "Cancel"));
    buttons->Realize();

    auto* top = new wxBoxSizer(wxVERTICAL);
    top->Add(grid, 0, wxEXPAND | wxALL, kMargin);
    top->Add(tools, 0, wxLEFT | wxRIGHT, kMargin);
    top->Add(m_status, 0, wxEXPAND | wxALL, kMargin);
    top->Add(buttons, 0, wxEXPAND | wxALL, kMargin);
    SetSizerAndFit(top);

    Bind(wxEVT_BUTTON, &CFileConversionDlg::OnUpdateArchives, this, wxID_OK);
    Bind(wxEVT_BUTTON, &CFileConversionDlg::OnCancel, this, wxID_CANCEL);
    Bind(wxEVT_BUTTON, &CFileConversionDlg::OnConvert, this, IDC_CONVERT);
    Bind(wxEVT_BUTTON, &CFileConversionDlg::OnLoadImage, this, IDC_LOAD_IMAGE);
    Bind(wxEVT_BUTTON, &CFileConversionDlg::OnDumpPage, this, IDC_DUMP_PAGE);
}

wxString CFileConversionDlg::GetStatusText() const
{
    return m_statusText;
}

void CFileConversionDlg::setStatus(const wxString& text)
{
    m_statusText = text;
    // The width the other rows give the dialog; a path longer than that is
    // broken, so the whole sentence shows however long it is.
    const int width = std::max(GetClientSize().x - 2 * kMargin - 4, 100);
    m_status->SetLabelText(WrapToWidth(text, width, [this](const wxString& part) {
        return m_status->GetTextExtent(part).x;
    }));
    m_status->InvalidateBestSize();
    const wxSize needed = GetSizer()->ComputeFittingWindowSize(this);
    const wxSize now = GetSize();
    if (needed.y > now.y || needed.x > now.x)
        SetSize(std::max(now.x, needed.x), std::max(now.y, needed.y));
    Layout();
}

void CFileConversionDlg::OnUpdateArchives(wxCommandEvent&)
{
    const int selected = m_fileType->GetSelection();
    if (selected == wxNOT_FOUND)
        return;
    const char* ext = file_conversion::kFileTypes[selected];
    int rewritten = 0;
    wxString failure;
    if (!Guarded([&] { rewritten = file_conversion::UpdateArchives(platform::wx::PathFromWx(m_path->GetValue()).c_str(), ext); },
                 failure)) {
        // The dialog stays, so that the user sees which file stopped it.
        setStatus(failure);
        return;
    }
    setStatus(wxString::Format("%d file(s) rewritten", rewritten));
    Destroy();
}

void CFileConversionDlg::OnConvert(wxCommandEvent&)
{
    // A file in the way is replaced only when the user says so.
    auto replace = [](const CString& target, BOOL isSource) {
        CString text;
        if (isSource)
            text.Format("%s is the RAM-image sample itself: its trace would take its place.\n"
                        "Do you want to replace it?",
                        target.c_str());
        else
            text.Format("%s already exists.\nDo you want to replace it?", target.c_str());
        return platform::ShowMessageBox(text, "File Conversion", MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2) ==
                       IDYES
                   ? TRUE
                   : FALSE;
    };
    file_conversion::SSampleConversion done;
    wxString failure;
    if (!Guarded(
            [&] {
                done = file_conversion::ConvertFirstSample(platform::wx::PathFromWx(m_source->GetValue()).c_str(),
                                                           platform::wx::PathFromWx(m_target->GetValue()).c_str(), m_pHost, replace);
            },
            failure)) {
        setStatus(failure);
        return;
    }
    switch (done.outcome) {
    case file_conversion::SSampleConversion::NoSample:
        setStatus("No sample file (*.smp) in the source folder.");
        break;
    case file_conversion::SSampleConversion::NotRamImage:
        setStatus(platform::wx::PathToWx(done.source) + " is not a RAM-image sample; nothing was converted.");
        break;
    case file_conversion::SSampleConversion::Kept:
        setStatus(platform::wx::PathToWx(done.target) + " was kept; nothing was converted.");
        break;
    case file_conversion::SSampleConversion::Converted:
        setStatus("Converted into " + platform::wx::PathToWx(done.target));
        break;
    }
}

void CFileConversionDlg::OnLoadImage(wxCommandEvent&)
{
    CMorvenalFileDialog dialog(TRUE, nullptr, nullptr, OFN_HIDEREADONLY | OFN_FILEMUSTEXIST,
                               "Sampling Images (*.smp_)|*.smp_|All Files (*.*)|*.*||", this);
    if (dialog.DoModal() != IDOK)
        return;
    wxString failure;
    if (Guarded([&] { file_conversion::LoadSamplingImage(dialog.GetPathName()); }, failure))
        setStatus("Sampling image read: " + platform::wx::PathToWx(dialog.GetPathName()));
    else
        setStatus(failure);
}

void CFileConversionDlg::OnDumpPage(wxCommandEvent&)
{
    // The page test: a trace document and two pages made and dropped.
    {
        CTransfersDoc doc(m_pHost);
        auto first = std::make_unique<CTracePage>();
        auto second = std::make_unique<CTracePage>();
    }
    setStatus("Page test done.");
}

void CFileConversionDlg::OnCancel(wxCommandEvent&)
{
    Destroy();
}

CFileConversionDlg* ShowFileConversionDialog(wxWindow* parent, ITraceDocumentHost* host)
{
    static wxWeakRef<CFileConversionDlg> open;
    if (open)
        open->Destroy();
    auto* dialog = new CFileConversionDlg(parent, host);
    open = dialog;
    dialog->Show();
    return dialog;
}
