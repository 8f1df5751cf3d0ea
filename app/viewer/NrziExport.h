// The Save As NRZI export of a trace window: resolves the range the user
// chose (the whole trace, cursor to cursor, number to number or the
// selected rows, each widened to whole transfers), walks it page by page and
// hands its packets and bus events to the NRZI writer (app/reports).
//
// Every output goes through a replacement file: a failed or cancelled
// export leaves no partial file and an existing file as it was. The file
// names keep the case of the chosen path.
#pragma once

#include "app/model/TracePosition.h"
#include "app/reports/NrziExportOptions.h"
#include "app/reports/NrziWriter.h"
#include "platform/CString.h"

#include <any>
#include <ctime>
#include <functional>
#include <utility>
#include <vector>

class CTransfersDoc;
namespace platform {
class IProgress;
}

namespace viewer {

class CNrziTraceExport
{
public:
    // Texts.
    static constexpr const char* kCaptionError = "Error";
    static constexpr const char* kCaptionNotify = "Notify";
    static constexpr const char* kTextLongTime = "Saving data may takes long time";
    static constexpr const char* kTextProgressBinary = "Saving data as binary file";
    static constexpr const char* kTextProgressText = "Saving data as text file";
    static constexpr const char* kTextCancelled = "The export was cancelled; no file was written.";
    static constexpr const char* kTextSaved = "D+ Data saved in %s and D- Data saved in %s file.";

    explicit CNrziTraceExport(CTransfersDoc& doc) : m_doc(doc) {}

    // The rows selected in the window (page, row index at the shown level)
    // and the shown level mask, for "Selected Samples".
    void SetSelection(std::vector<std::pair<int, int>> rows, DWORD levelMask)
    {
        m_selection = std::move(rows);
        m_nSelectionMask = levelMask;
    }
    // The clock of the text header (tests set their own).
    void SetClock(std::function<std::time_t()> clock) { m_clock = std::move(clock); }

    // The export with the dialog's options (the dialog's view of them: word
    // 3 is "Ignore Idle Time"), to a text file (textFile) or a binary one
    // at path. True when the files were written; false, with a message, when
    // a file could not be written, the range names no item, or the user
    // cancelled.
    bool Run(const CNrziExportOptions& options, bool textFile, const CString& path);

    // The two files of a binary NRZI export: the path less its last four
    // characters, followed by "D+.bin" and "D-.bin".
    static std::pair<CString, CString> LineFileNames(const CString& path);
    // The writer's options from the dialog's.
    static CNrziWriter::SOptions WriterOptions(const CNrziExportOptions& options, bool textFile);

private:
    struct SSpan
    {
        CTracePosition from;
        CTracePosition to;
    };
    bool resolve(const CNrziExportOptions& options, std::vector<SSpan>& spans, bool& whole);
    // Walks one span (whole: the trace); false when cancelled.
    bool walk(CNrziWriter& writer, const SSpan* span, bool progressPerTransfer);

    CTransfersDoc& m_doc;
    std::vector<std::pair<int, int>> m_selection;
    DWORD m_nSelectionMask = 15;
    std::function<std::time_t()> m_clock;
    // The progress window of the walk running now (none: no steps).
    platform::IProgress* m_pProgress = nullptr;
    bool m_bCancelled = false;
};

// The exporter of a trace window: the Save As NRZI dialog with the
// window's options, then the export. True when the files were written.
struct SNrziExportRequest;
bool RunNrziExport(CTransfersDoc& doc, const SNrziExportRequest& request, std::any& options);

// Registers the NRZI exporter of the trace windows (the dialog and this
// export) with the trace exports, so that Save As NRZI is offered.
void RegisterNrziTraceExporter();

} // namespace viewer
