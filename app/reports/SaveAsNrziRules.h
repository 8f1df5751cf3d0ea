// What the Save As NRZI dialog enables and chooses, as plain rules that a
// test can reach without a display: the file type (text or binary), the NRZI
// box and the text format decide which text and radix controls are offered;
// the trace's cursors, item counts and selection decide the range choices.
#pragma once

#include "app/reports/NrziExportOptions.h"
#include "platform/CString.h"

#include <array>
#include <string>
#include <vector>

namespace nrzidialog {

// Filter indices of the chooser's file types.
constexpr int kTextType = 1;
constexpr int kBinaryType = 2;
constexpr const char* kFilter = "Text File (*.txt)|*.txt|Binary File (*.bin)|*.bin|";
constexpr const char* kTitle = "Save As NRZI";
constexpr const char* kFormatHint = "Please select save format (Binary/Text) from save as type combo box.";
constexpr const char* kExtraSamplesWarning =
    "Possibly some extra samples will be saved, \nfor accurate selection change layer to Transfer layer.";

// The enabled state of the format controls and the radix they leave chosen.
struct SFormatControls
{
    bool ignoreStuffing = true;
    bool textFormat = true; // the "Text Format" group and its three radios
    bool caption = true;
    bool radix = true;      // the "Radix" group
    bool binary = true;
    bool hex = true;
    int radixChoice = 0;    // 0 binary, 1 hexadecimal
};

// The rules for a file type (kTextType or kBinaryType) and the options'
// NRZI box, text format and radix.
SFormatControls FormatControls(int fileType, const CNrziExportOptions& options);

// An entry of a range list: its text and item data.
struct SListEntry
{
    std::string text;
    int data = 0;
};

// What the trace offers the range controls.
struct SRangeOffer
{
    std::array<int, 5> itemCounts{};
    bool triggerSet = false;
    bool xSet = false;
    bool ySet = false;
    unsigned levelMask = 15;
    bool hasSelection = false;
};

struct SRangeControls
{
    std::vector<SListEntry> cursors; // the cursors that are set: trigger, X, Y
    std::vector<SListEntry> levels;  // the levels that have items
    bool cursorRange = true;         // radio "From" of cursors and its lists
    bool numberRange = true;         // radio "From" of numbers, its lists and edits
    bool selected = false;           // "Selected Samples"
};
SRangeControls RangeControls(const SRangeOffer& offer);

// The options as the dialog opens with them: the range kind 3 without a
// selection falls back to all samples, a selection starts as kind 3, a
// kind whose controls are disabled falls back to all samples, and cursors
// and levels not offered become the first entry offered.
void PrepareOptions(CNrziExportOptions& options, const SRangeControls& controls);

// The files an export to the chosen path writes: the path itself, or for a
// binary file in NRZI mode its two line files, the path less its last four
// characters followed by "D+.bin" and "D-.bin".
std::vector<CString> FilesWritten(const CString& path, bool textFile, bool nrzi);
// The question asked before existing files are replaced, naming them
// without their folder: "NAME already exists.\nDo you want to replace it?"
// for one, "A and B already exist.\nDo you want to replace them?" for two.
// Empty when none is named.
CString ReplaceQuestion(const std::vector<CString>& existing);

// Whether choosing "Selected Samples" warns that more than the selection
// may be saved (the view does not show the transfer level).
inline bool WarnsOfExtraSamples(unsigned levelMask)
{
    return levelMask != 15;
}

} // namespace nrzidialog
