/*
 * Runs the system's file chooser for one open or save request and keeps what the user confirmed.
 * DoModal finds the template's control creator, turns the filter into a wildcard, opens the
 * chooser and, once it is confirmed, stores the paths and the filter before OnFileNameOK tells the
 * parent. The table of templates is shared by all dialogs, and an OFN_EXPLORER dialog needs its
 * entry there before it is run. The string functions at the end use no window and no member.
 */
#include "common/XFileDialog.h"

#include "platform/MessageBox.h"
#include "platform/Paths.h"
#include "platform/wx/Text.h"

#include <cctype>
#include <map>
#include <wx/app.h>
#include <wx/filedlg.h>

#ifdef __WXGTK__
#include <gtk/gtk.h>
#endif

wxDEFINE_EVENT(EVT_XFILEDIALOG_FILENAMEOK, wxCommandEvent);

IMPLEMENT_DYNAMIC(CXFileDialog, CObject)

namespace {

std::map<int, CXFileDialog::ExtraControlCreator>& Templates()
{
    static std::map<int, CXFileDialog::ExtraControlCreator> templates;
    return templates;
}

// Keeps a null text apart from an empty one: null means that the caller gave none and the
// chooser's own caption stays, while "" is a caption that is set.
std::optional<CString> Given(LPCTSTR text)
{
    return text ? std::optional<CString>(CString(text)) : std::nullopt;
}

// Empty parts are kept, and an empty text gives one empty part. "A|*.a||" gives "A", "*.a", "" and
// "", so names stay at even positions and patterns at odd ones.
std::vector<std::string> Split(const std::string& text, char separator)
{
    std::vector<std::string> parts;
    size_t start = 0;
    while (true) {
        const size_t end = text.find(separator, start);
        parts.push_back(text.substr(start, end == std::string::npos ? std::string::npos : end - start));
        if (end == std::string::npos)
            return parts;
        start = end + 1;
    }
}

std::string Trimmed(const std::string& text)
{
    const size_t first = text.find_first_not_of(' ');
    if (first == std::string::npos)
        return {};
    return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

#ifdef __WXGTK__
// What the chooser itself lets us change: the two buttons' texts, filters
// that ignore case and a "*.*" that shows every file, and centring.
void PrepareChooser(wxFileDialog& dialog, const std::string& wildcard, const std::optional<CString>& okText,
                    const std::optional<CString>& cancelText)
{
    GtkWidget* widget = static_cast<GtkWidget*>(dialog.GetHandle());
    if (!widget || !GTK_IS_DIALOG(widget) || !GTK_IS_FILE_CHOOSER(widget))
        return;

    auto relabel = [widget](int response, const std::optional<CString>& text) {
        if (!text)
            return;
        GtkWidget* button = gtk_dialog_get_widget_for_response(GTK_DIALOG(widget), response);
        if (!button || !GTK_IS_BUTTON(button))
            return;
        const wxString label = platform::wx::ToWx(CXFileDialog::MnemonicText(text->c_str()));
        // While use-stock is on, GTK reads the label as the name of a stock item, so it goes off
        // before the new text is set.
        g_object_set(button, "use-stock", FALSE, nullptr);
        gtk_button_set_label(GTK_BUTTON(button), label.utf8_str());
        gtk_button_set_use_underline(GTK_BUTTON(button), TRUE);
    };
    relabel(GTK_RESPONSE_ACCEPT, okText);
    relabel(GTK_RESPONSE_CANCEL, cancelText);

    // Entry k of patterns belongs to the chooser's filter k, since both come from the same
    // wildcard in the same order; the loop ends with the shorter of the two.
    const auto patterns = CXFileDialog::WildcardPatterns(wildcard);
    GSList* filters = gtk_file_chooser_list_filters(GTK_FILE_CHOOSER(widget));
    size_t k = 0;
    for (GSList* node = filters; node && k < patterns.size(); node = node->next, ++k) {
        // A filter shows a file that matches at least one of its patterns, so these only widen it.
        // To GTK "*.*" asks for a dot in the name; "*" also lets "README" through.
        GtkFileFilter* filter = GTK_FILE_FILTER(node->data);
        for (const std::string& pattern : patterns[k]) {
            if (pattern == "*.*")
                gtk_file_filter_add_pattern(filter, "*");
            else
                gtk_file_filter_add_pattern(filter, platform::wx::ToWx(CXFileDialog::CaseInsensitivePattern(pattern)).utf8_str());
        }
    }
    g_slist_free(filters);

    gtk_window_set_position(GTK_WINDOW(widget), GTK_WIN_POS_CENTER);
}

// The file type entry (0 for the first) the chooser shows, or -1 when it
// shows none: the chooser drops its file type when it selects a file that
// type hides (a file dropped on it, a name given that the type hides), and
// the toolkit's own query then fails an assertion.
int ChosenFilterIndex(wxFileDialog& dialog)
{
    GtkWidget* widget = static_cast<GtkWidget*>(dialog.GetHandle());
    if (!widget || !GTK_IS_FILE_CHOOSER(widget))
        return dialog.GetFilterIndex();
    GtkFileFilter* shown = gtk_file_chooser_get_filter(GTK_FILE_CHOOSER(widget));
    GSList* filters = gtk_file_chooser_list_filters(GTK_FILE_CHOOSER(widget));
    const int index = shown ? g_slist_index(filters, shown) : -1;
    g_slist_free(filters);
    return index;
}
#else
int ChosenFilterIndex(wxFileDialog& dialog)
{
    return dialog.GetFilterIndex();
}
#endif

} // namespace

// Only stores the arguments; the chooser is built in DoModal. A negative filter index turns into a
// huge DWORD, which fails DoModal's range check and selects nothing.
CXFileDialog::CXFileDialog(BOOL bOpenFileDialog, LPCTSTR lpszDefExt, LPCTSTR lpszFileName, DWORD dwFlags,
                           LPCTSTR lpszFilter, wxWindow* pParentWnd, int nTemplateID, LPCTSTR lpszInitialDir,
                           LPCTSTR lpszTitle, LPCTSTR lpszOk, LPCTSTR lpszCancel, LPCTSTR lpszLabel1091,
                           LPCTSTR lpszLabel1090, LPCTSTR lpszLabel1089, int nFilterIndex)
    : m_bOpenFileDialog(bOpenFileDialog),
      m_defExt(lpszDefExt),
      m_fileName(lpszFileName),
      m_dwFlags(dwFlags),
      m_filter(lpszFilter),
      m_pParentWnd(pParentWnd),
      m_nTemplateID(nTemplateID),
      m_okText(Given(lpszOk)),
      m_cancelText(Given(lpszCancel)),
      m_label1091(Given(lpszLabel1091)),
      m_label1090(Given(lpszLabel1090)),
      m_label1089(Given(lpszLabel1089)),
      m_initialDir(lpszInitialDir),
      m_title(lpszTitle),
      m_nFilterIndex(static_cast<DWORD>(nFilterIndex))
{
}

CXFileDialog::~CXFileDialog() = default;

// A second registration under the same id replaces the first. A null creator still makes an entry,
// and the entry is what DoModal asks for.
void CXFileDialog::RegisterTemplate(int templateId, ExtraControlCreator creator)
{
    Templates()[templateId] = creator;
}

void CXFileDialog::UnregisterTemplate(int templateId)
{
    Templates().erase(templateId);
}

std::optional<CString> CXFileDialog::GetLabelText(int controlId) const
{
    switch (controlId) {
    case IDOK:
        return m_okText;
    case IDCANCEL:
        return m_cancelText;
    case kLookInLabel:
        return m_label1091;
    case kFileNameLabel:
        return m_label1090;
    case kFileTypeLabel:
        return m_label1089;
    default:
        return std::nullopt;
    }
}

// The template is checked before the GUI, so a missing one gives -1 even where no window can be
// opened. After a cancel the paths and the filter index keep their values from before.
INT_PTR CXFileDialog::DoModal()
{
    ExtraControlCreator creator = nullptr;
    if (m_dwFlags & OFN_EXPLORER) {
        const auto found = Templates().find(m_nTemplateID);
        if (found == Templates().end())
            return -1;
        m_dwFlags |= OFN_SHOWHELP | OFN_ENABLEHOOK | OFN_ENABLETEMPLATE;
        creator = found->second;
    }
    if (!wxTheApp || !wxTheApp->IsGUI())
        return IDCANCEL;

    wxWindow* parent = m_pParentWnd.get();
    if (!parent)
        parent = wxTheApp->GetTopWindow();
    // A file name with a folder opens in that folder unless one is given.
    CString folder = m_initialDir;
    CString name = m_fileName;
    if (name.Find('/') >= 0) {
        if (folder.IsEmpty())
            folder = platform::PathFolder(name.str());
        // The folder part is cut off even when the initial folder wins: "/data/TRACE.SMP" with an
        // initial folder "/tmp" opens in "/tmp" with the name "TRACE.SMP".
        name = platform::PathFileName(name.str());
    }
    const std::string wildcard = ToWxWildcard(m_filter);
    wxFileDialog dialog(parent, m_title.IsEmpty() ? wxString(wxFileSelectorPromptStr) : platform::wx::ToWx(m_title.str()),
                        platform::wx::PathToWx(folder), platform::wx::PathToWx(name), platform::wx::ToWx(wildcard),
                        DialogStyle(m_bOpenFileDialog, m_dwFlags));
    // The index counts from 1, the toolkit from 0: with two filters, 2 selects entry 1, while 0 or
    // 3 leaves the chooser's own choice.
    const size_t filters = WildcardPatterns(wildcard).size();
    if (m_nFilterIndex >= 1 && m_nFilterIndex <= filters)
        dialog.SetFilterIndex(static_cast<int>(m_nFilterIndex - 1));
    if (creator)
        dialog.SetExtraControlCreator(creator);
#ifdef __WXGTK__
    PrepareChooser(dialog, wildcard, m_okText, m_cancelText);
#endif

    if (dialog.ShowModal() != wxID_OK)
        return IDCANCEL;
    wxString path;
    m_pathNames.clear();
    if (dialog.HasFlag(wxFD_MULTIPLE)) {
        wxArrayString paths;
        dialog.GetPaths(paths);
        if (!paths.empty())
            path = paths[0];
        for (const wxString& one : paths)
            m_pathNames.emplace_back(WithDefaultExtension(platform::wx::PathFromWx(one), m_defExt).c_str());
    } else {
        path = dialog.GetPath();
    }
    m_pathName = WithDefaultExtension(platform::wx::PathFromWx(path), m_defExt);
    // After IDOK the list has at least one entry, and its first equals m_pathName.
    if (m_pathNames.empty())
        m_pathNames.push_back(m_pathName);
    // Without a file type shown, the one the chooser opened with stays.
    if (const int chosen = filters > 0 ? ChosenFilterIndex(dialog) : -1; chosen >= 0)
        m_nFilterIndex = static_cast<DWORD>(chosen + 1);
    // Called last, so a handler in the parent can already read the paths and the filter. The
    // answer is IDOK whatever the handler does.
    OnFileNameOK(&dialog);
    return IDOK;
}

// The event is handled before this returns, and the dialog is a local of DoModal, so a handler
// must not keep the pointer.
void CXFileDialog::OnFileNameOK(wxWindow* dialog)
{
    wxWindow* parent = m_pParentWnd.get();
    if (!parent)
        return;
    wxCommandEvent event(EVT_XFILEDIALOG_FILENAMEOK, dialog ? dialog->GetId() : wxID_ANY);
    event.SetEventObject(dialog);
    event.SetString(wxString::FromUTF8(m_pathName.c_str()));
    parent->GetEventHandler()->ProcessEvent(event);
}

// --- arithmetic ----------------------------------------------------------------------

long CXFileDialog::DialogStyle(BOOL openFileDialog, DWORD flags)
{
    // Each kind of dialog takes only its own flags: the constructor's default OFN_OVERWRITEPROMPT
    // has no effect on an open dialog, and OFN_FILEMUSTEXIST none on a save dialog.
    if (openFileDialog) {
        long style = wxFD_OPEN;
        if (flags & OFN_FILEMUSTEXIST)
            style |= wxFD_FILE_MUST_EXIST;
        if (flags & OFN_ALLOWMULTISELECT)
            style |= wxFD_MULTIPLE;
        return style;
    }
    long style = wxFD_SAVE;
    if (flags & OFN_OVERWRITEPROMPT)
        style |= wxFD_OVERWRITE_PROMPT;
    return style;
}

// "A|*.a|B|*.b||" splits into six parts, loses the two empty ones at its end and comes back as
// "A|*.a|B|*.b".
std::string CXFileDialog::ToWxWildcard(const char* filter)
{
    if (!filter || !*filter)
        return {};
    std::vector<std::string> parts = Split(filter, '|');
    while (!parts.empty() && parts.back().empty())
        parts.pop_back();
    // A name left without patterns would break the pairing, so it goes: "A|*.a|B" becomes "A|*.a".
    if (parts.size() % 2)
        parts.pop_back();
    std::string wildcard;
    for (size_t i = 0; i < parts.size(); ++i) {
        if (i)
            wildcard += '|';
        wildcard += parts[i];
    }
    return wildcard;
}

// Walks the odd positions, where the patterns are. "Logs|*.txt; *.log" gives one filter with
// "*.txt" and "*.log". A filter without patterns still gets an empty list, so that the positions
// match the chooser's filters.
std::vector<std::vector<std::string>> CXFileDialog::WildcardPatterns(const std::string& wildcard)
{
    std::vector<std::vector<std::string>> filters;
    if (wildcard.empty())
        return filters;
    const std::vector<std::string> parts = Split(wildcard, '|');
    for (size_t i = 1; i < parts.size(); i += 2) {
        std::vector<std::string> patterns;
        for (const std::string& pattern : Split(parts[i], ';'))
            if (std::string p = Trimmed(pattern); !p.empty())
                patterns.push_back(std::move(p));
        filters.push_back(std::move(patterns));
    }
    return filters;
}

std::string CXFileDialog::CaseInsensitivePattern(const std::string& pattern)
{
    std::string out;
    for (size_t i = 0; i < pattern.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(pattern[i]);
        if (c == '[') {
            // A bracket expression is copied as it stands.
            const size_t close = pattern.find(']', i + 2);
            // The search starts two places on because a ']' right after the '[' belongs to the
            // set, as in "[]a]". A '[' that is never closed is copied as a plain character.
            if (close != std::string::npos) {
                out.append(pattern, i, close - i + 1);
                i = close;
                continue;
            }
        }
        // Bytes from 0x80 up are parts of UTF-8 characters and must stay whole, so letters outside
        // ASCII match only in the case given.
        if (c < 0x80 && std::isalpha(c)) {
            out += '[';
            out += static_cast<char>(std::tolower(c));
            out += static_cast<char>(std::toupper(c));
            out += ']';
        } else {
            out += static_cast<char>(c);
        }
    }
    return out;
}

// "/data/trace" with ".smp" or "smp" gives "/data/trace.smp"; "/data/trace.txt" stays. An empty
// path, or one without a file name, is returned as it is.
std::string CXFileDialog::WithDefaultExtension(const std::string& path, const char* defaultExtension)
{
    std::string ext = defaultExtension ? defaultExtension : "";
    while (!ext.empty() && ext.front() == '.')
        ext.erase(0, 1);
    // A pattern ("*.txt") is no extension a name can take: nothing is added.
    if (ext.find_first_of("*?") != std::string::npos)
        return path;
    if (ext.empty() || path.empty() || platform::PathFileName(path).empty() || !platform::PathExtension(path).empty())
        return path;
    return path + "." + ext;
}

// "&Save" gives "_Save", "A&&B" gives "A&B" and "a_b" gives "a__b", since a doubled underscore is
// how GTK shows one. An '&' at the very end is dropped, and null gives an empty text.
std::string CXFileDialog::MnemonicText(const char* text)
{
    std::string out;
    for (const char* p = text ? text : ""; *p; ++p) {
        if (*p == '&') {
            if (p[1] == '&') {
                out += '&';
                ++p;
            } else if (p[1]) {
                out += '_';
            }
        } else if (*p == '_') {
            out += "__";
        } else {
            out += *p;
        }
    }
    return out;
}
