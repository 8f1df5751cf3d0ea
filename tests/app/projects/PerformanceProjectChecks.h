// One input through the performance-analyzer projects' readers: the first
// byte chooses what the rest is read as: the expression list's stream
// (every expression then converted, checked and evaluated), a stored form
// evaluated directly, or the advanced (.app) or easy (.epp) project file.
// A refused stream is an answer; what is read is asked what the windows ask
// of it. Shared by the fuzz target (tests/fuzz/performance_project_fuzz.cpp)
// and the replay of the inputs kept in
// tests/data/performance-project-regressions; anything but a refusal
// escapes to the caller.
#pragma once

#include "app/analysis/PAExpressionList.h"
#include "app/projects/capture/AnalAdvPADoc.h"
#include "app/projects/capture/AnalPADoc.h"
#include "platform/Archive.h"
#include "platform/Exceptions.h"
#include "platform/File.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

namespace performancechecks {

inline void ReadWith(const uint8_t* data, size_t size, const std::function<void(CArchive&)>& read)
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

// Message boxes go to the seam the caller put in place.
inline void CheckInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return;
    const uint8_t choice = data[0] % 4;
    ++data;
    --size;
    if (choice == 0) {
        CPAExpressionList list;
        ReadWith(data, size, [&](CArchive& ar) { list.Serialize(ar); });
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
        ReadWith(data, size, [&](CArchive& ar) { doc.Serialize(ar); });
        doc.GetSettings().IsExprChartOn();
    } else {
        CAnalPADoc doc;
        ReadWith(data, size, [&](CArchive& ar) { doc.Serialize(ar); });
        CString first, second;
        doc.GetSettings().GetSeriesNames(first, second);
        doc.GetSettings().GetPresetFileName();
    }
}

} // namespace performancechecks
