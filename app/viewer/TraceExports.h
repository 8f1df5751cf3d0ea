// The exports of the trace window's File menu: the RAM image of a fresh
// capture (Save As RAM Format), the information header as text (File
// Information) and the NRZI bit streams (Save As NRZI).
//
// The writers belong to the trace store (the RAM image), to the
// information header (its text) and to the NRZI exporter; this class runs
// the prompts around them and makes sure no file the user did not name is
// touched:
// - the RAM image is written to a new file beside the chosen one and put in
//   its place only when it is complete: a failed or cancelled save tells
//   the user and leaves no partial file (and an existing file as it was);
// - the header text goes beside the sample file, named after it, unless a
//   file of that name is there already or the trace has no file yet: then
//   the user is asked where to write it.
#pragma once

#include "app/model/TracePosition.h"
#include "platform/CString.h"
#include "platform/Types.h"

#include <any>
#include <ctime>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

class CTransfersDoc;

namespace viewer {

// What a save prompt shows.
struct SSavePrompt
{
    CString title;
    CString filter;
    CString defaultExtension;
    CString initialName;
    CString initialFolder;
    DWORD flags = 0;
};

// Asks for the file to write; false when the user cancelled. The program's
// chooser shows the file dialog; tests install their own.
using SavePathChooser = std::function<bool(const SSavePrompt& prompt, CString& path)>;
// The chooser in use; installing one returns the one it replaces.
SavePathChooser SetSavePathChooser(SavePathChooser chooser);
bool ChooseSavePath(const SSavePrompt& prompt, CString& path);

// What the NRZI export dialog is given (item counts of levels 0 to 4, the
// cursors that are set, the trace's visible-level mask and whether rows are
// selected).
struct SNrziExportRequest
{
    int itemCounts[5] = {};
    BOOL xCursorSet = FALSE;
    BOOL yCursorSet = FALSE;
    BOOL triggerCursorSet = FALSE;
    BYTE levelMask = 15;
    BOOL hasSelection = FALSE;
    // The selected rows (page, row index at the shown level).
    std::vector<std::pair<int, int>> selectedRows;
};

// The NRZI exporter: runs its dialog with the request and the options kept
// from the last export of the window (empty the first time; the exporter
// keeps what it likes in them, and writes the dialog's choices back after
// every OK, whether the export then finished or not), writes the files and
// returns true when it exported. Registered by the exporter; none is registered while the
// program has no NRZI exporter, and the command is then not offered.
using NrziExporter = std::function<bool(CTransfersDoc& doc, const SNrziExportRequest& request, std::any& options)>;
NrziExporter RegisterNrziExporter(NrziExporter exporter);
bool HasNrziExporter();

// The steps of the RAM-format save that reach the board.
struct SRamSaveSteps
{
    // Whether the board still answers (and so still holds the capture).
    std::function<BOOL()> testBoardAccess;
    // Writes the RAM image to a path (the trace engine's RAM-format save);
    // FALSE when it failed or the user cancelled it.
    std::function<BOOL(const char* path)> save;
};

class CTraceExports
{
public:
    // Texts of the commands.
    static constexpr const char* kRamFilter = "RAM Files (*.ram)|*.ram|";
    static constexpr const char* kRamInitialName = "New.ram";
    static constexpr const char* kRamTitle = "Save As Ram Format";
    static constexpr const char* kTextInvalidData = "Invalid Data To Save";
    static constexpr const char* kCaptionWarning = "Warning";
    static constexpr const char* kTextCannotCreate = "Failed to create output file";
    static constexpr const char* kTextRamNotSaved =
        "The RAM image was not saved: the save was cancelled or the board could not be read.\r\n%s was not written.";
    static constexpr const char* kHeaderSuffix = "HeaderInfo.txt";
    static constexpr const char* kHeaderFilter = "Text Files (*.txt)|*.txt|All Files (*.*)|*.*||";
    static constexpr const char* kHeaderTitle = "File Information";
    static constexpr const char* kStampFormat = "%A, %B %d, %Y , %I:%M%p";
    static constexpr const char* kTextFilter = "Text Files (*.txt)|*.txt|All Files (*.*)|*.*||";
    static constexpr const char* kTextTitle = "Export To Text";
    static constexpr const char* kNrziFilter = "Text File (*.txt)|*.txt|Binary File (*.bin)|*.bin|";

    explicit CTraceExports(CTransfersDoc* doc) : m_pDoc(doc) {}

    // Save As RAM Format is offered for a capture still held in the board's
    // memory, until a board test finds the board gone.
    bool CanSaveRamFormat() const;
    // Save As RAM Format through the application's board and the document's
    // trace engine.
    void SaveAsRamFormat();
    void SaveAsRamFormat(const SRamSaveSteps& steps);

    // File Information: fills the document's information header when it has
    // none, stamps it with the sample file's name and creation time, writes
    // it as text and opens the text. Returns the file written; empty when
    // nothing was written.
    CString ShowFileInformation();

    // Export To Text: the trace's save-as dialog in text mode (the whole
    // trace, a range or the selected rows), then the text written; false
    // when cancelled or nothing was written.
    bool ExportToText();

    // Save As NRZI through the registered exporter; nothing without one.
    // selectionCount: the row window's number of selected rows.
    void SaveAsNrzi(int selectionCount);
    // The same with the rows selected (page, row index at the shown level).
    void SaveAsNrzi(const std::vector<std::pair<int, int>>& selectedRows);
    // What the NRZI dialog is given for this trace; selectionCount is the
    // row window's number of selected rows.
    SNrziExportRequest MakeNrziRequest(int selectionCount) const;

    // The name of the header text beside a sample file: the sample file's
    // name without its ".smp" ending, followed by "HeaderInfo.txt"; empty
    // for an empty path.
    static CString HeaderTextName(const CString& samplePath);
    // The creation time of a file (its modification time where the file
    // system keeps no creation time); empty when the file cannot be read.
    static std::optional<std::time_t> FileCreationTime(const CString& path);

private:
    CTransfersDoc* m_pDoc;
    // Set when a board test found the capture gone.
    bool m_bRamImageLost = false;
    // The NRZI exporter's options of the last export.
    std::any m_nrziOptions;
};

} // namespace viewer
