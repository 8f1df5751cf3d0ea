// Sample files of long traces as the program writes and keeps them, for the
// benchmarks that open a trace through the document as the program does.
//
// A trace of realistic mixed traffic (a high-speed bus with a hub: split
// transactions to full-speed devices, a high-speed disk, control reads;
// capture_test::ScriptHubTraffic) is made from a few distinct pages of the
// test capture builder laid out one after another in a board memory (a run
// engine that serves the board's reads from them), taken by the trace
// document as a fresh capture (every page still on the board) and saved
// through the document, as a capture is saved. One page near the end holds
// the only STALL of the trace and the only OUT payload 5E A7 C4 11.
//
// Two files of each size are kept between runs (they take minutes to
// write): the capture as saved ("capture": its pages' summaries name no
// device, so an open must build every page for the trace's inventory), and
// that file opened and saved again through the document ("saved": the
// inventory and summaries the open built are in it, so the next open has
// nothing to build). They live in the benchmark data folder
// (OSTRELVA_BENCH_DATA, else the build folder's bench-data), never in the
// repository; a file that is missing is written, by a child process.
#pragma once

#include <string>

class ITraceDocumentHost;

namespace bench_support {

enum class TraceKind
{
    Capture,  // the fresh capture as saved
    Saved     // opened (every page built for the inventory) and saved again
};

struct STraceFacts
{
    std::string path;
    double packets = 0;
    int pages = 0;
    double recordsPerPacket = 0;
};

// The sample file of at least millionPackets million packets of the kind,
// written first when it is missing.
STraceFacts BenchTrace(int millionPackets, TraceKind kind);

// The benchmark data folder (made when missing).
std::string BenchDataFolder();

// The program around the documents of this process, as the program hands it
// to a document it opens: its application object (no board, in
// simulation).
ITraceDocumentHost& ProgramHost();

} // namespace bench_support
