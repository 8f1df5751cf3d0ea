// CWeftworkDoc: the script generator's document. It holds the model of the
// script (CWeftworkData) and knows where a new script goes and where the
// temporary copies live. Nothing is read or written through the
// document/view framework's own save: the script is written by the
// wizard's Finish and by the Yes of the close question, through the safe
// save of the writer.
#pragma once

#include "asl/generator/WeftworkData.h"

#include <wx/docview.h>

#include <string>

class CWeftworkView;

class CWeftworkDoc : public wxDocument
{
    wxDECLARE_DYNAMIC_CLASS(CWeftworkDoc);

public:
    // The question of a window closed after the first step with changes.
    static constexpr const char* kSaveQuestion = "Save changes to %s?";

    // A new script "New.asl" in the current folder.
    CWeftworkDoc();

    bool OnNewDocument() override;
    // Load mode on the file: nothing is read until the first step's Next.
    bool OnOpenDocument(const wxString& path) override;
    // The close question (after the first step, when anything changed).
    bool OnSaveModified() override;
    // The framework's save commands never write the script.
    bool Save() override { return false; }
    bool SaveAs() override { return false; }
    bool IsModified() const override { return false; }

    // The model's path and its name without the extension.
    void SetFileNameAndPath(const std::string& path);
    // A new script's folder: the path becomes folder + the script's name.
    void SetFilePathName(const std::string& folder);
    void SetTempDirPath(const std::string& folder);

    CWeftworkData& GetModel() { return m_model; }
    void SetChanged() { m_bChanged = 1; }
    int IsChanged() const { return m_bChanged; }
    CWeftworkView* GetWeftworkView() const;
    // Closes the document without the question (the script was just
    // saved), once the current event is through.
    void CloseSaved();

private:
    bool m_bSaved = false;
    int m_bChanged = 0;
    CWeftworkData m_model;
};
