/*
 * Replaces the pane's program with one read from a sample file. The file is opened as a trace
 * document, Import reads its pages through CEnginePages into a list set aside, and Commit then
 * puts the outcome into the program. A held file that the user gives up on, a failed open or a
 * declined size question returns 0 before the program is replaced; past that point the import runs
 * to its end and returns 1. The document must stay open until Import has finished, since the pages
 * come from its engine.
 */
#include "app/exerciser/ui/ExrProgramImporting.h"

#include "app/capture/TransferList.h"
#include "app/controls/MorvenalFileDialog.h"
#include "app/exerciser/ExrProgramBuilder.h"
#include "app/projects/AnalPrjSettings.h"
#include "app/projects/ExrProgram.h"
#include "app/viewer/ViewerHost.h"
#include "app/tracedoc/TraceEngine.h"
#include "app/tracedoc/TransfersDoc.h"
#include "app/exerciser/ui/ExrProgramPane.h"
#include "app/viewer/SplitCompletion.h"
#include "platform/File.h"
#include "platform/MessageBox.h"

#include <wx/docview.h>
#include <wx/utils.h>

namespace exrimporting {

namespace {

// Whether another opener (a trace window of this program or another
// process) holds the file; a file that is missing or unreadable is not
// held, its opening says why it fails.
bool isHeldOpen(const char* path)
{
    CFileException error;
    CFile probe;
    // An exclusive open fails with a sharing violation while someone else has the file open. The
    // probe is closed at once, as ImportFile opens the file itself afterwards.
    if (probe.Open(path, CFile::modeRead | CFile::shareExclusive, &error)) {
        probe.Close();
        return false;
    }
    return error.m_cause == CFileException::sharingViolation;
}

} // namespace

int CEnginePages::GetPageCount()
{
    return m_engine.GetPageCount();
}

CTransferList* CEnginePages::LoadPage(int page)
{
    // LoadPage and ReleasePage must name the same hold, HoldSave, or the release would not match
    // the load.
    return m_engine.GetPageTransfers(page, CTraceEngine::HoldSave, FALSE);
}

void CEnginePages::ReleasePage(int page)
{
    m_engine.ReleasePage(page, CTraceEngine::HoldSave);
}

int ImportFile(CExrProgramPane& pane, const char* path, int interfaceKind)
{
    CTransferList* program = pane.GetProgramList();
    CExrProgramWnd* canvas = pane.GetCanvas();
    if (!program || !canvas || !path)
        return 0;
    canvas->EndEditing();
    // A trace open in a window is closed by the user first; Cancel leaves
    // the program as it was.
    while (isHeldOpen(path))
        if (platform::ShowMessageBox(kFileHeld, nullptr, MB_RETRYCANCEL | MB_ICONSTOP) != IDRETRY)
            return 0;
    IViewerHost* app = viewerhost::Get();
    CTransfersDoc doc(app ? app->GetTraceDocumentHost() : nullptr);
    exrimport::SResult result;
    CTransferList aside(pane.GetProgramSpeed());
    {
        wxBusyCursor busy;
        // The document says itself why a file does not open.
        if (!doc.OnOpenDocument(path))
            return 0;
        CEnginePages pages(doc.GetEngine());
        exrimport::SProgramFacts facts;
        facts.limits = exrimport::LimitsFor(interfaceKind);
        // The question is asked just for a file over the limits, and an answer other than OK drops
        // the import.
        if (exrimport::IsTooLarge(pages.GetPageCount(), facts.limits) &&
            platform::ShowMessageBox(exrimport::kTooLarge, nullptr, MB_OKCANCEL | MB_ICONQUESTION) != IDOK) {
            doc.CloseSampleFile();
            return 0;
        }
        facts.speed = pane.GetProgramSpeed();
        facts.emulationProgram = pane.IsDeviceEmulationProgram() != FALSE;
        facts.emulationEditor = pane.GetEditorKind() == 1;
        CAnalPrjSettings* settings = pane.GetProjectSettings();
        facts.speedCode = settings ? settings->m_dwSpeedItemCode : canvas->GetBuilder().GetSpeedCode();
        facts.completeSplit = [](CUSBSplit* split) { viewer::CompleteSplitTransactions(split); };
        // The new program is built aside with a builder of its own.
        CExrProgramBuilder builder;
        // Import is given this builder together with aside, so the canvas's builder and the
        // program's transfers wait for Commit.
        builder.SetProgram(pane.GetProgramRecord());
        builder.SetEmulationFlag(pane.GetEditorKind());
        if (pane.GetProgramRecord())
            builder.SetDataBlockList(pane.GetProgramRecord()->GetDataBlocks());
        result = exrimport::Import(pages, facts, builder, aside);
        doc.CloseSampleFile();
    }
    const CString message = result.Message();
    // Both messages are notices, not refusals: the import is committed after either one.
    if (!message.IsEmpty())
        platform::ShowMessageBox(message.c_str(), nullptr, MB_OK | MB_ICONWARNING);
    const CString pagesMessage = result.PagesMessage();
    if (!pagesMessage.IsEmpty())
        platform::ShowMessageBox(pagesMessage.c_str(), nullptr, MB_OK | MB_ICONWARNING);
    {
        wxBusyCursor busy;
        // The old rows go before Commit replaces the transfers they show.
        pane.ClearRows();
        exrimport::Commit(aside, *program, canvas->GetBuilder(), result);
        if (CAnalPrjSettings* settings = pane.GetProjectSettings())
            settings->m_dwSpeedItemCode = result.speedCode;
    }
    // An import cannot be undone.
    pane.ClearEditHistory();
    // The old cursor position belonged to the replaced program, so it is unset.
    pane.SetXCursor(exreditor::ProgramPosition(-1));
    pane.EnableDeleteButton(FALSE);
    if (wxDocument* owner = pane.GetDocument())
        owner->Modify(true);
    pane.FillRows(TRUE, FALSE);
    return 1;
}

int ImportWithDialog(CExrProgramPane& pane, int interfaceKind)
{
    CMorvenalFileDialog dialog(TRUE, "*.smp", nullptr, OFN_HIDEREADONLY, exrimport::kDialogFilter, &pane);
    dialog.SetTitle(exrimport::kDialogTitle);
    if (dialog.DoModal() != IDOK)
        return 0;
    return ImportFile(pane, dialog.GetPathName(), interfaceKind);
}

} // namespace exrimporting

int CExrProgramPane::ImportSampleFile()
{
    IViewerHost* app = viewerhost::Get();
    // Without a viewer host the interface kind is 0, and the import limits are those for kind 0.
    return exrimporting::ImportWithDialog(*this, app ? app->GetHwInterfaceKind() : 0);
}
