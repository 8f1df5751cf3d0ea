// CTADocument: the document of the timing-analyzer template ("tas" files).
// It holds the timing capture record CTADoc, read from and written to its
// file through the record's own stream; the display configuration it shows
// with is the program's, handed in by the creator.
#pragma once

#include "app/analysis/TADocument.h"
#include "app/projects/DocumentCore.h"

class CTADocument : public CDocumentCore
{
    wxDECLARE_DYNAMIC_CLASS(CTADocument);

public:
    static constexpr const char* kTextOpenFailed = "Failed to open document.";
    static constexpr const char* kSaveQuestion = "Save changes to %s?";

    // Without a configuration the record keeps one of its own.
    explicit CTADocument(CTAViewerConfig* config = nullptr);
    ~CTADocument() override;

    CTADoc& GetRecord() { return *m_pRecord; }
    const CTADoc& GetRecord() const { return *m_pRecord; }

    // Reads the whole file into a fresh record that replaces this one's
    // only when every byte was read; "Failed to open document." otherwise.
    BOOL OnOpenDocument(const char* path);
    // Writes the record beside the file and renames it over it.
    BOOL OnSaveDocument(const char* path);

    bool OnNewDocument() override;
    bool OnOpenDocument(const wxString& path) override;
    bool OnSaveDocument(const wxString& path) override;
    bool OnSaveModified() override;

private:
    CTAViewerConfig* m_pConfig;
    std::unique_ptr<CTADoc> m_pRecord;
};
