// Writes starting inputs for the record readers' fuzz targets: the content
// summaries, statistics and inventory of saved scripted captures, each
// record in a folder of its reader (summary/, statistics/, inventory/).
//
//   build-fuzz/bin/record_reader_seeds corpus/
#include "support/StoreFixture.h"

#include "platform/Archive.h"
#include "platform/File.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

template <class T>
bool WriteRecord(const std::filesystem::path& file, T& record)
{
    CMemFile memory;
    {
        CArchive ar(&memory, CArchive::store);
        record.Serialize(ar);
        ar.Close();
    }
    std::ofstream out(file, std::ios::binary);
    out.write(reinterpret_cast<const char*>(memory.GetData()), static_cast<std::streamsize>(memory.GetLength()));
    return static_cast<bool>(out);
}

bool WriteSeeds(const std::filesystem::path& folder, const std::string& name, size_t records, unsigned seed,
                size_t perPage)
{
    capture_test::CStoreFixture fixture;
    fixture.Capture(records, seed, perPage);
    auto doc = fixture.FreshDocument();
    CTraceStore& store = doc->GetStore();
    CTraceInventory& inventory = doc->GetInventory();
    inventory.SetPageCount(store.GetPageCount());
    for (int p = 0; p < store.GetPageCount(); ++p) {
        if (!store.LoadPage(p, CTracePage::kLockNumbering))
            return false;
        store.ComputePageStatistics(p);
        CTracePage* page = store.GetPage(p);
        inventory.MergePageSummary(page->GetSummary());
        inventory.MergePageStatistics(*page->GetStatistics());
        page->Unlock(CTracePage::kLockNumbering);
    }
    CTracePage* first = store.GetPage(0);
    if (!first || !first->GetStatistics()) {
        std::fprintf(stderr, "%s: %d pages\n", name.c_str(), store.GetPageCount());
        return false;
    }
    return WriteRecord(folder / "summary" / (name + ".bin"), first->GetSummary()) &&
           WriteRecord(folder / "statistics" / (name + ".bin"), *first->GetStatistics()) &&
           WriteRecord(folder / "statistics" / (name + "-trace.bin"), inventory.GetStatistics()) &&
           WriteRecord(folder / "inventory" / (name + ".bin"), inventory);
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <folder>\n", argv[0]);
        return 2;
    }
    const std::filesystem::path folder(argv[1]);
    for (const char* reader : {"summary", "statistics", "inventory"})
        std::filesystem::create_directories(folder / reader);
    const bool ok = WriteSeeds(folder, "three-pages", 1500, 7, 500) && WriteSeeds(folder, "many-pages", 4000, 11, 300);
    if (!ok)
        std::fprintf(stderr, "a seed could not be written\n");
    return ok ? 0 : 1;
}
