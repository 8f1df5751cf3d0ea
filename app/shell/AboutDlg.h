// The About box: a dialog whose whole client area is an HTML page of our
// own, filled with the program's texts (escaped). Links of the page use the
// "app:" scheme: "app:ok" closes the box, a web page or "mailto:" target is
// handed to the desktop; nothing else is followed.
#pragma once

#include "platform/CString.h"

#include <functional>
#include <string>
#include <vector>
#include <wx/dialog.h>

class wxHtmlWindow;
class wxHtmlLinkEvent;

class CAboutDlg : public wxDialog
{
public:
    // Starts a program with arguments (never through a shell).
    using Launcher = std::function<bool(const std::vector<std::string>& argv)>;

    CAboutDlg(wxWindow* parent, Launcher launcher);

    void SetDescription(const CString& text) { m_description = text; }
    void SetInformation(const CString& text) { m_information = text; }
    void SetLinkTarget(const CString& target) { m_linkTarget = target; }
    void SetPictureFile(const CString& file) { m_pictureFile = file; }
    // A folder without a trailing separator gets one.
    void SetPictureFolder(const CString& folder);
    void SetSupportAddress(const CString& address) { m_supportAddress = address; }
    void SetProductTitle(const CString& title) { m_productTitle = title; }

    // The page of the current texts.
    wxString BuildPage() const;
    // Shows the page and sizes the box to it.
    void LoadPage();
    wxHtmlWindow* GetHtml() const { return m_html; }

    // The maker's addresses shown by default.
    static constexpr const char* kProductPage = "https://www.tarvenel.example/ostrelva";
    static constexpr const char* kDownloadPage = "https://www.tarvenel.example/ostrelva/downloads";
    static constexpr const char* kSupportAddress = "support@tarvenel.example";
    static constexpr const char* kCompanySite = "https://www.tarvenel.example";

private:
    void OnLink(wxHtmlLinkEvent& event);

    Launcher m_launcher;
    wxHtmlWindow* m_html = nullptr;
    CString m_description = "Hardware Description ?";
    CString m_information;
    CString m_linkTarget = kProductPage;
    CString m_productTitle = "Ostrelva";
    CString m_pictureFolder;
    CString m_pictureFile;
    CString m_supportAddress = kSupportAddress;
};

// Escapes a text for an HTML page: & < > " and ' become entities, line
// breaks become <br>.
wxString EscapeHtmlText(const wxString& text);
