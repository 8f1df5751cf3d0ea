// ISampleDocument: the temporary trace document a finished capture's
// extraction fills and writes as a sample file (CRunEngine::ExtractSample).
// The trace document lives above the run engine, so the engine reaches it
// through this interface; the trace document layer implements it
// (app/tracedoc/ExtractionDocument.h) and the program hands the engine a
// maker of it.
#pragma once

#include "platform/CString.h"
#include "platform/Types.h"

class CArchive;
class CCapturePatternSettings;
class CTraceInventory;
class CTraceStore;
class ICaptureMemory;
struct SCaptureParameters;

class ISampleDocument
{
public:
    virtual ~ISampleDocument() = default;

    virtual CTraceStore& GetStore() = 0;
    virtual CTraceInventory& GetInventory() = 0;
    // The information record the sample file keeps with the trace.
    virtual SCaptureParameters& GetInformation() = 0;
    virtual CCapturePatternSettings& GetCapturePatterns() = 0;
    // The fresh pages are read through the engine.
    virtual void SetStoreOption(ICaptureMemory* engine) = 0;
    // Decodes page p as the viewer would (its items built); FALSE when the
    // page cannot be read.
    virtual BOOL DecodePage(int page) = 0;
    // Lets the decoded pages go again: they are read from the board when
    // the trace is opened.
    virtual void ReleaseDecodedPages() = 0;
    // Sizes the statistics to the page count.
    virtual void ResetStatistics(int pages) = 0;
    // The navigator's item total and its three further totals; the cursors
    // go to the trace's start.
    virtual void SetNavigatorTotals(DWORD items, DWORD second, DWORD third, DWORD fourth) = 0;
    // The run's identifier, written with the trace.
    virtual void SetLink(const BYTE id[16]) = 0;
    // The RAM-format file of the capture's memory.
    virtual BOOL DumpRawMemory(const char* path) = 0;
    // Writes the sample file's parts in their order into the archive
    // (storing, over a file at position 0). Raises the file layer's
    // exceptions. FALSE when it was not written whole (the user cancelled).
    virtual BOOL WriteSampleFile(CArchive& ar) = 0;
};
