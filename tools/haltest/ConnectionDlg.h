// The test tool's main window "Hardware Abstraction Layer": connection of
// one board or both boards of a dual board, disconnection, the two test
// dialogs, the About box and Exit. What it does lives in CConnection
// (Connection.h); the window shows its status and button states.
#pragma once

#include "tools/haltest/Connection.h"
#include "tools/haltest/Folders.h"

#include "devselect/WxSelectionUi.h"

#include <wx/dialog.h>
#include <wx/iconbndl.h>

class wxStaticText;

namespace brenlow {

constexpr int kIdAbout = 16;  // "&About Brenlow..."

class CConnectionDlg : public wxDialog
{
public:
    CConnectionDlg(wxWindow* parent, SFolders folders);

    const CConnection& Connection() const { return m_connection; }

private:
    // The status line and the buttons' states from the connection.
    void ShowState();
    void OnConnect(wxCommandEvent&);
    void OnConnectDual(wxCommandEvent&);
    void OnDisconnect(wxCommandEvent&);
    void OnLowLevel(wxCommandEvent&);
    void OnHighLevel(wxCommandEvent&);
    void OnAbout(wxCommandEvent&);
    // Exit, and Esc and the close box, which press it.
    void OnExit(wxCommandEvent&);

    SFolders m_folders;
    // The device selection's windows, shown over this one.
    devselect::CWxSelectionUi m_selectionUi;
    CConnection m_connection;
    wxStaticText* m_status = nullptr;
};

// The program's version, in the About box and for --version.
inline constexpr const char* kVersion = "3.4.1.6";

// The program's icon (window, About box, desktop entry), drawn from the
// installation's desktop/brenlow.svg; empty when the file is missing.
wxIconBundle ProgramIcons();

// "About Brenlow": the program's name and version, and OK.
class CAboutDlg : public wxDialog
{
public:
    explicit CAboutDlg(wxWindow* parent);
};

} // namespace brenlow
