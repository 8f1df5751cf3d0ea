// The temporary trace document of a sample extraction: the run engine fills
// it through ISampleDocument and has it write the sample file.
#pragma once

#include "app/projects/SampleDocument.h"

#include <memory>

class CTransfersDoc;
class ITraceDocumentHost;

class CExtractionDocument : public ISampleDocument
{
public:
    // host: the program around the document (not owned; nullptr for none).
    explicit CExtractionDocument(ITraceDocumentHost* host);
    ~CExtractionDocument() override;

    CTraceStore& GetStore() override;
    CTraceInventory& GetInventory() override;
    SCaptureParameters& GetInformation() override;
    CCapturePatternSettings& GetCapturePatterns() override;
    void SetStoreOption(ICaptureMemory* engine) override;
    BOOL DecodePage(int page) override;
    void ReleaseDecodedPages() override;
    void ResetStatistics(int pages) override;
    void SetNavigatorTotals(DWORD items, DWORD second, DWORD third, DWORD fourth) override;
    void SetLink(const BYTE id[16]) override;
    BOOL DumpRawMemory(const char* path) override;
    BOOL WriteSampleFile(CArchive& ar) override;

    CTransfersDoc& GetDocument() { return *m_pDocument; }

private:
    std::unique_ptr<CTransfersDoc> m_pDocument;
};
