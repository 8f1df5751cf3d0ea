// The expressions of a performance run evaluated for one sample: 32
// enabled expressions of 40 characters each, through the project settings
// as a run evaluates them (variables set, each text checked, each
// expression evaluated). Goal: under 50 us a sample on one core.
#include "app/projects/AnalPrjSettings.h"

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

namespace {

// Forty characters over counters, timers and the interval.
const char* const kSampleExpressions[] = {
    "(P1Count+P2Count)*1000/(P3Count+P4Count)",
    "P1Time/TimeInterval*100-P2Time/P3Count+2",
    "(P1Count-P2Count)/(P1Time+1)*(P4Time-99)",
    "P4Count*P3Count/P2Count/P1Count+P1Time*2",
};

void BM_EvaluateSampleExpressions(benchmark::State& state)
{
    CAnalPrjSettings settings;
    for (int i = 0; i < CPAExpressionList::kMaxExpressions; ++i) {
        settings.m_expressions.AddExpression(CString(("E" + std::to_string(i)).c_str()), kSampleExpressions[i % 4],
                                             "u");
    }
    std::vector<double> values;
    std::vector<CString> units;
    std::vector<CString> errors;
    double sample = 1.0;
    for (auto _ : state) {
        values.clear();
        units.clear();
        errors.clear();
        sample += 1.0;
        settings.EvaluateExpressions({sample, 2.0 * sample, 3.0, 4.0}, {10.0, 20.0, 30.0, sample}, values, units,
                                     errors);
        benchmark::DoNotOptimize(values.data());
    }
    if (values.size() != static_cast<size_t>(CPAExpressionList::kMaxExpressions))
        state.SkipWithError("not every expression was valid");
}
BENCHMARK(BM_EvaluateSampleExpressions)->Unit(benchmark::kMicrosecond);

} // namespace
