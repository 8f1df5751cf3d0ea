// Why a file was not opened, told the same way for every document kind.
//
// Before a file is read it must be readable at all (CheckReadable: the
// system's reason otherwise). When a kind's reader then refuses it,
// Diagnose looks at the file itself to tell the user what it is: another
// kind's file (the suite's signature header names another kind, or the
// kind's own header is missing), a file of the kind made by a newer
// version, or a damaged one, with the place where the reader broke off when
// the archive noted it. RefusalText is the one message: "Failed to open
// document.", the file, the reason.
//
// Saving has its counterpart: SaveRefusalText names the path the user
// chose and why it could not be written.
#pragma once

#include "platform/ReadFailure.h"

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

namespace docrefusal {

enum class EReason
{
    NotOfKind,   // another kind's file, or no file of the suite at all
    Newer,       // the kind's file, of a newer version than the program reads
    Damaged,     // the kind's file, cut short or broken
    Unreadable,  // the system refused to read it
};

struct SRefusal
{
    EReason reason = EReason::Damaged;
    // NotOfKind: the kind the file is of instead, when the program knows it.
    std::string otherKind;
    // Damaged: the byte where the reader broke off, when known; whether the
    // file ends before what it announces; the file's size.
    std::optional<unsigned long long> where;
    bool endsEarly = false;
    unsigned long long size = 0;
    // Unreadable: the system's reason ("Permission denied").
    std::string system;
};

constexpr const char* kOpenFailed = "Failed to open document.";
// The signature header's own message for a file of a newer version.
constexpr const char* kInvalidVersion = "Invalid file version.";

// Nothing when the path names a plain file the program may read; else the
// refusal, with the system's reason.
std::optional<SRefusal> CheckReadable(const std::string& path);

// Before the reader runs: a refusal when a glance at the file shows it is
// not of the row's kind at all (a script holding bytes no text holds).
std::optional<SRefusal> CheckContent(size_t typeIndex, const std::string& path);

// What a file is that the reader of the document type (a row of
// ostrelva::DocumentTypes()) refused. failure is the archive's note of
// where the read broke off (used when it names this path); notices are the
// texts the reader would have shown.
SRefusal Diagnose(size_t typeIndex, const std::string& path, const std::optional<platform::SReadFailure>& failure,
                  const std::vector<std::string>& notices = {});

// The reason as one sentence ("It is not a timing analyzer file.").
std::string ReasonText(size_t typeIndex, const SRefusal& refusal);
// The whole message: "Failed to open document.", the path, the reason.
std::string RefusalText(size_t typeIndex, const std::string& path, const SRefusal& refusal);

// A save that could not write the chosen path: the path and the reason
// (the system's words when the path takes no file, else what the document
// said); with changes, that they are kept in the window.
std::string SaveRefusalText(const std::string& path, const std::string& system, const std::string& said,
                            bool changesKept);

} // namespace docrefusal
