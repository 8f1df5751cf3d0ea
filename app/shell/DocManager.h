// The program's document manager and templates over wx's document/view.
//
// The nineteen templates are made from the document-type table, each with
// the document and view classes the program has. A template whose classes
// are not in the program yet is still registered: opening its file type
// tells the user so. Every file given to the program, by the command line,
// the recent-file list or the Open dialog, goes through CreateDocument,
// which sends it by its extension to its opener. A trace document is made
// with the program around it (the trace host the manager is given), a
// device view with its host (CDeviceViewHostOfApp).
#pragma once

#include "app/projects/ui/ProjectWindowHost.h"
#include "app/shell/DocumentTypes.h"

#include <wx/docview.h>

#include <functional>
#include <vector>

class ITraceDocumentHost;

class COstrelvaDocTemplate : public wxDocTemplate
{
public:
    COstrelvaDocTemplate(wxDocManager* manager, size_t typeIndex, wxClassInfo* documentClass,
                         wxClassInfo* viewClass);

    const ostrelva::SDocumentType& GetType() const { return ostrelva::DocumentTypes()[m_typeIndex]; }
    size_t GetTypeIndex() const { return m_typeIndex; }
    // Whether the program has the document and view classes of the type.
    bool IsAvailable() const { return m_docClassInfo && m_viewClassInfo; }

    // Refuses, with a message, while the type is not available.
    wxDocument* CreateDocument(const wxString& path, long flags = 0) override;
    // Makes the document object; a trace document gets the manager's trace
    // host.
    wxDocument* DoCreateDocument() override;
    // Makes the view object; a device view gets its host.
    wxView* DoCreateView() override;

private:
    size_t m_typeIndex;
};

class COstrelvaDocManager : public wxDocManager, public IProjectDocuments
{
public:
    // The recent-file list holds this many entries.
    static constexpr int kRecentFiles = 10;

    COstrelvaDocManager();

    // Creates and adds the nineteen templates, in table order.
    void AddTemplates();
    // The program around the trace documents the templates make (not
    // owned; nullptr for none).
    void SetTraceHost(ITraceDocumentHost* host) { m_pTraceHost = host; }
    ITraceDocumentHost* GetTraceHost() const { return m_pTraceHost; }
    // The template of a row of the document-type table (nullptr before
    // AddTemplates).
    COstrelvaDocTemplate* GetTemplate(size_t typeIndex) const;

    wxDocument* CreateDocument(const wxString& path, long flags = 0) override;
    // Opens a file (or, with wxDOC_NEW, a new document) with the template
    // of a row of the document-type table, as CreateDocument does with the
    // template it finds; nullptr when none resulted.
    wxDocument* OpenWithTemplate(size_t typeIndex, const wxString& path, long flags);
    // The project windows' templates: the trace's (timing: the timing
    // analyzer's), and the data blocks window opened quietly.
    wxDocTemplate* GetCaptureTemplate(bool timing) const override;
    void OpenDataBlocksFile(const CString& path) override;
    // The main frame's opener by extension: files that no device-emulation
    // or timing route takes go to it while it is set.
    void SetOpenHandler(std::function<wxDocument*(const wxString& path)> handler) { m_openHandler = std::move(handler); }
    // Where a device-emulation file (".adm", ".ade", ".aoe") given to the
    // program goes: the main frame's window of its kind.
    void SetEmulationOpener(std::function<wxDocument*(const wxString& path)> opener)
    {
        m_emulationOpener = std::move(opener);
    }
    wxDocTemplate* FindTemplateForPath(const wxString& path) override;
    wxFileHistory* OnCreateFileHistory() override;

    // Drops the recent-file entries that must not be reopened (names
    // without an extension, device-emulation projects, decoding scripts).
    void CleanRecentFileList();
    // Writes the recent-file list to the configuration when it differs from
    // what the configuration holds, so a run that changed nothing leaves
    // the configuration file as it was.
    void SaveRecentFileList(wxConfigBase& config);

private:
    void onRecentFile(wxCommandEvent& event);

    std::vector<COstrelvaDocTemplate*> m_templates;
    std::function<wxDocument*(const wxString& path)> m_openHandler;
    std::function<wxDocument*(const wxString& path)> m_emulationOpener;
    ITraceDocumentHost* m_pTraceHost = nullptr;
};

// The message of a file whose kind the program cannot open yet.
wxString NotAvailableText(const wxString& what, const wxString& path);
