/*
 * Keeps the path, name and change state of one script for the wizard and decides whether its
 * window may close. Opening a file records its path and refreshes the views without reading the
 * script. A normal close goes through OnSaveModified, which has the view save on Yes, while
 * CloseSaved first sets m_bSaved so that no question comes.
 */
#include "asl/generator/WeftworkDoc.h"

#include "asl/generator/WeftworkView.h"
#include "platform/MessageBox.h"

#include <wx/app.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>

wxIMPLEMENT_DYNAMIC_CLASS(CWeftworkDoc, wxDocument);

CWeftworkDoc::CWeftworkDoc()
{
    std::error_code ec;
    const std::string folder = std::filesystem::current_path(ec).string();
    m_model.m_strScriptPath = CString(folder + "/New.asl");
    m_model.m_strScriptName = CString("New.asl");
    m_model.m_bNewScript = 1;
}

bool CWeftworkDoc::OnNewDocument()
{
    if (!wxDocument::OnNewDocument())
        return false;
    // The base call gives the document a default title, so the script's name must be set after it.
    SetTitle(wxString::FromUTF8(m_model.m_strScriptName.str()));
    return true;
}

bool CWeftworkDoc::OnOpenDocument(const wxString& path)
{
    const std::string file(path.utf8_str());
    m_model.m_strScriptPath = CString(file);
    m_model.m_bNewScript = 0;
    SetFileNameAndPath(file);
    SetFilename(path, false);
    SetTitle(path);
    UpdateAllViews();
    return true;
}

void CWeftworkDoc::SetFileNameAndPath(const std::string& path)
{
    m_model.m_strScriptPath = CString(path);
    // For "/tmp/Foo.asl" the last slash is at 4, and the 7 characters of "Foo.asl" are cut to
    // "Foo"; a name shorter than 4 stays whole.
    const size_t slash = path.rfind('/');
    std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    if (name.size() >= 4)
        name.resize(name.size() - 4);
    m_model.m_strScriptName = CString(name);
}

void CWeftworkDoc::SetFilePathName(const std::string& folder)
{
    std::string path = folder;
    if (!path.empty() && path.back() != '/')
        path += '/';
    m_model.m_strScriptPath = CString(path + m_model.m_strScriptName.str());
    SetTitle(wxString::FromUTF8(m_model.m_strScriptName.str()));
    UpdateAllViews();
}

void CWeftworkDoc::SetTempDirPath(const std::string& folder)
{
    m_model.m_strTempDir = CString(folder);
}

CWeftworkView* CWeftworkDoc::GetWeftworkView() const
{
    return dynamic_cast<CWeftworkView*>(GetFirstView());
}

bool CWeftworkDoc::OnSaveModified()
{
    CWeftworkView* view = GetWeftworkView();
    // A view without a form reports StepDefinition, so it closes without a question too.
    if (m_bSaved || !view || view->GetStep() == weftwork::StepDefinition || !m_bChanged)
        return true;
    char text[4200];
    std::snprintf(text, sizeof text, kSaveQuestion, m_model.m_strScriptPath.c_str());
    const int answer = platform::ShowMessageBox(text, "Alert", MB_YESNOCANCEL | MB_ICONEXCLAMATION);
    if (answer == IDCANCEL)
        return false;
    // A failed save keeps the document open; No falls through and lets the changes go.
    if (answer == IDYES && !view->SaveScript())
        return false;
    return true;
}

void CWeftworkDoc::CloseSaved()
{
    m_bSaved = true;
    wxDocManager* manager = GetDocumentManager();
    wxTheApp->CallAfter([manager, this] {
        if (!manager)
            return;
        // The document may have been closed before this runs, so its pointer is only compared with
        // the manager's list until it is found there.
        const wxDocVector docs = manager->GetDocumentsVector();
        if (std::find(docs.begin(), docs.end(), this) != docs.end())
            manager->CloseDocument(this, true);
    });
}
