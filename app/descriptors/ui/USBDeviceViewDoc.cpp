/*
 * Loads, saves and titles a device scan, whose content lives in the scanner the document owns.
 * Opening goes through ReadScanFile, which fills a scratch scanner and hands it over only on
 * success; saving goes through Serialize, which writes the header and then the scanner. The
 * wxString overrides are the framework's way in and pass a plain path to the const char* versions,
 * which do the work. The scan host is a borrowed pointer that is handed on to the scanner.
 */
#include "app/descriptors/ui/USBDeviceViewDoc.h"

#include "platform/Archive.h"
#include "platform/MessageBox.h"
#include "platform/ReplaceFile.h"

#include <cstdio>

#include <wx/filename.h>

wxIMPLEMENT_DYNAMIC_CLASS(CUSBDeviceViewDoc, wxDocument);

CUSBDeviceViewDoc::CUSBDeviceViewDoc(IScanHost* host)
    : m_pScanner(std::make_unique<CUSBDevScanner>(host)), m_pHost(host)
{
    m_header.Initialize(kType, kVersion);
}

CUSBDeviceViewDoc::~CUSBDeviceViewDoc() = default;

void CUSBDeviceViewDoc::SetScanHost(IScanHost* host)
{
    m_pHost = host;
    m_pScanner->SetScanHost(host);
}

void CUSBDeviceViewDoc::Serialize(CArchive& ar)
{
    // Only storing comes here; reading goes through ReadScanFile, which
    // checks the header before it touches the document.
    m_header.Initialize(kType, kVersion);
    m_header.Serialize(ar);
    // Set on each store, so the records go out in the layout that ReadScanFile picks for the
    // version just written in the header, whatever the scanner was set to before.
    m_pScanner->SetFileVersion(6);
    m_pScanner->Serialize(ar);
}

CUSBDeviceViewDoc::ReadResult CUSBDeviceViewDoc::ReadScanFile(const char* path, CUSBDevScanner& scanner)
{
    ReadResult result = ReadResult::Ok;
    // The file is read into a scratch scanner with the same scan host, so a file that breaks off
    // halfway leaves the caller's scan untouched.
    auto read = std::make_unique<CUSBDevScanner>(scanner.GetScanHost());
    const BOOL loaded = LoadArchiveFile(path, [&](CArchive& ar) {
        ostrelva::CQuietHeaderFile header;
        if (!header.Serialize(ar)) {
            result = ReadResult::NotScanFile;
            return;
        }
        // The same check is made twice with different version limits. With a huge limit only a
        // wrong kind of file fails; one that passes here and fails with kVersion is a scan file of
        // a newer format. The order matters, since a foreign file would fail both.
        if (!header.Check(kType, "999999999")) {
            result = ReadResult::NotScanFile;
            return;
        }
        if (!header.Check(kType, kVersion)) {
            result = ReadResult::NewerVersion;
            return;
        }
        // Version "2" files keep the older layouts of hub and device
        // records; every other accepted version is read as the current one.
        read->SetFileVersion(header.GetVersion() == CString("2") ? 2 : 6);
        read->Serialize(ar);
    });
    // Tested before result, which is still Ok when the file could not be opened or ended early in
    // the scanner record.
    if (!loaded)
        return ReadResult::Damaged;
    if (result != ReadResult::Ok)
        return result;
    scanner.TakeScanFrom(*read);
    return ReadResult::Ok;
}

CString CUSBDeviceViewDoc::RefusalText(ReadResult result, const char* path)
{
    const CString name(path ? path : "");
    switch (result) {
    case ReadResult::Ok:
        return CString();
    case ReadResult::NotScanFile:
        return name + "\n\nis not a scan descriptors file.";
    case ReadResult::NewerVersion:
        return name + "\n\nwas written in a newer scan file format than this program reads.";
    case ReadResult::Damaged:
        break;
    }
    return CString(kTextOpenFailed) + "\n\n" + name;
}

BOOL CUSBDeviceViewDoc::OnOpenDocument(const char* path)
{
    const ReadResult result = ReadScanFile(path, *m_pScanner);
    if (result != ReadResult::Ok) {
        AfxMessageBox(RefusalText(result, path).c_str(), MB_OK | MB_ICONEXCLAMATION);
        return FALSE;
    }
    // The path has to be set before showFileTitle, which takes the name from it.
    SetPathName(path);
    showFileTitle();
    SetModifiedFlag(FALSE);
    return TRUE;
}

void CUSBDeviceViewDoc::showTitle(const wxString& title)
{
    wxDocument::SetTitle(title);
    // wxDocument::SetTitle only stores the text; each view has to be told so that it renames its
    // tab.
    for (wxList::compatibility_iterator node = GetViews().GetFirst(); node; node = node->GetNext())
        static_cast<wxView*>(node->GetData())->OnChangeFilename();
}

void CUSBDeviceViewDoc::showFileTitle()
{
    // The file's name alone, as a trace's tab shows it.
    if (!GetPathName().IsEmpty())
        showTitle(wxFileName(wxString::FromUTF8(GetPathName().c_str())).GetFullName());
}

BOOL CUSBDeviceViewDoc::OnSaveDocument(const char* path)
{
    // The modified flag is cleared only after a successful write, so a failed save still counts as
    // unsaved changes.
    if (!platform::SaveArchiveFile(path, [this](CArchive& ar) { Serialize(ar); }))
        return FALSE;
    SetModifiedFlag(FALSE);
    return TRUE;
}

bool CUSBDeviceViewDoc::OnNewDocument()
{
    // A new scan has no file yet: its first save asks for one.
    if (!StartUntitled())
        return false;
    showTitle(kNewTitle);
    return true;
}

bool CUSBDeviceViewDoc::OnOpenDocument(const wxString& path)
{
    return OpenThrough(path, [this](const char* p) { return OnOpenDocument(p); });
}

bool CUSBDeviceViewDoc::OnSaveDocument(const wxString& path)
{
    if (!SaveThrough(path, [this](const char* p) { return OnSaveDocument(p); }))
        return false;
    // A save under a new name changes the path, so the tab is titled again.
    showFileTitle();
    return true;
}

bool CUSBDeviceViewDoc::OnSaveModified()
{
    return AskToSaveChanges(kSaveQuestion, "The scan could not be written to",
                            [this](const char* p) { return OnSaveDocument(p); });
}
