// Writes starting inputs for the page reader's fuzz target: saved traces of
// scripted captures in the layout the reader takes (the u32 offset of the
// page table at byte 0, the page memories, then the table, the inventory
// and the statistics records).
//
//   build-fuzz/bin/page_reader_seeds corpus/
#include "support/StoreFixture.h"

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>

namespace {

bool WriteSeed(const std::filesystem::path& folder, const char* name, size_t records, unsigned seed, size_t perPage)
{
    capture_test::CStoreFixture fixture;
    fixture.Capture(records, seed, perPage);
    auto doc = fixture.FreshDocument();
    CTraceStore& store = doc->GetStore();
    if (!store.SaveAll(nullptr, nullptr))
        return false;
    doc->GetInventory().SetPageCount(store.GetPageCount());
    for (int p = 0; p < store.GetPageCount(); ++p)
        doc->GetInventory().MergePageSummary(store.GetPage(p)->GetSummary());
    const DWORD offset = *doc->GetNavigator().GetNextFreeDataOffset();
    {
        CArchive ar(&fixture.m_file, CArchive::store);
        if (!store.WritePageTable(offset, &ar))
            return false;
        doc->GetInventory().Serialize(ar);
        doc->GetStatistics().Serialize(ar);
        ar.Close();
    }
    std::vector<BYTE> bytes = fixture.FileBytes();
    std::memcpy(bytes.data(), &offset, sizeof offset);
    std::ofstream out(folder / name, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(out);
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <folder>\n", argv[0]);
        return 2;
    }
    const std::filesystem::path folder(argv[1]);
    std::filesystem::create_directories(folder);
    const bool ok = WriteSeed(folder, "one-page.bin", 400, 3, 1000) && WriteSeed(folder, "three-pages.bin", 1500, 7, 500)
                    && WriteSeed(folder, "many-pages.bin", 4000, 11, 300);
    if (!ok)
        std::fprintf(stderr, "a seed could not be written\n");
    return ok ? 0 : 1;
}
