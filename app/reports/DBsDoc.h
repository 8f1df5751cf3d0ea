// CDBsDoc: the document of the data-blocks editor, one collection of data
// blocks kept in a ".dat" file (the signature header of type "Data
// Blocks", version "3", then the collection).
//
// Saving the document under the program's default data-blocks file
// (DataBlocks.dat, compared without regard to case) hands a copy of its
// blocks to the program through IDataBlocksHost, which makes them the
// program's blocks and has the open projects reload theirs.
#pragma once

#include "app/model/DataBlockList.h"
#include "app/projects/DocumentCore.h"

class CDBsDoc;

// What the editor's document needs of the program.
class IDataBlocksHost
{
public:
    virtual ~IDataBlocksHost() = default;
    // The program's default data-blocks file.
    virtual CString GetDefaultDataBlocksPath() const = 0;
    // The default data-blocks file was saved with these blocks: they become
    // the program's blocks and the open projects are told.
    virtual void DefaultDataBlocksSaved(const CDataBlockList& blocks) = 0;
};

class CDBsDoc : public CDocumentCore
{
    wxDECLARE_DYNAMIC_CLASS(CDBsDoc);

public:
    static constexpr const char* kSaveQuestion = "Save changes to %s?";

    CDBsDoc() = default;
    explicit CDBsDoc(IDataBlocksHost* host) : m_pHost(host) {}
    ~CDBsDoc() override = default;

    CDataBlockList& GetBlocks() { return m_blocks; }
    const CDataBlockList& GetBlocks() const { return m_blocks; }
    void SetHost(IDataBlocksHost* host) { m_pHost = host; }

    // A new document holds no blocks and has no file yet.
    bool OnNewDocument() override;
    // Reads the file (LoadFile: "Invalid file format.", "Invalid file
    // version." or the path that could not be loaded are shown); the
    // document keeps what it had when the file is refused.
    bool OnOpenDocument(const wxString& path) override;
    bool OnSaveDocument(const wxString& path) override;
    // Writes the file beside the old one and puts it in its place, keeping
    // its mode; FALSE, the reason shown and the old file as it was, when it
    // cannot be written. Under the default data-blocks path the program's
    // blocks become a copy of the document's.
    BOOL OnSaveDocument(const char* path);
    // "Save changes to ...?": Yes saves, No drops the changes, Cancel
    // keeps the document open.
    bool OnSaveModified() override;

    // Whether path names the default data-blocks file (case ignored).
    static bool IsDefaultPath(const CString& path, const CString& defaultPath);

private:
    CDataBlockList m_blocks;
    IDataBlocksHost* m_pHost = nullptr;
};
