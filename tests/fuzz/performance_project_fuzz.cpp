// Fuzz target of the performance-analyzer projects (libFuzzer): the first
// byte chooses what the rest is read as: the expression list's stream
// (every expression then converted, checked and evaluated), a stored form
// evaluated directly, or the advanced (.app) or easy (.epp) project file.
// A crash, a sanitizer report or a hang is a finding; keep findings in
// tests/data/performance-project-regressions as NAME.bin.
//
//   cmake -S . -B build-fuzz -G Ninja -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
//         -DOSTRELVA_FUZZ=ON -DOSTRELVA_SANITIZE=ON -DOSTRELVA_BUILD_TESTS=OFF -DOSTRELVA_BUILD_BENCH=OFF
//   ninja -C build-fuzz performance_project_fuzz
//   build-fuzz/bin/performance_project_fuzz -max_total_time=120 corpus-performance/
#include "app/analysis/PAExpressionList.h"
#include "app/projects/capture/AnalAdvPADoc.h"
#include "app/projects/capture/AnalPADoc.h"
#include "platform/Archive.h"
#include "platform/Exceptions.h"
#include "platform/File.h"
#include "platform/MessageBox.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

namespace {

void readWith(const uint8_t* data, size_t size, const std::function<void(CArchive&)>& read)
{
    CMemFile file;
    if (size)
        file.Write(data, static_cast<UINT>(size));
    file.SeekToBegin();
    CArchive ar(&file, CArchive::load);
    try {
        read(ar);
    } catch (const CException&) {
        // A refused stream is an answer, not a finding.
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static platform::ScriptedMessageBoxes quiet;
    quiet.Clear();
    if (size == 0)
        return 0;
    const uint8_t choice = data[0] % 4;
    ++data;
    --size;
    if (choice == 0) {
        CPAExpressionList list;
        readWith(data, size, [&](CArchive& ar) { list.Serialize(ar); });
        for (int slot = 0; slot < CPAExpressionList::kVariableSlots; ++slot)
            list.SetVariableValue(slot, slot % 3 == 0 ? 0.0 : slot * 1.5);
        for (int i = 0; i < list.GetExpressionCount(); ++i) {
            const CString text = list.GetExpressionText(i);
            list.ValidateExpression(text);
            list.CheckExpression(text);
            CString error;
            list.Evaluate(i, &error);
            list.ReplaceExpression("again", text, "", i);
        }
    } else if (choice == 1) {
        std::array<double, CPAExpressionList::kVariableSlots> values{};
        values.fill(2.0);
        CString error;
        CPAExpression::Calculate(values.data(), CString(std::string(reinterpret_cast<const char*>(data), size)),
                                 &error);
    } else if (choice == 2) {
        CAnalAdvPADoc doc;
        readWith(data, size, [&](CArchive& ar) { doc.Serialize(ar); });
        doc.GetSettings().IsExprChartOn();
    } else {
        CAnalPADoc doc;
        readWith(data, size, [&](CArchive& ar) { doc.Serialize(ar); });
        CString first, second;
        doc.GetSettings().GetSeriesNames(first, second);
        doc.GetSettings().GetPresetFileName();
    }
    return 0;
}
