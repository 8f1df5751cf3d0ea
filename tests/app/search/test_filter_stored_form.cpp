// The filter settings' stored form ("ViewerFilter.cfg") and the effect
// comparison over what one trace holds.
#include "app/capture/SplitsFilterData.h"
#include "app/capture/TraceContentSummary.h"
#include "app/capture/TraceInventory.h"
#include "support/ArchiveBytes.h"
#include "support/UserDataFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace {

using testsupport::Bytes;

// The stored form as 32-bit words: what the file holds, worked out from
// its layout.
struct Words
{
    std::vector<DWORD> w;
    void put(DWORD v) { w.push_back(v); }
    Bytes bytes() const
    {
        Bytes b;
        for (DWORD v : w) {
            const Bytes le = testsupport::Le32(v);
            b.insert(b.end(), le.begin(), le.end());
        }
        return b;
    }
};

TEST(FilterStoredForm, Version2IsWrittenByteForByte)
{
    CSplitsFilterData f;
    // Every word defaults to 0 but the last (reserved, 1).
    Bytes stored = testsupport::StoreBytes([&](CArchive& ar) { f.Serialize(ar); });
    ASSERT_EQ(stored.size(), 8380u);
    Bytes expected(8380, 0);
    expected[0] = 2;        // version
    expected[4] = 128;      // devices
    expected[8204] = 28;    // fields
    expected[8376] = 1;     // reserved
    EXPECT_EQ(stored, expected);

    f.SetEndpointFiltered(3, 4, TRUE);   // word 2 + 3 * 16 + 4
    f.SetHideEOPs(1);                    // offset 8200
    f.SetFieldHidden(27, TRUE);          // offset 8208 + 27 * 4
    f.SetSpeedFiltered(2, TRUE);         // low speed: offset 8320 + 2 * 4
    f.SetHideChirps(1);                  // eighth of the last fifteen
    f.SetHideNonSplitTransactions(1);    // fourteenth
    expected[8 + (3 * 16 + 4) * 4] = 1;
    expected[8200] = 1;
    expected[8208 + 27 * 4] = 1;
    expected[8320 + 2 * 4] = 1;
    expected[8320 + 7 * 4] = 1;
    expected[8320 + 13 * 4] = 1;
    stored = testsupport::StoreBytes([&](CArchive& ar) { f.Serialize(ar); });
    EXPECT_EQ(stored, expected);

    CSplitsFilterData back;
    EXPECT_EQ(testsupport::LoadBytes(stored, [&](CArchive& ar) { back.Serialize(ar); }), 0u);
    EXPECT_EQ(testsupport::StoreBytes([&](CArchive& ar) { back.Serialize(ar); }), expected);
}

TEST(FilterStoredForm, OlderVersionsAreRead)
{
    // Version 0: one word per device for all its endpoints; no EOPs word.
    Words v0;
    v0.put(0);
    v0.put(128);
    for (int device = 0; device < 128; ++device)
        v0.put(device == 3 ? 1 : 0);
    v0.put(28);
    for (int id = 0; id < 28; ++id)
        v0.put(0);
    for (int i = 0; i < 15; ++i)
        v0.put(i == 8 ? 1 : 0);  // the non-data packets flag
    CSplitsFilterData f;
    f.SetHideEOPs(1);  // not in the file: stays
    testsupport::LoadBytes(v0.bytes(), [&](CArchive& ar) { f.Serialize(ar); });
    for (BYTE ep = 0; ep < 16; ++ep)
        EXPECT_EQ(f.IsEndpointFiltered(3, ep), 1u);
    EXPECT_EQ(f.IsEndpointFiltered(4, 0), 0u);
    EXPECT_EQ(f.GetHideNonDataPackets(), 1u);
    EXPECT_EQ(f.GetHideSOFs(), 1u);  // follows the non-data flag
    EXPECT_EQ(f.GetHideEOPs(), 1u);
    // Saved again, it is version 2 with its EOPs word.
    const Bytes again = testsupport::StoreBytes([&](CArchive& ar) { f.Serialize(ar); });
    ASSERT_EQ(again.size(), 8380u);
    EXPECT_EQ(again[0], 2);
    EXPECT_EQ(again[8200], 1);

    // Version 1: 16 words per device, no EOPs word; a version above 2 is
    // read as 2 (with the EOPs word).
    Words v1;
    v1.put(1);
    v1.put(1);  // one device only
    for (int ep = 0; ep < 16; ++ep)
        v1.put(ep == 15 ? 1 : 0);
    v1.put(0);  // no field flags
    for (int i = 0; i < 15; ++i)
        v1.put(i == 0 ? 1 : 0);  // high speed hidden
    CSplitsFilterData g;
    testsupport::LoadBytes(v1.bytes(), [&](CArchive& ar) { g.Serialize(ar); });
    EXPECT_EQ(g.IsEndpointFiltered(0, 15), 1u);
    EXPECT_EQ(g.IsSpeedFiltered(0), 1u);
    EXPECT_EQ(g.GetHideSOFs(), 0u);

    Words v7 = v1;
    v7.w[0] = 7;
    v7.w.insert(v7.w.begin() + 2 + 16, 1);  // the EOPs word
    CSplitsFilterData h;
    testsupport::LoadBytes(v7.bytes(), [&](CArchive& ar) { h.Serialize(ar); });
    EXPECT_EQ(h.GetHideEOPs(), 1u);
    EXPECT_EQ(h.IsSpeedFiltered(0), 1u);
}

TEST(FilterStoredForm, AShortOrMalformedFileChangesNothing)
{
    CSplitsFilterData good;
    good.SetHideSOFs(1);
    const Bytes whole = testsupport::StoreBytes([&](CArchive& ar) { good.Serialize(ar); });
    Bytes manyDevices = whole;
    manyDevices[4] = 129;
    Bytes manyFields = whole;
    manyFields[8204] = 29;
    const struct
    {
        const char* what;
        Bytes bytes;
    } cases[] = {
        {"empty", {}},
        {"cut in the endpoint flags", Bytes(whole.begin(), whole.begin() + 4000)},
        {"cut in the last words", Bytes(whole.begin(), whole.end() - 4)},
        {"more devices than addresses", manyDevices},
        {"more fields than identifiers", manyFields},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        CSplitsFilterData f;
        f.SetPortFiltered(2, TRUE);
        EXPECT_ANY_THROW(testsupport::LoadBytes(c.bytes, [&](CArchive& ar) { f.Serialize(ar); }));
        EXPECT_EQ(f.IsPortFiltered(2), 2u);
        EXPECT_EQ(f.GetHideSOFs(), 0u);
    }

    // Through a file: the result says so and the object stays as it was.
    testsupport::CUserDataFolder folder;
    const std::string path = (folder.Root() / "ViewerFilter.cfg").string();
    {
        std::ofstream out(path, std::ios::binary);
        out.write(reinterpret_cast<const char*>(whole.data()), 100);
    }
    CSplitsFilterData f;
    EXPECT_EQ(f.LoadFromFile(path.c_str()), CSplitsFilterData::LoadResult::Damaged);
    EXPECT_EQ(f.GetHideSOFs(), 0u);
    EXPECT_EQ(f.LoadFromFile((path + ".missing").c_str()), CSplitsFilterData::LoadResult::NotOpened);
    ASSERT_TRUE(good.SaveToFile(path.c_str()));
    EXPECT_EQ(f.LoadFromFile(path.c_str()), CSplitsFilterData::LoadResult::Loaded);
    EXPECT_EQ(f.GetHideSOFs(), 1u);
}

// A trace of device 5 (endpoints 0 and 1) at full speed, with SOF
// packets.
struct SmallTrace
{
    SmallTrace()
    {
        inventory.SetPageCount(2);  // answers from the merged summaries
        CTraceContentSummary summary;
        summary.SetAddress(5);
        summary.RebuildAddressList();
        summary.SetSpeeds(2);  // full speed
        summary.SetPidMask(1, 1u << 5);
        inventory.MergePageSummary(summary);
        std::vector<BYTE> table(4096, 0);
        table[(5 * 2) * 16 + 0] = 1;
        table[(5 * 2 + 1) * 16 + 1] = 1;
        inventory.BuildEndpointLists(table.data());
    }
    CTraceInventory inventory;
};

TEST(FilterEffect, OnlyFlagsOfWhatTheTraceHoldsCount)
{
    SmallTrace trace;
    CSplitsFilterData a;
    a.SetInventory(&trace.inventory);
    // Each change, made to a copy, and whether it changes the effect.
    const struct
    {
        const char* what;
        void (*change)(CSplitsFilterData&);
        bool differs;
    } cases[] = {
        {"field flag", [](CSplitsFilterData& f) { f.SetFieldHidden(4, TRUE); }, false},
        {"endpoint of another device", [](CSplitsFilterData& f) { f.SetEndpointFiltered(6, 0, TRUE); }, false},
        {"unused endpoint", [](CSplitsFilterData& f) { f.SetEndpointFiltered(5, 2, TRUE); }, false},
        {"endpoint in use", [](CSplitsFilterData& f) { f.SetEndpointFiltered(5, 1, TRUE); }, true},
        {"high speed (absent)", [](CSplitsFilterData& f) { f.SetSpeedFiltered(0, TRUE); }, false},
        {"full speed (present)", [](CSplitsFilterData& f) { f.SetSpeedFiltered(1, TRUE); }, true},
        {"port 2 (absent)", [](CSplitsFilterData& f) { f.SetPortFiltered(2, TRUE); }, false},
        {"SOFs (present)", [](CSplitsFilterData& f) { f.SetHideSOFs(1); }, true},
        {"keep-alives (absent)", [](CSplitsFilterData& f) { f.SetHideKeepAlives(1); }, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        CSplitsFilterData b(a);
        c.change(b);
        EXPECT_EQ(a.DiffersInEffect(b), c.differs ? 1u : 0u);
        EXPECT_EQ(a.IsSameEffect(b), c.differs ? 0u : 1u);
    }
}

TEST(FilterEffect, AnyEndpointOfADevice)
{
    SmallTrace trace;
    CSplitsFilterData f;
    EXPECT_EQ(f.IsAnyEndpointFiltered(5, &trace.inventory), 0u);
    f.SetEndpointFiltered(5, 9, TRUE);  // not used in the trace
    EXPECT_EQ(f.IsAnyEndpointFiltered(5, &trace.inventory), 0u);
    EXPECT_EQ(f.IsAnyEndpointFiltered(5, nullptr), 1u);
    f.SetEndpointFiltered(5, 0, TRUE);
    EXPECT_EQ(f.IsAnyEndpointFiltered(5, &trace.inventory), 1u);
    EXPECT_EQ(f.IsAnyEndpointFiltered(200, nullptr), 0u);
}

} // namespace
