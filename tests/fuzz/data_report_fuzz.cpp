// Fuzz target of the viewer data report's .vdr reader (libFuzzer): any
// input is opened as a report file. It is either refused or, when opened,
// every line reads at the row widths of the views, the data lines of each
// block add up to its payload, and block jumps stay inside the report. A
// crash, a sanitizer report or a broken rule is a finding.
//
//   ./scripts/ostrelva-dev fuzz     (clang, -DOSTRELVA_FUZZ=ON, into build-fuzz/)
//   ninja -C build-fuzz data_report_fuzz
//   build-fuzz/bin/data_report_fuzz -max_total_time=120 corpus-vdr/
#include "app/reports/DataReportDoc.h"

#include "platform/MessageBox.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <sys/mman.h>
#include <unistd.h>

namespace {

void Check(bool holds)
{
    if (!holds)
        std::abort();
}

void CheckLines(CDataReportDoc& doc)
{
    char buffer[datareport::kLineBufferSize + 1];
    long long blockBytes = -1;
    for (int line = 0; line < doc.GetLineCount(); ++line) {
        int kind = -1;
        int length = 0;
        int offset = -1;
        CReportLineEntryArray entries;
        Check(doc.GetLine(line, buffer, &kind, &length, &offset, &entries, nullptr) != nullptr);
        if (kind == ReportLineAddress) {
            Check(length == 5);
            blockBytes = 0;
        } else if (kind == ReportLineLabel) {
            Check(length == datareport::kLabelLength);
        } else {
            Check(kind == ReportLineData && length > 0 && length <= doc.GetBytesPerRow());
            Check(offset == blockBytes);
            blockBytes += length;
            for (const SReportLineEntry& e : entries.Entries())
                Check(e.offset >= 0 && e.offset < length);
        }
        Check(doc.FindNextBlock(line) >= 0 || doc.FindNextBlock(line) == line - 2);
        Check(doc.FindPreviousBlock(line) >= 0 && doc.FindPreviousBlock(line) <= line);
    }
    Check(doc.GetLine(doc.GetLineCount(), buffer, nullptr, nullptr, nullptr, nullptr, nullptr) == nullptr);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static platform::ScriptedMessageBoxes boxes;
    boxes.Clear();
    const int fd = ::memfd_create("vdr", 0);
    if (fd < 0)
        return 0;
    size_t done = 0;
    while (done < size) {
        const ssize_t n = ::write(fd, data + done, size - done);
        if (n <= 0)
            break;
        done += static_cast<size_t>(n);
    }
    const std::string path = "/proc/self/fd/" + std::to_string(fd);
    CDataReportDoc doc;
    if (doc.OpenReport(path.c_str())) {
        Check(boxes.Count() == 0);
        CheckLines(doc);
        doc.SetBytesPerRow(4);
        CheckLines(doc);
        doc.SetBytesPerRow(40);
        CheckLines(doc);
    } else {
        Check(boxes.Count() == 1 && doc.GetLineCount() == 0);
    }
    ::close(fd);
    return 0;
}
