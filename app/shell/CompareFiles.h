// Comparing two files byte for byte, and the texts the Compare Files dialog
// shows while the user picks them. Plain logic: the dialog
// (CompareFilesDlg.h) only shows what these functions answer.
#pragma once

#include <string>

enum class ECompareResult
{
    Identical,
    Different,
    Failed,  // a file cannot be opened or read; see the error text
};

struct SCompareOutcome
{
    ECompareResult result = ECompareResult::Failed;
    std::string error;  // Failed: what went wrong, naming the file
};

// Reads both files in blocks of 2048 bytes and stops at the first differing
// byte, at reads of different lengths, or when both files end. Both files are
// opened even when the same path is given twice, so that a missing or
// unreadable file is reported, never called identical. The files are read
// without share locks: a trace open in the viewer compares too.
SCompareOutcome CompareFileContents(const std::string& firstPath, const std::string& secondPath);

namespace comparefiles {

// Status texts of the dialog.
inline constexpr const char* kStatusStart = "Status : Select The First File and Second File.";
inline constexpr const char* kStatusBoth = "Status : First File and second File Selected .";
inline constexpr const char* kStatusFirstOnly = "Status : First File Selected, Select The Second File.";
inline constexpr const char* kStatusSecondOnly = "Status : Second File Selected, Select The First File.";
inline constexpr const char* kStatusSelect = "Status : Select The Files.";
inline constexpr const char* kStatusComparing = "Status : Comparing, Wait ...";
inline constexpr const char* kStatusDone = "Status : Done.";
inline constexpr const char* kStatusFailed = "Status : Failed.";

// Messages of the Compare command.
inline constexpr const char* kIdentical = "Files are identical";
inline constexpr const char* kNotIdentical = "Files are not identical";

// The browse filters, first to last.
inline constexpr const char* kBrowseFilter =
    "Easy Data Capture File (*.ecp)|*.ecp|"
    "Advanced Data Capture File (*.acp)|*.acp|"
    "Performance Analyzer File (*.app)|*.app|"
    "Sample File (*.smp)|*.smp|"
    "Inrush Current File (*.irc)|*.irc|"
    "Data Blocks File (*.dat)|*.dat|"
    "Viewer Report Files (*.rpt)|*.rpt|"
    "All Supported Files|*.ecp; *.acp; *.app;*.smp;*.irc; *.dat; *.rpt|"
    "All Files (*.*)|*.*||";

// The status after a file was chosen for the first (or second) field.
const char* StatusAfterBrowse(bool firstField, bool otherFieldEmpty);
// The status after the user typed in either field.
const char* StatusAfterTyping(bool firstEmpty, bool secondEmpty);
// What Compare says when a path is missing; nullptr when both are given.
const char* MissingPathMessage(bool firstEmpty, bool secondEmpty);

} // namespace comparefiles
