// The text export of a trace: the whole trace, a range of it or the
// selected rows, as labelled blocks (TraceTextWriter.h).
#include "app/model/DisplaySettings.h"
#include "app/model/USBTransfer.h"
#include "app/reports/SaveFilteredDlg.h"
#include "app/reports/SaveRangeDlg.h"
#include "app/tracedoc/TraceDocumentHost.h"
#include "app/tracedoc/TraceTextWriter.h"
#include "app/tracedoc/TransfersDoc.h"
#include "platform/File.h"
#include "platform/MessageBox.h"
#include "platform/Progress.h"

#include <algorithm>
#include <map>
#include <memory>

namespace {

constexpr WORD kTextBits = CTraceEngine::HoldSave;

// The program's display settings name the fields; a document without them
// (a tool, a test) uses the defaults.
const CDisplaySettings& TextSettings(ITraceDocumentHost* host)
{
    if (const CDisplaySettings* settings = host ? host->GetDisplaySettings() : nullptr)
        return *settings;
    static const CDisplaySettings defaults;
    return defaults;
}

// A transfer-level position's path below its transfer, as the first (-1
// read as 0) or last (-1 read as the last item) path of a span.
std::array<int, 3> PathOf(const CTracePosition& pos, bool asEnd)
{
    auto at = [asEnd](int index) { return index >= 0 ? index : (asEnd ? STextSpan::kLast : 0); };
    return {at(pos.GetSplitIndex()), at(pos.GetTransactionIndex()), at(pos.GetPacketIndex())};
}

class CTextFile
{
public:
    CTextFile(const char* path, BOOL append)
        : m_file(path, append ? CFile::modeWrite | CFile::modeCreate | CFile::modeNoTruncate
                              : CFile::modeWrite | CFile::modeCreate)
    {
        if (append)
            m_file.SeekToEnd();
    }
    void Write(const std::string& text)
    {
        if (!text.empty())
            m_file.Write(text.data(), static_cast<UINT>(text.size()));
    }
    void Close() { m_file.Close(); }

private:
    CFile m_file;
};

} // namespace

void CTransfersDoc::DecodeTransfer(CUSBTransfer& transfer, int page, int index)
{
    if (!m_interpreterOf)
        return;
    CTracePosition position;
    position.Set(page, index, CTraceEngine::kMaskTransfer);
    CHLDInterpreter* interpreter = m_interpreterOf(position);
    if (transfer.GetDecodingInterpreter() != interpreter)
        transfer.DecodeHighLevel(interpreter, position, TRUE);
}

BOOL CTransfersDoc::WriteTextRange(const char* path, BOOL showProgress, BOOL append, const CTracePosition* start,
                                   const CTracePosition* end)
{
    const bool whole = (!start || start->IsNull()) && (!end || end->IsNull());
    const bool zuv = whole && m_engine.IsZuvViewActive();
    const int first = whole ? 0 : start->GetPage();
    const int last = whole ? (zuv ? m_engine.GetZuvPageCount() : m_store.GetPageCount()) - 1 : end->GetPage();

    CTextFile file(path, append);
    if (!append)
        file.Write(CTraceTextWriter::FileHeader(m_textClock ? m_textClock() : std::time(nullptr)));
    const CTraceTextWriter writer(TextSettings(m_pHost));

    std::unique_ptr<platform::IProgress> progress;
    if (showProgress && last >= first)
        progress = platform::OpenProgress({kTextProgress, static_cast<UINT>(last - first + 1), TRUE});
    for (int p = first; p <= last; ++p) {
        if (progress) {
            progress->SetPos(static_cast<UINT>(p - first));
            platform::PumpBusy();
            if (progress->IsCancelled())
                break;
        }
        CTransferList* list = zuv ? m_engine.LoadZuvPage(p, kTextBits) : m_engine.GetPageTransfers(p, kTextBits, FALSE);
        const int count = list ? list->GetCount() : 0;
        const int from = !whole && p == first ? std::max(0, start->GetTransferIndex()) : 0;
        const int to = !whole && p == last && end->GetTransferIndex() >= 0 ? std::min(count - 1, end->GetTransferIndex())
                                                                            : count - 1;
        for (int t = from; t <= to; ++t) {
            STextSpan span;
            if (!whole && p == first && t == start->GetTransferIndex())
                span.from = PathOf(*start, false);
            if (!whole && p == last && t == end->GetTransferIndex())
                span.to = PathOf(*end, true);
            if (CUSBTransfer* transfer = list->GetAt(t)) {
                if (!zuv)
                    DecodeTransfer(*transfer, p, t);
                file.Write(writer.TransferBlocks(*transfer, {span}));
            }
        }
        if (zuv)
            m_engine.UnloadZuvPage(p, kTextBits);
        else
            m_engine.ReleasePage(p, kTextBits);
    }
    file.Close();
    return TRUE;
}

BOOL CTransfersDoc::writeSelectedText(const char* path)
{
    // The rows grouped by their transfer, in trace order: a transfer is
    // written once with the items of all its selected rows.
    std::map<std::pair<int, int>, std::vector<STextSpan>> transfers;
    for (const auto& [page, index] : m_selection) {
        CTracePosition row;
        row.Set(page, index, m_navigator.GetLevelMask());
        CTracePosition pos;
        m_navigator.ConvertLevel(pos, row, CTraceEngine::kMaskTransfer);
        if (pos.IsNull() || pos.GetTransferIndex() < 0)
            continue;
        transfers[{pos.GetPage(), pos.GetTransferIndex()}].push_back({PathOf(pos, false), PathOf(pos, true)});
    }

    CTextFile file(path, FALSE);
    file.Write(CTraceTextWriter::FileHeader(m_textClock ? m_textClock() : std::time(nullptr)));
    const CTraceTextWriter writer(TextSettings(m_pHost));
    auto progress = platform::OpenProgress({kTextProgress, static_cast<UINT>(transfers.size()), TRUE});
    UINT step = 0;
    for (const auto& [at, spans] : transfers) {
        progress->SetPos(step++);
        platform::PumpBusy();
        if (progress->IsCancelled())
            break;
        if (CUSBTransfer* transfer = m_engine.GetTransfer(at.first, at.second, kTextBits)) {
            if (!m_engine.IsZuvViewActive())
                DecodeTransfer(*transfer, at.first, at.second);
            file.Write(writer.TransferBlocks(*transfer, spans));
        }
        m_engine.ReleasePage(at.first, kTextBits);
    }
    file.Close();
    return TRUE;
}

BOOL CTransfersDoc::ExportTextTo(const char* path)
{
    try {
        switch (m_nSaveRangeKind) {
        case RangeCursors:
        case RangeNumbers: {
            CTracePosition from;
            CTracePosition to;
            if (!resolveRange(from, to))
                return FALSE;
            return WriteTextRange(path, TRUE, FALSE, &from, &to);
        }
        case RangeSelected:
            return m_selection.empty() ? FALSE : writeSelectedText(path);
        default:
            return WriteTextRange(path, TRUE, FALSE, nullptr, nullptr);
        }
    } catch (const CFileException&) {
        CString text;
        text.Format("The text file could not be written.\r\n%s", path);
        platform::ShowMessageBox(text, nullptr, MB_OK | MB_ICONEXCLAMATION);
        return FALSE;
    } catch (const CArchiveException& e) {
        // The trace's own file could not be read.
        platform::ShowMessageBox(e.GetErrorMessage(), nullptr, MB_OK | MB_ICONEXCLAMATION);
        return FALSE;
    }
}

CString CTransfersDoc::GetSaveFileName(int mode)
{
    if (m_selectionSource)
        m_selection = m_selectionSource();
    CSaveRangeDlg dialog(mode);
    for (int level = 0; level < 5; ++level)
        dialog.m_itemCounts[static_cast<size_t>(level)] = m_engine.GetItemCount(level);
    dialog.m_cursorSet = {!m_navigator.GetTriggerCursor()->IsNull(), !m_navigator.GetXCursor()->IsNull(),
                          !m_navigator.GetYCursor()->IsNull()};
    dialog.m_nTopLevel = m_engine.GetTopLevel();
    dialog.m_bOfferSelected =
        !m_selection.empty() && (mode == CSaveRangeDlg::TextFile || !m_engine.IsZuvViewActive());
    dialog.m_choice = m_rangeChoice;
    dialog.m_choice.kind = m_nSaveRangeKind;
    if (dialog.DoModal() != IDOK)
        return CString();
    m_rangeChoice = dialog.m_choice;
    m_nSaveRangeKind = dialog.m_choice.kind;
    return dialog.GetPathName();
}

bool CTransfersDoc::SaveAs()
{
    const CString path = GetSaveFileName(CSaveRangeDlg::SampleFile);
    if (path.IsEmpty())
        return false;
    SetSaveMode(SaveToOther);
    OnSaveDocument(path.c_str());
    return GetSaveSucceeded() != FALSE;
}

BOOL CTransfersDoc::OnSaveFilteredDataAs(const CSplitsFilterData* viewFilter)
{
    CSaveFilteredDlg dialog;
    dialog.SetFilter(viewFilter);
    dialog.SetInventory(&m_inventory);
    if (dialog.DoModal() != IDOK)
        return FALSE;
    SFilterOptions options;
    options.hideKeepAlives = dialog.m_bHideKeepAlives ? TRUE : FALSE;
    options.hideSofs = dialog.m_bHideSofs ? TRUE : FALSE;
    options.hideNaked = dialog.m_bHideNaked ? TRUE : FALSE;
    for (unsigned address : dialog.m_devices)
        options.devices.push_back(static_cast<BYTE>(address));
    return SaveFilteredDataAs(dialog.GetPathName().c_str(), options);
}

BOOL CTransfersDoc::ExportText()
{
    const CString path = GetSaveFileName(CSaveRangeDlg::TextFile);
    return path.IsEmpty() ? FALSE : ExportTextTo(path);
}
