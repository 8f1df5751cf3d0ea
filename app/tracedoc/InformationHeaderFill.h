// Filling a trace's information header: which value of the program, the
// board and the last run goes into which field. The values are gathered
// into SHeaderFillSources first, so the filling itself runs on any values
// a caller (or a test) gives it.
#pragma once

#include "app/projects/RunSummary.h"
#include "platform/CString.h"
#include "platform/Types.h"

class CHdrHeaderFileInfo;
class ITraceDocumentHost;

struct SHeaderFillSources
{
    // The program's settings and state.
    int operatingMode = 0;  // 0 advanced, 1 easy, 2 custom
    int boardType = 0;      // 0 to 3
    int boardVariant = 0;   // 0 to 3
    CString versionText;
    BOOL projectDefault = FALSE;
    SRunSummary lastRun;

    // The hardware.
    BOOL simulation = TRUE;
    int interfaceKind = 0;  // 1 USB, 2 parallel port, 3 hardware access layer
    int lptNumber = 1;
    int moduleCount = -1;
    int moduleSizeMB = -1;
    int moduleTotalMB = -1;
    CString lastFpgaFile;

    // The document.
    CString documentPath;  // empty for a trace not saved yet
    BOOL oldFile = FALSE;  // the trace came from a file of an older revision
};

// The sources for a document with that path and old-file flag: the
// program's part from the document's host (ITraceDocumentHost::
// FillHeaderSources), the defaults above without one.
SHeaderFillSources CollectHeaderFillSources(ITraceDocumentHost* host, const CString& documentPath, BOOL oldFile);

// Sets the general, file, host-connection and hardware records and the
// project settings from the sources, and gathers the operating environment
// from the running system.
void FillInformationHeader(CHdrHeaderFileInfo& header, const SHeaderFillSources& sources);

// The bin-file revision text of a board ("QELT 20, Base 3 "); empty for a
// board type or variant outside 0 to 3.
CString BoardRevisionText(int boardType, int boardVariant);
