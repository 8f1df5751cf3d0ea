/*
 * Builds the main dialog and turns its button presses into calls on the connection object.
 * Connect, dual connect and disconnect each change that object, then ShowState copies its status
 * text and button states back to the controls, so the window decides nothing itself. The two test
 * dialogs borrow whatever board object the connection currently holds and run modally over this
 * window. Leaving by any route ends in OnExit, which closes the connection before the dialog. The
 * About box and the window icons share one drawing loaded from the installation.
 */
#include "tools/haltest/ConnectionDlg.h"

#include "tools/haltest/LowLevelDlg.h"
#include "tools/haltest/MalTestDlg.h"

#include "platform/wx/Text.h"

#include "platform/Paths.h"

#include <wx/bmpbndl.h>
#include <wx/button.h>
#include <wx/iconbndl.h>
#include <wx/sizer.h>
#include <wx/statbmp.h>
#include <wx/stattext.h>

namespace brenlow {

using platform::wx::ToWx;

// The connection receives the address of m_selectionUi, so that member must stay declared before
// m_connection: it is then constructed first and destroyed last. The folders are copied into
// m_folders before the parameter is moved on, because the high-level dialog needs them later.
CConnectionDlg::CConnectionDlg(wxWindow* parent, SFolders folders)
    : wxDialog(parent, wxID_ANY, "Hardware Abstraction Layer"),
      m_folders(folders),
      m_connection(std::move(folders), &m_selectionUi)
{
    // Set before any button can work, so that a selection window opened by a connect has this
    // dialog as its parent.
    m_selectionUi.SetParent(this);
    auto* top = new wxBoxSizer(wxVERTICAL);
    auto* row = new wxBoxSizer(wxHORIZONTAL);
    auto* buttons = new wxBoxSizer(wxVERTICAL);
    const struct
    {
        int id;
        const char* label;
    } commands[] = {
        {kIdConnect, "Connect to hardware"},
        {kIdConnectDual, "Connect to dual hardware"},
        {kIdDisconnect, "Disconnect from hardware"},
        {kIdLowLevel, "Low level commands"},
        {kIdHighLevel, "High level functions"},
    };
    // The ids made here must cover every entry of kRowButtons, because ShowState looks the buttons
    // up by id.
    for (const auto& command : commands)
        buttons->Add(new wxButton(this, command.id, command.label), 0, wxEXPAND | wxBOTTOM, 4);
    row->Add(buttons, 0, wxALL, 8);
    // The fixed size with wxST_NO_AUTORESIZE keeps the label from resizing itself whenever a new
    // status text is set.
    m_status = new wxStaticText(this, kIdStatus, "", wxDefaultPosition, wxSize(360, 64), wxBORDER_SUNKEN | wxST_NO_AUTORESIZE);
    row->Add(m_status, 1, wxEXPAND | wxALL, 8);
    top->Add(row, 1, wxEXPAND);
    auto* bottom = new wxBoxSizer(wxHORIZONTAL);
    // GTK gives the dialog no system menu: the About box has a button.
    bottom->Add(new wxButton(this, kIdAbout, "&About Brenlow..."), 0, wxRIGHT, 8);
    bottom->AddStretchSpacer();
    auto* exit = new wxButton(this, wxID_OK, "E&xit");
    exit->SetDefault();
    bottom->Add(exit);
    top->Add(bottom, 0, wxEXPAND | wxALL, 8);
    SetSizerAndFit(top);
    SetIcons(ProgramIcons());
    // Esc and the close box press Exit: the boards are released and the
    // device manager is shut down whichever way the window closes.
    SetAffirmativeId(wxID_OK);
    SetEscapeId(wxID_OK);

    Bind(wxEVT_BUTTON, &CConnectionDlg::OnConnect, this, kIdConnect);
    Bind(wxEVT_BUTTON, &CConnectionDlg::OnConnectDual, this, kIdConnectDual);
    Bind(wxEVT_BUTTON, &CConnectionDlg::OnDisconnect, this, kIdDisconnect);
    Bind(wxEVT_BUTTON, &CConnectionDlg::OnLowLevel, this, kIdLowLevel);
    Bind(wxEVT_BUTTON, &CConnectionDlg::OnHighLevel, this, kIdHighLevel);
    Bind(wxEVT_BUTTON, &CConnectionDlg::OnAbout, this, kIdAbout);
    Bind(wxEVT_BUTTON, &CConnectionDlg::OnExit, this, wxID_OK);

    // Comes last because ShowState needs the status text and all the buttons to exist. It replaces
    // the empty label and gives the buttons their first states.
    m_connection.Start();
    ShowState();
}

// Must follow each change of the connection; nothing else refreshes the window.
void CConnectionDlg::ShowState()
{
    m_status->SetLabelText(ToWx(m_connection.Status()));
    // FindWindow's result is used directly, so an id added to kRowButtons also needs a button in
    // the constructor.
    for (int id : kRowButtons)
        FindWindow(id)->Enable(m_connection.Buttons().Enabled(id));
}

void CConnectionDlg::OnConnect(wxCommandEvent&)
{
    m_connection.ConnectSingle();
    ShowState();
}

void CConnectionDlg::OnConnectDual(wxCommandEvent&)
{
    m_connection.ConnectDual();
    ShowState();
}

void CConnectionDlg::OnDisconnect(wxCommandEvent&)
{
    m_connection.Disconnect();
    ShowState();
}

// With no target the press does nothing. The dialog works on a reference to an object that the
// connection owns; running modally keeps this window's Disconnect and Exit out of reach until it
// closes.
void CConnectionDlg::OnLowLevel(wxCommandEvent&)
{
    if (CVantrel* hal = m_connection.LowLevelTarget()) {
        CLowLevelDlg dialog(this, *hal);
        dialog.ShowModal();
    }
}

// A parallel port has a low-level target but no command layer, so the null check matters here even
// while a board is connected.
void CConnectionDlg::OnHighLevel(wxCommandEvent&)
{
    if (CZEMMAL* mal = m_connection.HighLevelTarget()) {
        CMalTestDlg dialog(this, *mal, m_folders);
        dialog.ShowModal();
    }
}

void CConnectionDlg::OnAbout(wxCommandEvent&)
{
    CAboutDlg dialog(this);
    dialog.ShowModal();
}

// The event is not skipped, so the dialog's default handling of wxID_OK does not run as well. The
// boards are released while the window still exists, and only then does the modal loop end.
void CConnectionDlg::OnExit(wxCommandEvent&)
{
    m_connection.Exit();
    EndModal(wxID_OK);
}

wxIconBundle ProgramIcons()
{
    wxIconBundle icons;
    // The size given is only the drawing's default; the loop below asks for each size it needs.
    const wxBitmapBundle drawing = wxBitmapBundle::FromSVGFile(
        wxString::FromUTF8(platform::PathJoin(platform::InstalledDataDir(), "desktop/brenlow.svg")), wxSize(48, 48));
    if (!drawing.IsOk())
        return icons;
    // Each side is rendered from the vector drawing, so the small icons are not scaled-down copies
    // of the large one.
    for (const int side : {16, 32, 48}) {
        wxIcon icon;
        icon.CopyFromBitmap(drawing.GetBitmap(wxSize(side, side)));
        icons.AddIcon(icon);
    }
    return icons;
}

CAboutDlg::CAboutDlg(wxWindow* parent) : wxDialog(parent, wxID_ANY, "About Brenlow")
{
    auto* top = new wxBoxSizer(wxVERTICAL);
    auto* row = new wxBoxSizer(wxHORIZONTAL);
    const wxIconBundle icons = ProgramIcons();
    // With the drawing absent the bundle is empty and the box shows the text alone.
    if (!icons.IsEmpty())
        row->Add(new wxStaticBitmap(this, wxID_ANY, icons.GetIcon(wxSize(32, 32))), 0, wxALIGN_CENTER_VERTICAL);
    row->Add(new wxStaticText(this, wxID_STATIC, std::string("Brenlow ") + kVersion), 0,
             wxALIGN_CENTER_VERTICAL | wxLEFT, 12);
    top->Add(row, 0, wxALL, 12);
    auto* ok = new wxButton(this, wxID_OK, "OK");
    ok->SetDefault();
    top->Add(ok, 0, wxALIGN_RIGHT | wxALL, 8);
    // Wide enough for the window manager to show the whole title.
    top->SetMinSize(wxSize(GetTextExtent(GetTitle()).x + FromDIP(140), -1));
    SetSizerAndFit(top);
    SetIcons(icons);
}

} // namespace brenlow
