/*
 * Writes the bus records of a trace, or of a chosen part of it, to one file or to a D+ and D-
 * pair. RunNrziExport shows the dialog and hands its options to CNrziTraceExport::Run, which opens
 * the outputs, has resolve turn the range into transfer spans, and has walk feed the records of
 * those spans to one CNrziWriter. The writer's output collects in buffered sinks over replacement
 * files. Nothing is committed until the whole walk has ended without cancel or exception; the
 * other ways out after opening discard the outputs.
 */
#include "app/viewer/NrziExport.h"

#include "app/capture/TraceStore.h"
#include "app/capture/TransferList.h"
#include "app/model/USBPacket.h"
#include "app/model/USBSplit.h"
#include "app/model/USBTransaction.h"
#include "app/model/USBTransfer.h"
#include "app/reports/SaveAsNrziDlg.h"
#include "app/reports/SaveAsNrziRules.h"
#include "app/reports/SaveRangeChoice.h"
#include "app/viewer/TraceExports.h"
#include "app/tracedoc/TransfersDoc.h"
#include "platform/MessageBox.h"
#include "platform/Progress.h"
#include "platform/ReplaceFile.h"

#include <algorithm>
#include <array>
#include <climits>
#include <memory>
#include <optional>

namespace viewer {

namespace {

// walk and the counting loop in Run load and release pages under this same hold, so each load must
// be paired with a release that names it.
constexpr WORD kNrziHold = CTraceEngine::HoldSave;
// Output is handed to the file in blocks of this size.
constexpr size_t kNrziFileBlock = 1 << 16;

// A file of the export, written through a buffer into its replacement.
class CNrziFileSink : public INrziSink
{
public:
    explicit CNrziFileSink(const CString& path) : m_file(path.c_str()) {}
    void Write(const char* data, size_t size) override
    {
        // The buffer is flushed whole once it reaches the limit, so a block can be larger than
        // 65536 bytes: 65000 waiting plus 1000 new ones go out as one write of 66000.
        m_buffer.append(data, size);
        if (m_buffer.size() >= kNrziFileBlock)
            flush();
    }
    void Commit()
    {
        // The tail that never reached the limit is still in memory here and would be missing from
        // the file without this flush.
        flush();
        m_file.Commit();
    }
    // Bytes still in the buffer are not written first; they go away with the sink.
    void Discard() { m_file.Discard(); }

private:
    void flush()
    {
        if (!m_buffer.empty())
            m_file.File().Write(m_buffer.data(), static_cast<UINT>(m_buffer.size()));
        m_buffer.clear();
    }
    platform::CReplacementFile m_file;
    std::string m_buffer;
};

// A position as the five numbers walks compare: page, transfer, split,
// transaction, record.
using NrziPath = std::array<int, 5>;

// Starts at the first record of the position's transfer, whatever finer level the position names.
// A negative transfer index means the page's beginning: page 2 with index -1 gives {2, 0, 0, 0,
// 0}. The page is not clamped here; walk does that.
NrziPath nrziStart(const CTracePosition& pos)
{
    auto at = [](int i) { return std::max(0, i); };
    return {pos.GetPage(), at(pos.GetTransferIndex()), 0, 0, 0};
}

NrziPath nrziEnd(const CTracePosition& pos)
{
    // The end covers the rest of its transfer.
    return {pos.GetPage(), pos.GetTransferIndex() < 0 ? INT_MAX : pos.GetTransferIndex(), INT_MAX, INT_MAX, INT_MAX};
}

CString nameOnly(const CString& path)
{
    // ReverseFind gives -1 when there is no slash, and the path is then already a bare name.
    const int slash = path.ReverseFind('/');
    return slash < 0 ? path : path.Mid(slash + 1);
}

} // namespace

std::pair<CString, CString> CNrziTraceExport::LineFileNames(const CString& path)
{
    // The order matters: Run takes the first name for D+ and the second for D-. FilesWritten must
    // return at least two names for these arguments.
    const std::vector<CString> files = nrzidialog::FilesWritten(path, false, true);
    return {files[0], files[1]};
}

// Two options are stored in the negative sense: bit stuffing and idle are on when their words are
// 0. A text base other than 0 or 1 becomes NoBase.
CNrziWriter::SOptions CNrziTraceExport::WriterOptions(const CNrziExportOptions& options, bool textFile)
{
    CNrziWriter::SOptions o;
    o.encoding.text = textFile;
    o.encoding.nrzi = options.m_nNrzi != 0;
    o.encoding.bitStuffing = options.m_nIgnoreBitStuffing == 0;
    o.encoding.hex = options.m_nRadix == 1;
    o.textBase = options.m_nTextBase == 0 || options.m_nTextBase == 1 ? options.m_nTextBase : CNrziWriter::NoBase;
    o.caption = options.m_nCaption != 0;
    o.idle = options.m_nIdleTime == 0;
    return o;
}

// Returns false only after telling the user why. Cursor and number ranges leave exactly one span,
// which Run relies on when it reads spans[0]; a selection leaves one span per distinct transfer,
// possibly none; any other range sets whole and leaves spans empty.
bool CNrziTraceExport::resolve(const CNrziExportOptions& options, std::vector<SSpan>& spans, bool& whole)
{
    CTraceEngine& engine = m_doc.GetEngine();
    CTraceNavigator& navigator = m_doc.GetNavigator();
    whole = false;
    spans.clear();
    // Either end may be given first. A start at page 3, transfer 2 and an end at page 1, transfer
    // 7 are swapped, since walk would otherwise find its end before its start.
    auto ordered = [&](CTracePosition start, CTracePosition end) {
        if (nrziStart(end) < nrziStart(start))
            std::swap(start, end);
        spans.push_back({start, end});
    };
    switch (options.m_nRange) {
    case 1: {
        // Only the low byte holds the choice: 0x0102 selects 2, the Y cursor.
        const int fromChoice = options.m_nFirstStartCursor & 0xFF;
        const int toChoice = options.m_nFirstEndCursor & 0xFF;
        // An unknown choice yields nullptr, which is reported below like a hidden cursor.
        auto cursor = [&](int choice) -> CTracePosition* {
            switch (choice) {
            case 0:
                return navigator.GetTriggerCursor();
            case 1:
                return navigator.GetXCursor();
            case 2:
                return navigator.GetYCursor();
            default:
                return nullptr;
            }
        };
        // The check keeps an unknown choice from indexing past the three names; it is shown as
        // "Cursor".
        auto nameOf = [](int choice) {
            return choice >= 0 && choice < 3 ? SSaveRangeChoice::kCursorNames[choice] : "Cursor";
        };
        const CTracePosition* from = cursor(fromChoice);
        const CTracePosition* to = cursor(toChoice);
        const bool fromHidden = !from || from->IsNull();
        const bool toHidden = !to || to->IsNull();
        if (fromHidden || toHidden) {
            CString text;
            if (fromHidden && toHidden)
                text.Format("%s and %s are hidden", nameOf(fromChoice), nameOf(toChoice));
            else
                text.Format("%s is hidden", nameOf(fromHidden ? fromChoice : toChoice));
            platform::ShowMessageBox(text);
            return false;
        }
        const bool zuv = engine.IsZuvViewActive() != FALSE;
        // pos is a copy, so relabelling its mask leaves the navigator's cursor alone. While the
        // ZUV view is active, a position not already at transfer level is marked as one of that
        // view before conversion, because walk looks spans up in the store's own pages.
        auto toTransfers = [&](CTracePosition pos) {
            if (zuv && pos.GetLevelMask() != CTraceEngine::kMaskTransfer)
                pos.SetLevelMask(CTraceEngine::kMaskZuv);
            CTracePosition out;
            engine.ConvertPosition(out, pos, CTraceEngine::kMaskTransfer);
            return out;
        };
        ordered(toTransfers(*from), toTransfers(*to));
        return true;
    }
    case 2: {
        // Clamped because the level also indexes kLevelNames in the messages.
        const int fromLevel = std::clamp(options.m_nSecondStartKind, 0, 4);
        const int toLevel = std::clamp(options.m_nSecondEndKind, 0, 4);
        CTracePosition start;
        CTracePosition end;
        engine.PositionFromNumber(start, fromLevel, options.m_nStartNumber, CTraceEngine::kMaskTransfer);
        engine.PositionFromNumber(end, toLevel, options.m_nEndNumber, CTraceEngine::kMaskTransfer);
        CString startText;
        CString endText;
        // Both ends are looked up before anything is reported, so two bad numbers appear in one
        // message.
        if (start.IsNull())
            startText.Format("Invalid start %s number %d", SSaveRangeChoice::kLevelNames[fromLevel],
                             options.m_nStartNumber);
        if (end.IsNull())
            endText.Format("Invalid end %s number %d", SSaveRangeChoice::kLevelNames[toLevel], options.m_nEndNumber);
        if (!startText.IsEmpty() || !endText.IsEmpty()) {
            // With only one bad end the other text is empty, so plain joining shows just the one
            // that applies.
            platform::ShowMessageBox(!startText.IsEmpty() && !endText.IsEmpty() ? startText + " and \t\n" + endText
                                                                                 : startText + endText);
            return false;
        }
        ordered(start, end);
        return true;
    }
    case 3:
        // Each selected row exports the whole transfer that holds it, once.
        for (const auto& [page, index] : m_selection) {
            CTracePosition row;
            row.Set(page, index, m_nSelectionMask);
            CTracePosition pos;
            navigator.ConvertLevel(pos, row, CTraceEngine::kMaskTransfer);
            // Rows that belong to no transfer are skipped without a message.
            if (pos.IsNull() || pos.GetTransferIndex() < 0)
                continue;
            // Three selected packets of page 4, transfer 1 give a single span. Spans keep the
            // order in which the selection lists its rows.
            const bool seen = std::any_of(spans.begin(), spans.end(), [&](const SSpan& s) {
                return s.from.GetPage() == pos.GetPage() && s.from.GetTransferIndex() == pos.GetTransferIndex();
            });
            if (!seen)
                spans.push_back({pos, pos});
        }
        return true;
    default:
        whole = true;
        return true;
    }
}

// Visits records in path order, comparing paths number by number from the page down. A null span
// means everything. Cancelling sets m_bCancelled, which is what Run checks afterwards.
bool CNrziTraceExport::walk(CNrziWriter& writer, const SSpan* span, bool progressPerTransfer)
{
    CTraceEngine& engine = m_doc.GetEngine();
    // Only a whole export follows the ZUV view. Span positions index the store's pages, so a span
    // must be walked there even while that view is active.
    const bool zuv = !span && engine.IsZuvViewActive();
    const int pages = zuv ? engine.GetZuvPageCount() : m_doc.GetStore().GetPageCount();
    const NrziPath start = span ? nrziStart(span->from) : NrziPath{0, 0, 0, 0, 0};
    const NrziPath end = span ? nrziEnd(span->to) : NrziPath{INT_MAX, INT_MAX, INT_MAX, INT_MAX, INT_MAX};
    bool done = false;
    for (int p = std::max(0, start[0]); p < pages && !done; ++p) {
        // A page that gives no list counts as empty. The loops below end by flag or break rather
        // than by return, so the release at the bottom also runs when the walk stops early.
        CTransferList* list = zuv ? engine.LoadZuvPage(p, kNrziHold) : engine.GetPageTransfers(p, kNrziHold, FALSE);
        const int transfers = list ? list->GetCount() : 0;
        for (int t = 0; t < transfers && !done; ++t) {
            if (progressPerTransfer && m_pProgress) {
                // Steps come before the start test, so transfers ahead of the span count too,
                // matching Run's total over whole pages.
                m_pProgress->StepIt();
                platform::PumpBusy();
                if (m_pProgress->IsCancelled()) {
                    m_bCancelled = true;
                    done = true;
                    break;
                }
            }
            // Skips transfers that end before the start. With a start of {2, 5, 0, 0, 0}, the path
            // {2, 4, max, max, max} is smaller and skipped, while {2, 5, max, max, max} is not.
            if (NrziPath{p, t, INT_MAX, INT_MAX, INT_MAX} < start)
                continue;
            CUSBTransfer* transfer = list->GetAt(t);
            for (int s = 0; transfer && s < transfer->GetSplitCount() && !done; ++s) {
                CUSBSplit* split = transfer->GetSplitAt(s);
                for (int x = 0; split && x < split->GetTransactionCount() && !done; ++x) {
                    CUSBTransaction* transaction = split->GetTransactionAt(x);
                    bool wrote = false;
                    for (int k = 0; transaction && k < transaction->GetPacketCount(); ++k) {
                        const NrziPath at{p, t, s, x, k};
                        if (at < start)
                            continue;
                        const CUSBPacket* record = transaction->GetPacketAt(k);
                        if (!record)
                            continue;
                        // The first record past the end is not exported, only shown to the writer
                        // as what follows. The search for it can run on into later transfers and
                        // pages; at the end of the trace there is none.
                        if (end < at) {
                            writer.SetFollowing(*record);
                            done = true;
                            break;
                        }
                        writer.Record(*record, k == 0);
                        wrote = true;
                    }
                    // A transaction that only supplied the following record, or had none, must not
                    // be closed in the writer.
                    if (wrote)
                        writer.EndTransaction();
                }
            }
        }
        // The release must take the same route as the load above.
        if (zuv)
            engine.UnloadZuvPage(p, kNrziHold);
        else
            engine.ReleasePage(p, kNrziHold);
    }
    return !m_bCancelled;
}

// Returns true only once every output is committed. The files are opened before any question or
// range check, so a path that cannot be written is reported first, and each later failure has to
// discard them.
bool CNrziTraceExport::Run(const CNrziExportOptions& options, bool textFile, const CString& path)
{
    const CNrziWriter::SOptions writerOptions = WriterOptions(options, textFile);
    // Only binary NRZI output is split in two; the chosen path then serves just to derive the two
    // names.
    const bool twoFiles = !textFile && writerOptions.encoding.nrzi;
    const auto [dPlusPath, dMinusPath] = LineFileNames(path);

    std::unique_ptr<CNrziFileSink> main;
    std::unique_ptr<CNrziFileSink> dMinus;
    try {
        main = std::make_unique<CNrziFileSink>(twoFiles ? dPlusPath : path);
        if (twoFiles)
            dMinus = std::make_unique<CNrziFileSink>(dMinusPath);
    } catch (const CFileException& e) {
        platform::ShowMessageBox(e.GetErrorMessage(), kCaptionError, MB_OK | MB_ICONSTOP);
        return false;
    }
    auto discard = [&] {
        main->Discard();
        if (dMinus)
            dMinus->Discard();
    };
    if (!textFile &&
        platform::ShowMessageBox(kTextLongTime, kCaptionNotify, MB_OKCANCEL | MB_ICONEXCLAMATION) == IDCANCEL) {
        discard();
        return false;
    }

    std::vector<SSpan> spans;
    bool whole = false;
    if (!resolve(options, spans, whole)) {
        discard();
        return false;
    }

    // A null third argument means a single output.
    CNrziWriter writer(writerOptions, *main, dMinus.get());
    if (textFile) {
        // A set m_clock replaces the system time, which makes the header's date and time
        // controllable.
        const std::time_t now = m_clock ? m_clock() : std::time(nullptr);
        std::tm local = {};
        localtime_r(&now, &local);
        const std::string head = CNrziWriter::Header(writerOptions, m_doc.GetPathName().str(), local);
        // The header goes straight to the sink, so it must be written before the writer gets its
        // first record.
        main->Write(head.data(), head.size());
    }

    // Clears a cancel left from an earlier Run on the same object.
    m_bCancelled = false;
    const char* progressText = textFile ? kTextProgressText : kTextProgressBinary;
    try {
        if (whole || options.m_nRange != 3) {
            // One span: the progress counts the transfers of its pages.
            CTraceEngine& engine = m_doc.GetEngine();
            // Must follow the same rule as walk, or the total would count other lists than the
            // ones walked.
            const bool zuv = whole && engine.IsZuvViewActive();
            const int pages = zuv ? engine.GetZuvPageCount() : m_doc.GetStore().GetPageCount();
            const int first = whole ? 0 : std::max(0, spans[0].from.GetPage());
            // Pages beyond the store are cut off: a span over pages 2 to 9 in a store of 6 pages
            // is counted from 2 to 5.
            const int last = whole ? pages - 1 : std::min(pages - 1, spans[0].to.GetPage());
            UINT count = 0;
            for (int p = first; p <= last; ++p) {
                if (zuv) {
                    const CTransferList* list = engine.LoadZuvPage(p, kNrziHold);
                    count += list ? static_cast<UINT>(list->GetCount()) : 0;
                    engine.UnloadZuvPage(p, kNrziHold);
                } else {
                    count += static_cast<UINT>(engine.GetPageTransferCount(p));
                }
            }
            // The extra step leaves room for the transfer after the span, which walk may visit to
            // find the following record.
            auto progress = platform::OpenProgress({progressText, count + 1, true});
            // walk borrows the raw pointer while progress owns the object, so it is cleared before
            // progress goes out of scope.
            m_pProgress = progress.get();
            walk(writer, whole ? nullptr : &spans[0], true);
            m_pProgress = nullptr;
        } else {
            // Here one step is one span. m_pProgress stays null and walk is told not to step, so
            // cancelling takes effect between transfers.
            auto progress = platform::OpenProgress({progressText, static_cast<UINT>(spans.size()), true});
            for (size_t i = 0; i < spans.size() && !m_bCancelled; ++i) {
                progress->SetPos(static_cast<UINT>(i));
                platform::PumpBusy();
                if (progress->IsCancelled()) {
                    m_bCancelled = true;
                    break;
                }
                // All spans go through the same writer, so they follow one another in the same
                // output.
                walk(writer, &spans[i], false);
            }
        }
        if (m_bCancelled) {
            discard();
            platform::ShowMessageBox(kTextCancelled, kCaptionNotify, MB_OK | MB_ICONINFORMATION);
            return false;
        }
        // Whatever Finish still writes lands in the sinks, so it must run before Commit flushes
        // them.
        writer.Finish();
        main->Commit();
        if (dMinus)
            dMinus->Commit();
    } catch (const CFileException& e) {
        // Unwinding has already destroyed the progress object, so the borrowed pointer must not
        // survive.
        m_pProgress = nullptr;
        discard();
        platform::ShowMessageBox(e.GetErrorMessage(), kCaptionError, MB_OK | MB_ICONSTOP);
        return false;
    } catch (const CArchiveException& e) {
        // The trace's own file could not be read.
        m_pProgress = nullptr;
        discard();
        platform::ShowMessageBox(e.GetErrorMessage(), kCaptionError, MB_OK | MB_ICONSTOP);
        return false;
    }
    if (twoFiles) {
        CString text;
        text.Format(kTextSaved, nameOnly(dPlusPath).c_str(), nameOnly(dMinusPath).c_str());
        platform::ShowMessageBox(text, kCaptionNotify, MB_OK | MB_ICONINFORMATION);
    }
    return true;
}

} // namespace viewer

namespace viewer {

// Returns false when the dialog is cancelled, leaving options untouched, or when the export does
// not complete.
bool RunNrziExport(CTransfersDoc& doc, const SNrziExportRequest& request, std::any& options)
{
    // The window keeps its record with the idle-time word inverted: the
    // dialog works on the copy made by Assign, and the copy back restores it.
    // The window's record, kept from the last export (defaults at first).
    std::shared_ptr<CNrziExportOptions> pane;
    // The pointer form of any_cast gives nullptr for an empty or differently typed value instead
    // of throwing, so the first export falls through to defaults.
    if (const auto* previous = std::any_cast<std::shared_ptr<CNrziExportOptions>>(&options))
        pane = *previous;
    if (!pane)
        pane = std::make_shared<CNrziExportOptions>();

    CSaveAsNrziDialog dialog;
    for (int level = 0; level < 5; ++level)
        dialog.m_offer.itemCounts[static_cast<size_t>(level)] = request.itemCounts[level];
    dialog.m_offer.triggerSet = request.triggerCursorSet != FALSE;
    dialog.m_offer.xSet = request.xCursorSet != FALSE;
    dialog.m_offer.ySet = request.yCursorSet != FALSE;
    dialog.m_offer.levelMask = request.levelMask;
    dialog.m_offer.hasSelection = request.hasSelection != FALSE;
    dialog.m_options.Assign(*pane);
    if (dialog.DoModal() != IDOK)
        return false;
    CNrziTraceExport exporter(doc);
    // The rows mean nothing without the level mask they were selected under; resolve needs both to
    // find their transfers.
    exporter.SetSelection(request.selectedRows, request.levelMask);
    const bool done = exporter.Run(dialog.m_options, dialog.IsTextFile(), dialog.GetChosenPath());
    auto back = std::make_shared<CNrziExportOptions>();
    back->Assign(dialog.m_options);
    // The choices are kept even if the export failed or was cancelled, so the next dialog opens
    // with them. A new record is stored, leaving the previous one unchanged for other holders of
    // its pointer.
    options = back;
    return done;
}

void RegisterNrziTraceExporter()
{
    // Only registers the function; the export runs when it is later called through that
    // registration.
    RegisterNrziExporter(&RunNrziExport);
}

} // namespace viewer
