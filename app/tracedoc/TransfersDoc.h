// CTransfersDoc: the document of one trace sample file.
//
// It owns everything that describes the trace: the trace store with its
// pages, the engine through which the views reach the items, the navigator,
// the trace inventory, the per-page statistics and the capture conditions
// that the trace builders read. Construction wires them to each other; the
// sample file the pages are read from is kept open while the document
// lives.
//
// It is a document of the framework's document/view model; views come with
// the trace viewer.
#pragma once

#include "app/capture/CaptureParameters.h"
#include "app/capture/TraceInventory.h"
#include "app/capture/TraceStore.h"
#include "app/exerciser/EndpointConfig.h"
#include "app/search/TraceStatistics.h"
#include "app/tracedoc/TraceEngine.h"
#include "app/tracedoc/TraceNavigator.h"
#include "platform/CString.h"

#include <memory>
#include <wx/docview.h>

class CArchive;
class CFile;
class CHdrHeaderFileInfo;
struct SHeaderFillSources;

class CTransfersDoc : public wxDocument
{
    wxDECLARE_DYNAMIC_CLASS(CTransfersDoc);

public:
    CTransfersDoc();
    ~CTransfersDoc() override;
    CTransfersDoc(const CTransfersDoc&) = delete;
    CTransfersDoc& operator=(const CTransfersDoc&) = delete;

    CTraceStore& GetStore() { return m_store; }
    CTraceEngine& GetEngine() { return m_engine; }
    CTraceNavigator& GetNavigator() { return m_navigator; }
    CTraceInventory& GetInventory() { return m_inventory; }
    CTraceStatistics& GetStatistics() { return m_statistics; }
    // The capture conditions (VBus values, sampling clock, data marking)
    // that the trace's builders read.
    SCaptureParameters& GetCaptureConditions() { return m_captureConditions; }
    // The endpoints of the trace's devices, from which the non-control view
    // is assembled.
    CEndpointConfig& GetEndpointConfig() { return m_endpointConfig; }

    // The open sample file the pages are read from (not owned here);
    // handed to the store. nullptr for none.
    void SetSampleFile(CFile* file);
    CFile* GetSampleFile() const { return m_pSampleFile; }

    // The information header: null until filled or read.
    CHdrHeaderFileInfo* GetInformationHeader() const { return m_pInformationHeader.get(); }
    // Creates the header when there is none and fills it from the sources
    // (InformationHeaderFill.h); returns it.
    CHdrHeaderFileInfo& FillInformationHeader(const SHeaderFillSources& sources);
    void DeleteInformationHeader();
    // Fills the header, then reads the stored one over it. A damaged stored
    // header is refused with the reason in error and FALSE; the document
    // keeps the filled header and everything read before it.
    BOOL ReadInformationHeader(CArchive& ar, const SHeaderFillSources& sources, CString* error);

private:
    CTraceEngine m_engine;
    CTraceStore m_store;
    CTraceNavigator m_navigator;
    CTraceInventory m_inventory;
    CTraceStatistics m_statistics;
    SCaptureParameters m_captureConditions;
    CEndpointConfig m_endpointConfig;
    CFile* m_pSampleFile = nullptr;
    std::unique_ptr<CHdrHeaderFileInfo> m_pInformationHeader;
};
