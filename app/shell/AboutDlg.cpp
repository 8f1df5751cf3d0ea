/*
 * Shows an HTML page in a dialog and turns clicks on its links into actions. The setters only
 * store texts; LoadPage has BuildPage assemble them, puts the page into the HTML window and fits
 * the dialog to it, so a text set later shows after another LoadPage. BuildPage puts "app:" before
 * every link target, and OnLink strips it again, so the two must agree on the prefix.
 */
#include "app/shell/AboutDlg.h"

#include "app/controls/EscapeKey.h"
#include "platform/wx/Text.h"

#include <wx/filename.h>
#include <wx/html/htmlwin.h>
#include <wx/sizer.h>

wxString EscapeHtmlText(const wxString& text)
{
    wxString out;
    // Each character is read once from the input and written to a separate string, so the
    // ampersand of a new entity is not escaped again. Quotes are covered because the result also
    // goes into attribute values.
    for (wxUniChar c : text) {
        switch (c.GetValue()) {
        case '&':
            out += "&amp;";
            break;
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        case '"':
            out += "&quot;";
            break;
        case '\'':
            out += "&#39;";
            break;
        case '\n':
            out += "<br>";
            break;
        default:
            out += c;
            break;
        }
    }
    return out;
}

namespace {

wxString esc(const CString& text)
{
    return EscapeHtmlText(platform::wx::ToWx(text));
}

} // namespace

CAboutDlg::CAboutDlg(wxWindow* parent, Launcher launcher)
    : wxDialog(parent, wxID_ANY, wxString::FromUTF8("About Ostrelva\u2122"), wxDefaultPosition, wxDefaultSize,
               wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX | wxRESIZE_BORDER),
      m_launcher(std::move(launcher))
{
    // The dialog owns this window and destroys it. It has no scroll bars, so LoadPage must make it
    // tall enough for the page.
    m_html = new wxHtmlWindow(this, 1000, wxDefaultPosition, wxSize(460, 200), wxHW_SCROLLBAR_NEVER);
    m_html->Bind(wxEVT_HTML_LINK_CLICKED, &CAboutDlg::OnLink, this);
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(m_html, 1, wxEXPAND);
    SetSizer(sizer);
    // No buttons (the page's OK is a link): Escape closes it as the close
    // box does.
    escapekey::CloseOnEscape(this);
}

void CAboutDlg::SetPictureFolder(const CString& folder)
{
    m_pictureFolder = folder;
    // An empty folder stays empty, which leaves the picture's file name as the whole path; the
    // check also guards back(). "pics" becomes "pics/".
    if (!m_pictureFolder.IsEmpty()) {
        const char last = m_pictureFolder.str().back();
        if (last != '/' && last != '\\')
            m_pictureFolder += "/";
    }
}

wxString CAboutDlg::BuildPage() const
{
    // __DATE__ ends in the four-digit year, so this is the year of compilation, not the current
    // one.
    const wxString year = wxString(__DATE__).Right(4);
    wxString page = "<html><body bgcolor=\"#ffffff\"><table width=\"100%\" cellpadding=\"6\"><tr>";
    // The product picture, a link to the product page.
    const std::string picture = (m_pictureFolder + m_pictureFile).str();
    // Without a picture file on disk the cell is left out, and the title cell has the table row to
    // itself.
    if (!m_pictureFile.IsEmpty() && wxFileName::FileExists(wxString::FromUTF8(picture)))
        page += "<td valign=\"top\"><a href=\"app:" + esc(m_linkTarget) + "\"><img src=\"" +
                EscapeHtmlText(wxString::FromUTF8(picture)) + "\" width=\"120\"></a></td>";
    page += "<td align=\"right\" valign=\"top\"><font size=\"+2\"><b><a href=\"app:" + esc(m_linkTarget) +
            "\">Tarvenel " + esc(m_productTitle) + wxString::FromUTF8("\u2122") + "</a></b></font><br>" +
            esc(m_description) + "</td></tr></table>";
    page += "<p>" + esc(m_information) + "</p>";
    page += "<p align=\"right\"><a href=\"app:ok\"><b>&nbsp;OK&nbsp;</b></a></p>";
    page += "<hr><font size=\"-1\">&copy; " + EscapeHtmlText(year) + " <a href=\"app:" + kCompanySite +
            "\">Tarvenel</a>. All rights reserved.<br>Support: <a href=\"app:mailto:" + esc(m_supportAddress) + "\">" +
            esc(m_supportAddress) + "</a></font></body></html>";
    return page;
}

void CAboutDlg::LoadPage()
{
    m_html->SetPage(BuildPage());
    // The box as tall as the page: a longer text makes it taller.
    const int height = m_html->GetInternalRepresentation() ? m_html->GetInternalRepresentation()->GetHeight() : 200;
    // A page 300 pixels high asks for 304. The width stays at 460, and the minimum must be set
    // before the sizer computes the dialog's size from it.
    m_html->SetMinSize(wxSize(460, height + 4));
    GetSizer()->SetSizeHints(this);
    // Centred last, because the size has just changed.
    CentreOnParent();
}

void CAboutDlg::OnLink(wxHtmlLinkEvent& event)
{
    const wxString href = event.GetLinkInfo().GetHref();
    // Only "app:" links act; the page itself never navigates.
    if (!href.Lower().StartsWith("app:"))
        return;
    // Drops the four characters of "app:" and keeps the target's case; lower-case copies serve
    // only for comparing.
    const wxString command = href.Mid(4);
    if (command.Lower() == "ok") {
        EndModal(wxID_OK);
        return;
    }
    // Web pages and mail go to the desktop, as one argument; anything
    // else is not a target of this page.
    const wxString lower = command.Lower();
    // An empty launcher must be caught here, since calling an empty std::function throws.
    if ((lower.StartsWith("https://") || lower.StartsWith("http://") || lower.StartsWith("mailto:")) && m_launcher)
        m_launcher({"xdg-open", std::string(command.utf8_str())});
}
