// The program's document manager and templates over wx's document/view.
//
// The nineteen templates are made from the document-type table, each with
// the document and view classes the program has. Every file given to the
// program, by the command line, the recent-file list or the Open dialog,
// goes through CreateDocument, which sends it by its extension to its
// opener. A template opens a file by reading it into the document first;
// the window is made only for a document that holds its file, so a file
// that is refused leaves no window: the user is told once, in the words of
// docrefusal::RefusalText, whatever kind the file is (ReadOrRefuse). A file
// written again under an open window opens afresh in it (asking first when
// the window holds changes). Every window is titled by its document's
// kind's rule (ostrelva::WindowTitle), and kept so as documents change
// (ApplyTitles). A trace document is made with the program around it (the
// trace host the manager is given), a device view with its host
// (CDeviceViewHostOfApp).
#pragma once

#include "app/projects/ui/ProjectWindowHost.h"
#include "app/shell/DocumentTypes.h"

#include <wx/docview.h>

#include <functional>
#include <map>
#include <vector>

class ITraceDocumentHost;

class COstrelvaDocTemplate : public wxDocTemplate
{
public:
    COstrelvaDocTemplate(wxDocManager* manager, size_t typeIndex, wxClassInfo* documentClass,
                         wxClassInfo* viewClass);

    const ostrelva::SDocumentType& GetType() const { return ostrelva::DocumentTypes()[m_typeIndex]; }
    size_t GetTypeIndex() const { return m_typeIndex; }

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
    // template it finds; nullptr when none resulted. The file is read into
    // the document before its window is made; a refused file is told once
    // (ReadOrRefuse) and leaves nothing open. A file open already comes to
    // the front; one written again since it was opened opens afresh.
    wxDocument* OpenWithTemplate(size_t typeIndex, const wxString& path, long flags);
    // Runs read, a reader of the files of a row of the document-type table,
    // on path with the notices it would show held back: true when it read
    // the file (the notices are shown then); false once the user has been
    // told in one message why the file was refused. Nothing is read of a
    // file the system will not let the program read, or whose content is
    // plainly another kind's.
    static bool ReadOrRefuse(size_t typeIndex, const wxString& path, const std::function<bool()>& read);
    // Reads a file into a document of the row's kind that no window shows
    // and drops it: ReadOrRefuse's answer. Opens that show the window first
    // (device emulation) or convert the file (older projects) check so.
    bool CheckFileReads(size_t typeIndex, const wxString& path);

    // The title of a document's window by its kind's rule.
    wxString TitleOf(wxDocument* doc) const;
    // Gives every document's windows the title of its kind's rule (a
    // changed document marked with "*"), and each document that title.
    void ApplyTitles();
    // The file of a document was written (saved) by the program: it is no
    // longer newer than what the document holds.
    void NoteFileWritten(wxDocument* doc);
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
    // The type index of a document's template (the table's size for none).
    size_t typeIndexOf(const wxDocument* doc) const;
    void applyTitle(wxDocument* doc);
    // What a file was when its document read or wrote it.
    struct SFileStamp
    {
        long long modified = 0;
        long long size = -1;
        unsigned long long inode = 0;
        bool operator==(const SFileStamp&) const = default;
    };
    static SFileStamp stampOf(const wxString& path);
    // An open document of the path whose file was written since: closed
    // when it holds no changes, else after the user agreed; false when the
    // document stays.
    bool letGoOfRewritten(wxDocument* doc, const wxString& path);

    std::vector<COstrelvaDocTemplate*> m_templates;
    std::map<const wxDocument*, SFileStamp> m_stamps;
    std::function<wxDocument*(const wxString& path)> m_openHandler;
    std::function<wxDocument*(const wxString& path)> m_emulationOpener;
    ITraceDocumentHost* m_pTraceHost = nullptr;
};

// The question before an open window of a file written again since is
// filled afresh and loses its changes; %s is the file.
constexpr const char* kRewrittenQuestion =
    "%s\n\nwas written again since it was opened. Open it as it is now? The changes in its window are lost.";
