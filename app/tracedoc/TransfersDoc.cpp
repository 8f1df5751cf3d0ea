#include "app/tracedoc/TransfersDoc.h"

#include "fileinfo/HdrHeaderFileInfo.h"

wxIMPLEMENT_DYNAMIC_CLASS(CTransfersDoc, wxDocument);

CTransfersDoc::CTransfersDoc()
{
    // A trace captured without measurements: no VBus values, marking of all
    // transactions' data off, any address and endpoint.
    m_captureConditions.m_fVBusVoltage = -1.0f;
    m_captureConditions.m_fVBusCurrent = -1.0f;
    m_captureConditions.m_nSixth = 1;
    m_captureConditions.m_nDataMarkEnable = 0;
    m_captureConditions.m_nDataMarkMode = 1;
    m_captureConditions.m_strAddressPattern = "XX";
    m_captureConditions.m_strEndpointPattern = "XXXX";

    m_engine.SetStore(&m_store);
    m_engine.SetDocument(this);
    m_engine.SetStatistics(&m_statistics);
    m_endpointConfig.SetInventory(&m_inventory);
    m_engine.GetZuvBuilder().SetEndpointConfig(&m_endpointConfig);
    m_navigator.SetEngine(&m_engine);
    m_store.SetDocument(this);
    m_store.SetCaptureInfo(&m_captureConditions);
    // The inventory answers presence questions through the statistics once
    // every page is counted.
    m_inventory.SetDelegate(&m_statistics);
}

CTransfersDoc::~CTransfersDoc()
{
    // The non-control view's pages refer to the store pages' items: they
    // go first. The store goes before the engine and navigator it refers
    // to.
    m_engine.ClearZuvPages();
    m_store.SetSampleFile(nullptr);
    m_store.DeleteAllPages();
}

void CTransfersDoc::SetSampleFile(CFile* file)
{
    m_pSampleFile = file;
    m_store.SetSampleFile(file);
}
