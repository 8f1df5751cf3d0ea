/*
 * Turns a script into a saved sample: the script fills a capture builder, its board pages are
 * copied into a trace document, and the document writes itself to the target. Page counts go to
 * the inventory and statistics once the last page is added. The returned description doubles as
 * the success flag.
 */
#include "support/ScriptedTraceFile.h"

#include "app/capture/TracePage.h"
#include "app/tracedoc/TransfersDoc.h"
#include "support/BoardMemory.h"
#include "support/TestHosts.h"

#include <memory>

namespace capture_test {

std::string WriteScriptedTrace(const std::filesystem::path& target, void (*script)(CCaptureBuilder&),
                               size_t recordsPerPage, ITraceDocumentHost* host, const char* note)
{
    CCaptureBuilder capture;
    script(capture);
    CBoardRunEngine engine;
    engine.SetCapture(capture, 0x100, 0x40000);
    const auto boardPages = MakeBoardPages(capture, engine, recordsPerPage);

    CTransfersDoc doc(host);
    for (const auto& board : boardPages) {
        auto page = std::make_unique<CTracePage>();
        CopyBoardPage(*board, *page);
        doc.GetStore().AddPage(page.release());
    }
    doc.GetStore().SetRunEngine(&engine);
    doc.GetInventory().SetPageCount(doc.GetStore().GetPageCount());
    doc.GetStatistics().Reset(doc.GetStore().GetPageCount());
    doc.m_strNote = note;
    std::filesystem::remove(target);
    const CString path(target.string().c_str());
    // Stays empty unless both the working file and the save succeed; it is read before the
    // document closes.
    std::string described;
    if (doc.CreateWorkingFile(path) && doc.OnSaveDocument(path))
        described = static_cast<const char*>(doc.DescribeContents());
    doc.OnCloseDocument();
    return described;
}

void FullSpeedBulkRounds(CCaptureBuilder& b)
{
    for (int i = 0; i < 20; ++i) {
        b.Sof(100 + i, kFull);
        b.Transaction(kIn, 3, 1, kNak, kFull);
        b.Transaction(kOut, 3, 2, kData0, {1, 2, 3, 4}, kAck, kFull);
    }
    // WriteScriptedTrace does not finish the capture itself, so the script ends it here.
    b.Finish();
}

bool WriteFullSpeedBulkSample(const std::filesystem::path& target)
{
    testsupport::CTraceHost host;
    host.hardware.SetSimulationMode(TRUE);
    host.quiet = true;
    return !WriteScriptedTrace(target, FullSpeedBulkRounds, 4000, &host).empty();
}

} // namespace capture_test
