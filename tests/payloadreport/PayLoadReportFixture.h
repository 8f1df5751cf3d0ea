// A payload report of the tests' own, built through a document's engine
// into a file of a temporary folder and opened again, as the view gets it.
#pragma once

#include "payloadreport/DataReportEngine.h"
#include "payloadreport/TallyraDoc.h"

#include "support/TempFolder.h"

#include "platform/File.h"

#include <memory>
#include <string>
#include <vector>

namespace tallyratest {

// One payload as the test adds it.
struct SPayLoadSpec
{
    std::vector<DWORD> params;
    std::vector<DWORD> subParams;
    std::vector<BYTE> bytes;
};

// A value array written in place.
struct SValueArray : CDWordArray
{
    explicit SValueArray(const std::vector<DWORD>& values)
    {
        for (DWORD v : values)
            Add(v);
    }
};

// n bytes that tell the payload (seed) and the place in it apart.
inline std::vector<BYTE> PatternBytes(int seed, int n)
{
    std::vector<BYTE> b(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i)
        b[static_cast<size_t>(i)] = static_cast<BYTE>(seed * 37 + i);
    return b;
}

class CReportUnderTest
{
public:
    // Builds the payloads into a report and opens it. params: the number of
    // parameters and sub-parameters the document describes.
    explicit CReportUnderTest(const std::vector<SPayLoadSpec>& payloads, int params = 3, int subParams = 2)
    {
        m_doc.SetMaxParams(params);
        m_doc.SetMaxSubParams(subParams);
        m_path = m_folder.Path("report.rpt");
        m_file = std::make_unique<CFile>(m_path.c_str(), CFile::modeCreate | CFile::modeReadWrite);
        CDataReportEngine* engine = m_doc.GetDataReportEnginePtr();
        engine->SetFile(m_file.get());
        for (const SPayLoadSpec& p : payloads)
            engine->AddDataPayLoad(SValueArray(p.params), SValueArray(p.subParams), p.bytes.data(),
                                   static_cast<DWORD>(p.bytes.size()));
        engine->Finish();
        engine->Open(m_file.get());
    }
    ~CReportUnderTest() { m_doc.GetDataReportEnginePtr()->SetFile(nullptr); }

    CTallyraDoc& Doc() { return m_doc; }
    CDataReportEngine& Engine() { return *m_doc.GetDataReportEnginePtr(); }

    // Every payload's bytes in the engine's current order, one after another.
    std::vector<BYTE> AllBytes()
    {
        std::vector<BYTE> all;
        for (const CDataPayLoadRpt* group : *Engine().GetDataPayLoadTable())
            for (const CDataPayLoadInfo* record : group->GetPayLoads()) {
                auto bytes = Engine().GetDataPayLoadRecordData(record->GetOffset(), static_cast<int>(record->GetLength()));
                if (bytes)
                    all.insert(all.end(), bytes.get(), bytes.get() + record->GetLength());
            }
        return all;
    }

private:
    testsupport::TempFolder m_folder;
    std::string m_path;
    std::unique_ptr<CFile> m_file;
    CTallyraDoc m_doc;
};

} // namespace tallyratest
