// A sample file of a scripted capture, saved as the program saves a capture:
// the board's pages of the script (cut after whole transfers) read into a
// trace document and written to a file.
#pragma once

#include "support/CaptureBuilder.h"

#include <filesystem>
#include <string>

class ITraceDocumentHost;

namespace capture_test {

// Writes the capture that the script records as a sample file at target,
// pages of about recordsPerPage records; the document has host as its
// application (nullptr: none) and note as its notes. Returns the document's
// description of its contents, empty when the file could not be written.
std::string WriteScriptedTrace(const std::filesystem::path& target, void (*script)(CCaptureBuilder&),
                               size_t recordsPerPage, ITraceDocumentHost* host, const char* note = "");

// A full-speed recording: 20 rounds of a SOF, an IN answered by NAK and an
// OUT of four bytes acknowledged (an exerciser program imports it as 60
// transfers).
void FullSpeedBulkRounds(CCaptureBuilder& b);
// That recording as a sample file, saved by a quiet host on a simulated
// board; false when it could not be written.
bool WriteFullSpeedBulkSample(const std::filesystem::path& target);

} // namespace capture_test
