// CUSBDeviceViewDoc: the document of a device scan, an ".sdv" file: the
// signature header (family "USB", type "Scan Descriptor", version "3"),
// then the scanner record (the tree of devices found behind the exerciser
// port, and the next free device address). Its window is the device view
// beside it (USBDeviceViewFormView.h).
//
// A file that is not a scan file, or was written in a newer format than
// version 3, is refused with a message naming it: opening it empty would
// let the next save overwrite it with an empty scan. Files of version "2"
// are read with the older record layouts and saved again as version "3".
#pragma once

#include "app/descriptors/USBDev.h"
#include "app/model/HeaderFile.h"
#include "app/projects/DocumentCore.h"

#include <memory>

class CArchive;

class CUSBDeviceViewDoc : public CDocumentCore
{
    wxDECLARE_DYNAMIC_CLASS(CUSBDeviceViewDoc);

public:
    static constexpr const char* kType = "Scan Descriptor";
    static constexpr const char* kVersion = "3";
    static constexpr const char* kTextOpenFailed = "Failed to open document.";
    static constexpr const char* kSaveQuestion = "Save changes to %s?";
    // The title of a new scan, the document type's name; a scan with a
    // file is titled by the file's name.
    static constexpr const char* kNewTitle = "New Scan Descriptors View";

    // Why a scan file could not be read.
    enum class ReadResult
    {
        Ok,
        NotScanFile,   // another family or type, or shorter than a header
        NewerVersion,  // a header version above 3
        Damaged        // no plain file, unreadable, or it ends early
    };

    explicit CUSBDeviceViewDoc(IScanHost* host = nullptr);
    ~CUSBDeviceViewDoc() override;

    // Reads the scan file at path into scanner. The scanner is replaced
    // only when the whole file was read; on any refusal it is as it was.
    static ReadResult ReadScanFile(const char* path, CUSBDevScanner& scanner);
    // The message shown for a refused file (names the file).
    static CString RefusalText(ReadResult result, const char* path);

    // Writes the header (version "3") and the scanner.
    void Serialize(CArchive& ar);

    // Reads the file; a refused one shows RefusalText and leaves the
    // document as it was. FALSE when refused.
    BOOL OnOpenDocument(const char* path);
    // Writes the file beside the old one and puts it in its place; FALSE
    // (the old file unchanged) when it cannot be written.
    BOOL OnSaveDocument(const char* path);

    bool OnNewDocument() override;
    bool OnOpenDocument(const wxString& path) override;
    bool OnSaveDocument(const wxString& path) override;
    // A modified scan asks "Save changes to NAME?" (Yes, No, Cancel) before
    // it closes; Yes saves it, and a failed save keeps it open.
    bool OnSaveModified() override;

    CUSBDevScanner& GetScanner() { return *m_pScanner; }
    const ostrelva::CHeaderFile& GetHeader() const { return m_header; }
    void SetScanHost(IScanHost* host);

private:
    // Titles the document and its window's tab.
    void showTitle(const wxString& title);
    void showFileTitle();

    ostrelva::CQuietHeaderFile m_header;
    std::unique_ptr<CUSBDevScanner> m_pScanner;
    IScanHost* m_pHost = nullptr;
};
