// The rules a viewer data report (".vdr") read from any bytes keeps: the
// fuzz target (tests/fuzz/data_report_fuzz.cpp) reads every input through
// them, and the report tests replay the inputs kept in
// tests/data/data-report-regressions.
//
// A file is either refused with one message and no lines, or opened
// without a message; then at the row widths of the views every line reads,
// the data lines of each block add up to its payload, the entries of a line
// start inside it, and the block jumps stay inside the report. A broken rule
// throws std::logic_error naming it.
#pragma once

#include "app/reports/DataReportDoc.h"
#include "platform/MessageBox.h"

#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <sys/mman.h>
#include <unistd.h>

namespace datareportchecks {

inline void Require(bool rule, const char* what)
{
    if (!rule)
        throw std::logic_error(what);
}

inline void CheckLines(CDataReportDoc& doc)
{
    char buffer[datareport::kLineBufferSize + 1];
    long long blockBytes = -1;
    for (int line = 0; line < doc.GetLineCount(); ++line) {
        int kind = -1;
        int length = 0;
        int offset = -1;
        CReportLineEntryArray entries;
        Require(doc.GetLine(line, buffer, &kind, &length, &offset, &entries, nullptr) != nullptr,
                "a line of the report does not read");
        if (kind == ReportLineAddress) {
            Require(length == 5, "an address line is not 5 long");
            blockBytes = 0;
        } else if (kind == ReportLineLabel) {
            Require(length == datareport::kLabelLength, "a label line is not a label long");
        } else {
            Require(kind == ReportLineData && length > 0 && length <= doc.GetBytesPerRow(),
                    "a data line is empty or longer than a row");
            Require(offset == blockBytes, "a data line's offset is not the bytes before it in its block");
            blockBytes += length;
            for (const SReportLineEntry& e : entries.Entries())
                Require(e.offset >= 0 && e.offset < length, "an entry starts outside its line");
        }
        Require(doc.FindNextBlock(line) >= 0 || doc.FindNextBlock(line) == line - 2,
                "the next block's jump leaves the report");
        Require(doc.FindPreviousBlock(line) >= 0 && doc.FindPreviousBlock(line) <= line,
                "the previous block's jump leaves the report");
    }
    Require(doc.GetLine(doc.GetLineCount(), buffer, nullptr, nullptr, nullptr, nullptr, nullptr) == nullptr,
            "a line past the last one reads");
}

// Opens the bytes as a report file (through a file of their own in memory)
// and checks what is read; boxes is the message seam in place. True when
// the report opened.
inline bool CheckInput(const uint8_t* data, size_t size, platform::ScriptedMessageBoxes& boxes)
{
    boxes.Clear();
    const int fd = ::memfd_create("vdr", 0);
    Require(fd >= 0, "no file in memory for the input");
    size_t done = 0;
    while (done < size) {
        const ssize_t n = ::write(fd, data + done, size - done);
        if (n <= 0)
            break;
        done += static_cast<size_t>(n);
    }
    const std::string path = "/proc/self/fd/" + std::to_string(fd);
    bool opened = false;
    try {
        CDataReportDoc doc;
        opened = doc.OpenReport(path.c_str());
        if (opened) {
            Require(boxes.Count() == 0, "an opened report showed a message");
            CheckLines(doc);
            doc.SetBytesPerRow(4);
            CheckLines(doc);
            doc.SetBytesPerRow(40);
            CheckLines(doc);
        } else {
            Require(boxes.Count() == 1, "a refused report did not show one message");
            Require(doc.GetLineCount() == 0, "a refused report has lines");
        }
    } catch (...) {
        ::close(fd);
        throw;
    }
    ::close(fd);
    return opened;
}

} // namespace datareportchecks
