// Archive throughput: the suite's trace and project files go through it.
#include "platform/Archive.h"
#include "platform/File.h"

#include <benchmark/benchmark.h>

namespace {

// Measures storing and loading through an archive over a memory file, so no disk time is included.
// One benchmark stores scalars, one loads them back from a file filled once beforehand, and one
// does both with strings. Values are read in the order and types they were stored in.
void BM_ArchiveStoreScalars(benchmark::State& state)
{
    const int n = static_cast<int>(state.range(0));
    for (auto _ : state) {
        CMemFile f(1 << 20);
        CArchive ar(&f, CArchive::store);
        for (int i = 0; i < n; ++i)
            ar << static_cast<DWORD>(i) << static_cast<WORD>(i) << static_cast<BYTE>(i);
        ar.Close();
        benchmark::DoNotOptimize(f.GetLength());
    }
    state.SetBytesProcessed(state.iterations() * n * 7);
}
BENCHMARK(BM_ArchiveStoreScalars)->Arg(1 << 16);

void BM_ArchiveLoadScalars(benchmark::State& state)
{
    const int n = static_cast<int>(state.range(0));
    CMemFile src(1 << 20);
    {
        // The scope ends the storing archive before any loading archive is opened on src.
        CArchive ar(&src, CArchive::store);
        for (int i = 0; i < n; ++i)
            ar << static_cast<DWORD>(i) << static_cast<WORD>(i) << static_cast<BYTE>(i);
    }
    for (auto _ : state) {
        // Each pass reads the same bytes again; without the rewind the second would start where
        // the first ended.
        src.SeekToBegin();
        CArchive ar(&src, CArchive::load);
        DWORD d;
        WORD w;
        BYTE b;
        DWORD sum = 0;
        for (int i = 0; i < n; ++i) {
            ar >> d >> w >> b;
            sum += d + w + b;
        }
        benchmark::DoNotOptimize(sum);
    }
    // A round moves 4 + 2 + 1 = 7 bytes, so 65,536 rounds make 458,752.
    state.SetBytesProcessed(state.iterations() * n * 7);
}
BENCHMARK(BM_ArchiveLoadScalars)->Arg(1 << 16);

void BM_ArchiveStrings(benchmark::State& state)
{
    CString s("a moderately long caption of a transfer row");
    for (auto _ : state) {
        CMemFile f(1 << 16);
        CArchive ar(&f, CArchive::store);
        for (int i = 0; i < 1000; ++i)
            ar << s;
        // The storing archive is closed before the file is rewound, so the loading one finds all
        // 1,000 strings.
        ar.Close();
        f.SeekToBegin();
        CArchive in(&f, CArchive::load);
        CString back;
        for (int i = 0; i < 1000; ++i)
            in >> back;
        benchmark::DoNotOptimize(back.GetLength());
    }
    state.SetItemsProcessed(state.iterations() * 1000);
}
BENCHMARK(BM_ArchiveStrings);

} // namespace
