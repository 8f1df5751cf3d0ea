// What the program hands the layers below its shell, as tests hand it:
// hosts that hold their own settings, data blocks and flags, so that the
// model, the trace store and the trace document run without an application
// object.
#pragma once

#include "app/capture/SplitsFilterData.h"
#include "app/hardware/AnalyzerHardware.h"
#include "app/model/DataBlockList.h"
#include "app/model/DisplaySettings.h"
#include "app/model/ModelHost.h"
#include "app/tracedoc/InformationHeaderFill.h"
#include "app/tracedoc/TraceDocumentHost.h"

namespace testsupport {

// The model host for the life of the object: program-wide data blocks and
// display settings of its own, and the quiet flag with the count of
// header failures noted.
class CModelHost final : public IModelHost
{
public:
    CModelHost() : m_previous(modelhost::Install(this)) {}
    ~CModelHost() { modelhost::Install(m_previous); }
    CModelHost(const CModelHost&) = delete;
    CModelHost& operator=(const CModelHost&) = delete;

    CDataBlockList* GetProgramDataBlocks() override { return &dataBlocks; }
    const CDisplaySettings& GetProgramDisplaySettings() override { return displaySettings; }
    bool IsQuiet() const override { return quiet; }
    void NoteHeaderFailure() override { ++headerFailures; }

    CDataBlockList dataBlocks;
    CDisplaySettings displaySettings;
    bool quiet = false;
    int headerFailures = 0;

private:
    IModelHost* m_previous;
};

// The program around trace documents and their stores: display settings,
// view filter, analyzer hardware and flags of its own, set as a test needs
// them. Its display settings hold its view filter, as the program's do.
class CTraceHost : public ITraceDocumentHost
{
public:
    CTraceHost() { displaySettings.SetFilterData(&viewFilter); }
    CTraceHost(const CTraceHost&) = delete;
    CTraceHost& operator=(const CTraceHost&) = delete;

    CAnalyzerHardware* GetAnalyzer() override { return &hardware; }
    int GetAnalyzerSpeed() const override { return analyzerSpeed; }
    BOOL IsViewerFilteringOn() const override { return displaySettings.m_nViewerFiltering != 0 ? TRUE : FALSE; }
    CString GetDebugLogDir() const override { return debugLogDir; }
    BOOL IsStorageSilent() const override { return silent; }
    void ClearIdleFlag() override { ++idleClears; }
    CDisplaySettings* GetDisplaySettings() override { return &displaySettings; }
    CSplitsFilterData* GetViewFilter() override { return &viewFilter; }
    bool IsQuiet() const override { return quiet; }
    CString GetTempDir() const override { return tempDir; }
    void FillHeaderSources(SHeaderFillSources& sources) override { sources = headerSources; }

    CAnalyzerHardware hardware;
    CDisplaySettings displaySettings;
    CSplitsFilterData viewFilter;
    int analyzerSpeed = 1;
    CString debugLogDir;  // "": no diagnostic files
    BOOL silent = FALSE;
    bool quiet = false;
    CString tempDir;  // "": the document's own choice
    SHeaderFillSources headerSources;
    int idleClears = 0;
};

} // namespace testsupport
