/*
 * Writes a trace out in other forms: the analyzer's RAM image, the header information as text, the
 * trace as text, and NRZI data. The document supplies the engine, the navigator and the header,
 * and without a document nothing is written. File names are asked for through one replaceable
 * chooser, and NRZI export runs through a registered function; both are held in statics shared by
 * all callers. A RAM save needs the board to answer before and after the name is chosen, and a
 * failed test turns the command off through m_bRamImageLost.
 */
#include "app/viewer/TraceExports.h"

#include "app/capture/TraceStore.h"
#include "app/hardware/AnalyzerHardware.h"
#include "app/viewer/ViewerHost.h"
#include "app/tracedoc/InformationHeaderFill.h"
#include "app/tracedoc/TransfersDoc.h"
#include "common/XFileDialog.h"
#include "fileinfo/HdrHeaderFileInfo.h"
#include "platform/MessageBox.h"
#include "platform/ReplaceFile.h"
#include "platform/Time.h"

#include <fcntl.h>
#include <optional>
#include <string>
#include <sys/stat.h>

namespace viewer {

namespace {

// Writes path only after OK, so a cancelled dialog leaves the caller's string alone.
bool showFileDialog(const SSavePrompt& prompt, CString& path)
{
    // Empty prompt fields are passed as null pointers, so the dialog sees no value instead of an
    // empty one.
    CXFileDialog dialog(FALSE, prompt.defaultExtension.IsEmpty() ? nullptr : prompt.defaultExtension.c_str(),
                        prompt.initialName.c_str(), prompt.flags, prompt.filter.c_str(), nullptr, 0,
                        prompt.initialFolder.IsEmpty() ? nullptr : prompt.initialFolder.c_str(),
                        prompt.title.IsEmpty() ? nullptr : prompt.title.c_str());
    if (dialog.DoModal() != IDOK)
        return false;
    path = dialog.GetPathName();
    return true;
}

// A static inside the function is built on first use, so the chooser is ready even when another
// file's static initialiser calls it.
SavePathChooser& chooser()
{
    static SavePathChooser current = showFileDialog;
    return current;
}

// Starts empty, and HasNrziExporter stays false until an exporter is registered.
NrziExporter& nrziExporter()
{
    static NrziExporter current;
    return current;
}

// Keeps the trailing slash: "/a/run.smp" gives "/a/", and a bare "run.smp" gives an empty string.
CString folderOf(const CString& path)
{
    const int slash = path.ReverseFind('/');
    return slash < 0 ? CString() : path.Left(slash + 1);
}

CString nameOf(const CString& path)
{
    const int slash = path.ReverseFind('/');
    return slash < 0 ? path : path.Mid(slash + 1);
}

} // namespace

// An empty function brings the file dialog back, so ChooseSavePath always has something to call.
// The previous chooser is returned so that the caller can restore it.
SavePathChooser SetSavePathChooser(SavePathChooser next)
{
    SavePathChooser previous = std::move(chooser());
    chooser() = next ? std::move(next) : SavePathChooser(showFileDialog);
    return previous;
}

bool ChooseSavePath(const SSavePrompt& prompt, CString& path)
{
    return chooser()(prompt, path);
}

// Here an empty function is stored as it is, which switches NRZI export off again.
NrziExporter RegisterNrziExporter(NrziExporter exporter)
{
    NrziExporter previous = std::move(nrziExporter());
    nrziExporter() = std::move(exporter);
    return previous;
}

bool HasNrziExporter()
{
    return static_cast<bool>(nrziExporter());
}

// --- RAM image -------------------------------------------------------------------------

bool CTraceExports::CanSaveRamFormat() const
{
    // The run engine may still exist after a failed board test; the lost flag then keeps the
    // command off.
    return m_pDoc && m_pDoc->GetStore().GetRunEngine() && !m_bRamImageLost;
}

// Binds the steps to the real board and store, and leaves the sequence to the overload. Without a
// viewer host the board counts as not answering.
void CTraceExports::SaveAsRamFormat()
{
    SRamSaveSteps steps;
    steps.testBoardAccess = [] {
        IViewerHost* app = viewerhost::Get();
        return app ? app->TestBoardAccess() : FALSE;
    };
    steps.save = [this](const char* path) { return m_pDoc ? m_pDoc->GetEngine().SaveRamImage(path) : FALSE; };
    SaveAsRamFormat(steps);
}

void CTraceExports::SaveAsRamFormat(const SRamSaveSteps& steps)
{
    // A missing test step counts as a failure too. Each failure tells the user and marks the image
    // as lost for CanSaveRamFormat.
    auto boardAnswers = [&] {
        if (steps.testBoardAccess && steps.testBoardAccess())
            return true;
        platform::ShowMessageBox(kTextInvalidData, kCaptionWarning, MB_OK | MB_ICONINFORMATION);
        m_bRamImageLost = true;
        return false;
    };
    if (!boardAnswers())
        return;
    SSavePrompt prompt;
    prompt.title = kRamTitle;
    prompt.filter = kRamFilter;
    prompt.initialName = kRamInitialName;
    prompt.flags = OFN_OVERWRITEPROMPT;
    CString path;
    // Cancelling is no failure: it ends without a message and does not mark the image as lost.
    if (!ChooseSavePath(prompt, path) || path.IsEmpty())
        return;
    // The board may have been detached or used again while the dialog was
    // open.
    if (!boardAnswers())
        return;

    // The name is used as chosen: file names are case-sensitive here, and
    // the overwrite prompt asked about this very name.
    const std::string target = path.c_str();
    // Optional, so that construction can fail inside the try block while the object lives on for
    // the commit or discard below.
    std::optional<platform::CReplacementFile> out;
    try {
        out.emplace(target.c_str());
    } catch (const CFileException&) {
        platform::ShowMessageBox(kTextCannotCreate, kCaptionWarning, MB_OK | MB_ICONWARNING);
        return;
    }
    // The store writes the image by name into the new file beside the
    // target, which replaces it only once complete.
    out->ReleaseForWriter();
    // After a successful save the method ends here even if the commit fails, so the user sees one
    // message and not the one below as well.
    if (steps.save && steps.save(out->PartPath().c_str())) {
        try {
            out->Commit();
        } catch (const CFileException&) {
            platform::ShowMessageBox(kTextCannotCreate, kCaptionWarning, MB_OK | MB_ICONWARNING);
        }
        return;
    }
    // Reached when the save step fails or is missing; the target has not been replaced.
    out->Discard();
    CString text;
    text.Format(kTextRamNotSaved, target.c_str());
    platform::ShowMessageBox(text, kCaptionWarning, MB_OK | MB_ICONWARNING);
}

// --- header text -------------------------------------------------------------------------

CString CTraceExports::HeaderTextName(const CString& samplePath)
{
    if (samplePath.IsEmpty())
        return CString();
    CString base = samplePath;
    const CString name = nameOf(samplePath);
    // The length test is on the bare name and the case is ignored: "RUN.SMP" loses its ending,
    // while a file called just ".smp" keeps it, as nothing would be left of the name.
    if (name.GetLength() > 4 && name.Right(4).CompareNoCase(".smp") == 0)
        base = samplePath.Left(samplePath.GetLength() - 4);
    return base + kHeaderSuffix;
}

// No value when the file cannot be examined, for example because it does not exist.
std::optional<std::time_t> CTraceExports::FileCreationTime(const CString& path)
{
    struct statx info = {};
    if (::statx(AT_FDCWD, path.c_str(), 0, STATX_BTIME | STATX_MTIME, &info) != 0)
        return std::nullopt;
    // Not every file system records a creation time; the returned mask tells whether this one did.
    // Otherwise the last modification time stands in.
    if (info.stx_mask & STATX_BTIME)
        return static_cast<std::time_t>(info.stx_btime.tv_sec);
    return static_cast<std::time_t>(info.stx_mtime.tv_sec);
}

// Returns the path handed to the export, or an empty string without a document or when the user
// cancels. The header is filled before any dialog, so it stays with the document even after a
// cancel.
CString CTraceExports::ShowFileInformation()
{
    if (!m_pDoc)
        return CString();
    const CString samplePath = m_pDoc->GetPathName();
    CHdrHeaderFileInfo* header = m_pDoc->GetInformationHeader();
    if (!header)
        header = &m_pDoc->FillInformationHeader(
            CollectHeaderFillSources(m_pDoc->GetHost(), samplePath, m_pDoc->IsOldFile()));
    // Set on every call, also for a header filled earlier, so that name and time stamp follow the
    // document's present path.
    if (!samplePath.IsEmpty()) {
        header->m_FileInfo.SetOrgFileName(nameOf(samplePath));
        if (const auto created = FileCreationTime(samplePath))
            header->m_FileInfo.SetOrgTimeDateStamp(CTime(*created).Format(kStampFormat));
    }

    // Beside the sample file unless that would overwrite a file of the
    // user's; otherwise (and for a trace without a file) the user chooses.
    CString target = HeaderTextName(samplePath);
    struct stat existing = {};
    // A successful stat means the name is already taken, by a folder as well as by a file.
    if (target.IsEmpty() || ::stat(target.c_str(), &existing) == 0) {
        SSavePrompt prompt;
        prompt.title = kHeaderTitle;
        prompt.filter = kHeaderFilter;
        prompt.defaultExtension = "txt";
        // A taken name is still offered, and the overwrite prompt then leaves the decision to the
        // user. A trace without a file gets the bare suffix as its name and no initial folder.
        prompt.initialName = target.IsEmpty() ? CString(kHeaderSuffix) : nameOf(target);
        prompt.initialFolder = folderOf(target.IsEmpty() ? samplePath : target);
        prompt.flags = OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT;
        CString chosen;
        if (!ChooseSavePath(prompt, chosen) || chosen.IsEmpty())
            return CString();
        target = chosen;
    }
    header->ExportToText(target, 1);
    return target;
}

// --- text ---------------------------------------------------------------------------------

bool CTraceExports::ExportToText()
{
    // The document's save-as dialog in its text mode: the whole trace, a
    // range or the selected rows.
    return m_pDoc && m_pDoc->ExportText();
}

// --- NRZI --------------------------------------------------------------------------------

SNrziExportRequest CTraceExports::MakeNrziRequest(int selectionCount) const
{
    // Without a document the request goes back with its default values.
    SNrziExportRequest request;
    if (!m_pDoc)
        return request;
    CTraceEngine& engine = m_pDoc->GetEngine();
    for (int level = 0; level < 5; ++level)
        request.itemCounts[level] = engine.GetItemCount(level);
    CTraceNavigator& navigator = m_pDoc->GetNavigator();
    request.xCursorSet = !navigator.GetXCursor()->IsNull();
    request.yCursorSet = !navigator.GetYCursor()->IsNull();
    request.triggerCursorSet = !navigator.GetTriggerCursor()->IsNull();
    request.levelMask = navigator.GetLevelMask();
    request.hasSelection = selectionCount > 0;
    return request;
}

// The document and the options are passed by reference, so the choices made in one export are
// there for the next.
void CTraceExports::SaveAsNrzi(int selectionCount)
{
    if (!m_pDoc || !HasNrziExporter())
        return;
    // The exporter writes the dialog's choices back after every OK, also
    // when the export did not finish: they are kept whatever it returns.
    nrziExporter()(*m_pDoc, MakeNrziRequest(selectionCount), m_nrziOptions);
}

void CTraceExports::SaveAsNrzi(const std::vector<std::pair<int, int>>& selectedRows)
{
    if (!m_pDoc || !HasNrziExporter())
        return;
    // The count comes from the same list that is attached below, so hasSelection and selectedRows
    // agree.
    SNrziExportRequest request = MakeNrziRequest(static_cast<int>(selectedRows.size()));
    request.selectedRows = selectedRows;
    nrziExporter()(*m_pDoc, request, m_nrziOptions);
}

} // namespace viewer
