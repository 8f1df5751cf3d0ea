/*
 * Carries out the quick run's requests on the application's settings, document manager and project
 * view. OpenProject stores the document that CloseLastProject and RunProject later act on, so it
 * has to come before them; with no project stored, both do nothing.
 */
#include "app/shell/QuickRunHost.h"

#include "app/projects/ui/CustomPrjFormView.h"
#include "app/shell/DocManager.h"
#include "app/shell/DocumentTypes.h"
#include "app/shell/MainFrame.h"
#include "app/shell/OstrelvaApp.h"
#include "platform/MessageBox.h"

CQuickRunOfFrame::CQuickRunOfFrame(CMainFrame& frame, COstrelvaApp& app) : m_frame(frame), m_app(app) {}

CCustomPrjFormView* CQuickRunOfFrame::GetProjectView() const
{
    return m_project ? dynamic_cast<CCustomPrjFormView*>(m_project->GetFirstView()) : nullptr;
}

IQuickRunHost::SFacts CQuickRunOfFrame::GetFacts()
{
    const CUSBSetting& settings = m_app.GetSettings();
    SFacts facts;
    facts.easyRunDir = settings.GetEasyRunDir();
    facts.fixedSpeedBoard = settings.IsFixedSpeedBoard() != FALSE;
    facts.analyzerSpeed = settings.GetAnalyzerSpeed();
    return facts;
}

void CQuickRunOfFrame::CloseLastProject()
{
    // The reference is cleared before closing, so the project is forgotten even if the user
    // cancels the save question and it stays open.
    wxDocument* doc = m_project.get();
    m_project = nullptr;
    if (!doc)
        return;
    // A project the user changed in its window asks to be saved first, as
    // any closing project does.
    if (wxDocManager* docs = doc->GetDocumentManager())
        docs->CloseDocument(doc, false);
}

void CQuickRunOfFrame::ShowWarning(const char* text, const char* caption)
{
    platform::ShowMessageBox(text, caption, MB_OK | MB_ICONEXCLAMATION);
}

bool CQuickRunOfFrame::OpenProject(const CString& path)
{
    auto* docs = dynamic_cast<COstrelvaDocManager*>(m_frame.GetDocumentManager());
    if (!docs)
        return false;
    wxDocument* doc = docs->OpenWithTemplate(static_cast<size_t>(ostrelva::TemplateCustomProject),
                                             wxString::FromUTF8(path.str()), wxDOC_SILENT);
    // A failed open stores null, which also drops any project remembered before.
    m_project = doc;
    return doc != nullptr;
}

void CQuickRunOfFrame::RunProject()
{
    // The view is looked up at each call, since the project may have been closed after it was
    // opened.
    if (CCustomPrjFormView* view = GetProjectView())
        view->OnRun();
}
