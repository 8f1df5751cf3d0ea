// Fuzz target of the payload report file's reader (libFuzzer): any input is
// opened as a report file. It may only be refused through the archive's or
// the file's exceptions; a report that opens must serve every group's and
// every payload's bytes, find each group by its values, and keep its
// payloads through regrouping. A crash, a sanitizer report or any other
// exception is a finding.
//
//   cmake -S . -B build-fuzz -G Ninja -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
//         -DOSTRELVA_FUZZ=ON -DOSTRELVA_SANITIZE=ON -DOSTRELVA_BUILD_TESTS=OFF -DOSTRELVA_BUILD_BENCH=OFF
//   ninja -C build-fuzz payload_report_fuzz
//   mkdir -p corpus-payload && cp tests/data/payload-report-seeds/* corpus-payload/
//   build-fuzz/bin/payload_report_fuzz -max_total_time=600 corpus-payload/
#include "payloadreport/DataReportEngine.h"

#include "platform/Exceptions.h"
#include "platform/File.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {

void Check(bool holds)
{
    if (!holds)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    CMemFile file;
    if (size)
        file.Write(data, static_cast<UINT>(size));
    file.SeekToBegin();
    CDataReportEngine engine;
    try {
        engine.Open(&file);
    } catch (const CArchiveException&) {
        Check(engine.GetDataPayLoadTable()->IsEmpty());
        return 0;
    } catch (const CFileException&) {
        Check(engine.GetDataPayLoadTable()->IsEmpty());
        return 0;
    }

    CPayLoadRptArray* raw = engine.GetDataPayLoadTable();
    ULONGLONG total = 0;
    int widest = 0;
    for (INT_PTR i = 0; i < raw->GetSize(); ++i) {
        const CDataPayLoadRpt* group = raw->GetAt(i);
        widest = std::max(widest, group->GetParamCount());
        Check(engine.FindGroup(group->GetParamIDs()) != nullptr);
        ULONGLONG length = 0;
        auto bytes = engine.GetDataPayLoadRecord(group->GetParamIDs(), &length);
        Check(bytes != nullptr);
        ULONGLONG sum = 0;
        for (const CDataPayLoadInfo* record : group->GetPayLoads()) {
            sum += record->GetLength();
            Check(record->GetOffset() >= 4 && record->GetOffset() + record->GetLength() <= size);
            if (record->GetLength() > 0 && record->GetLength() <= 0x7FFFFFFF) {
                auto piece = engine.GetDataPayLoadRecordData(record->GetOffset(), static_cast<int>(record->GetLength()));
                Check(piece != nullptr);
            }
        }
        // FindGroup gives the first group of equal values, whose bytes these
        // are; a later duplicate has its own sum.
        if (engine.FindGroup(group->GetParamIDs()) == group)
            Check(length == sum);
        total += sum;
    }
    Check(total <= size);

    const int count = engine.GetPayLoadCount();
    for (int hidden = 0; hidden < widest && hidden < 4; ++hidden) {
        CByteArray flags;
        for (int j = 0; j < widest; ++j)
            flags.Add(j == hidden ? 0 : 1);
        engine.Regroup(flags);
        Check(engine.GetPayLoadCount() == count);
        engine.UseRawTable(TRUE);
        Check(engine.GetDataPayLoadTable() == raw);
        engine.UseRawTable(FALSE);
    }
    return 0;
}
