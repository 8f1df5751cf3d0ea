// The user-defined classes: the fresh "HUB" set, ids handed out by the set,
// copies that keep them, the lookups by type and code, the file's bytes and
// damaged files that leave the set as it was.
#include "app/exerciser/ExrClassesData.h"

#include "platform/Archive.h"
#include "platform/Exceptions.h"
#include "support/ArchiveBytes.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace {

using testsupport::Bytes;

void Append(Bytes& to, const Bytes& more)
{
    to.insert(to.end(), more.begin(), more.end());
}

Bytes Store(CExrClassesData& set)
{
    return testsupport::StoreBytes([&](CArchive& ar) { set.Serialize(ar); });
}

// The bytes of one class as written: id, name, names, setup texts.
Bytes ClassBytes(DWORD id, const char* name, const std::vector<std::pair<const char*, const char*>>& requests)
{
    Bytes b = testsupport::Le32(id);
    Append(b, testsupport::ShortString(name));
    Append(b, testsupport::Le32(static_cast<DWORD>(requests.size())));
    for (const auto& r : requests)
        Append(b, testsupport::ShortString(r.first));
    Append(b, testsupport::Le32(static_cast<DWORD>(requests.size())));
    for (const auto& r : requests)
        Append(b, testsupport::ShortString(r.second));
    return b;
}

const std::vector<std::pair<const char*, const char*>> kHub = {
    {"Clear Hub Feature", "2001000000000000"}, {"Clear Port Feature", "2301000001000000"},
    {"Get Class Descriptor", "A00600290000FF00"}, {"Get Hub Status", "A000000000000400"},
    {"Set Hub Feature", "2003000000000000"},   {"Set Port Feature", "2303000001000000"},
    {"Clear TT Buffer", "2308000001000000"},   {"Reset TT", "2309000001000000"},
    {"Get TT Status", "A30A000001000000"},     {"Stop TT", "230B000001000000"},
};

TEST(ExrClassesFile, FreshSetAndEmptySetBytes)
{
    CExrClassesData set;
    Bytes golden = testsupport::Le32(1);
    Append(golden, testsupport::Le32(1));
    Append(golden, ClassBytes(0, "HUB", kHub));
    EXPECT_EQ(Store(set), golden);

    set.RemoveAll();
    EXPECT_EQ(Store(set), Bytes(8, 0));
}

TEST(ExrClassesFile, ReadingReplacesTheWholeSetAndRoundTrips)
{
    Bytes b = testsupport::Le32(9);
    Append(b, testsupport::Le32(2));
    Append(b, ClassBytes(4, "Printer", {{"Get Port Status", "A101000000000100"}}));
    Append(b, ClassBytes(7, "Mine", {{"One", "2133000000000000"}, {"Two", "a134000000000000"}}));
    CExrClassesData set;
    EXPECT_EQ(testsupport::LoadBytes(b, [&](CArchive& ar) { set.Serialize(ar); }), 0u);
    ASSERT_EQ(set.GetCount(), 2);
    EXPECT_EQ(set.GetNextId(), 9);
    EXPECT_EQ(set.GetClassAt(0)->GetName(), "Printer");
    EXPECT_EQ(set.FindClassById(7)->GetRequestName(0xA134), "Two");
    EXPECT_EQ(set.FindClassById(0), nullptr) << "HUB of the fresh set is replaced";
    EXPECT_EQ(Store(set), b);
}

// Damaged files: each throws and leaves the set as it was (the fresh one).
TEST(ExrClassesFile, DamagedFilesLeaveTheSetAsItWas)
{
    Bytes whole = testsupport::Le32(3);
    Append(whole, testsupport::Le32(1));
    Append(whole, ClassBytes(2, "X", {{"A", "2101000000000000"}, {"B", "2102000000000000"}}));

    struct SCase
    {
        const char* what;
        Bytes bytes;
    };
    std::vector<SCase> cases;
    cases.push_back({"cut inside a setup text", Bytes(whole.begin(), whole.end() - 5)});
    {
        Bytes huge = testsupport::Le32(1);
        Append(huge, testsupport::Le32(0x7FFFFFFF)); // a class count far past the file
        cases.push_back({"class count past the end", huge});
    }
    {
        Bytes b = testsupport::Le32(1);
        Append(b, testsupport::Le32(1));
        Append(b, testsupport::Le32(0));
        Append(b, testsupport::ShortString("Y"));
        Append(b, testsupport::Le32(0xFFFFFFF0)); // a name count far past the file
        cases.push_back({"name count past the end", b});
    }
    {
        Bytes b = testsupport::Le32(1);
        Append(b, testsupport::Le32(1));
        Append(b, testsupport::Le32(0));
        Append(b, testsupport::ShortString("Y"));
        Append(b, testsupport::Le32(1));
        Append(b, testsupport::ShortString("A"));
        Append(b, testsupport::Le32(0)); // names and setup texts must pair
        cases.push_back({"fewer setup texts than names", b});
    }
    cases.push_back({"empty", Bytes()});

    for (const SCase& c : cases) {
        CExrClassesData set;
        EXPECT_THROW(testsupport::LoadBytes(c.bytes, [&](CArchive& ar) { set.Serialize(ar); }), CArchiveException)
            << c.what;
        ASSERT_EQ(set.GetCount(), 1) << c.what;
        EXPECT_EQ(set.GetClassAt(0)->GetName(), "HUB") << c.what;
        EXPECT_EQ(set.GetClassAt(0)->GetRequestCount(), 10) << c.what;
        EXPECT_EQ(set.GetNextId(), 1) << c.what;
    }
}

TEST(ExrClassesFile, SaveAndLoadThroughAFile)
{
    testsupport::TempFolder folder;
    const std::string path = folder.Path("ExrClsInfo.cfg");
    CExrClassesData set;
    set.AddClass("Audio")->AddRequest("Set Cur", "2101000100000200");
    ASSERT_TRUE(set.SaveToFile(path.c_str()));

    CExrClassesData read;
    read.RemoveAll();
    ASSERT_TRUE(read.LoadFromFile(path.c_str()));
    EXPECT_EQ(read.GetCount(), 2);
    EXPECT_EQ(read.FindClassById(1)->GetRequestName(0x2101), "Set Cur");

    EXPECT_FALSE(read.LoadFromFile(folder.Path("none.cfg").c_str()));
    EXPECT_EQ(read.GetCount(), 2);
}

TEST(ExrClasses, IdsAreHandedOutAndCopiesKeepThem)
{
    CExrClassesData set;
    EXPECT_EQ(set.GetCount(), 1);
    EXPECT_EQ(set.GetClassAt(0)->GetId(), 0);
    EXPECT_EQ(set.GetNextId(), 1);
    set.AddClass("A");
    set.AddClass("B");
    set.AddClass("C");
    set.RemoveClassAt(1); // ids 0, 2, 3 remain; next id 4
    set.AddClass("D");    // id 4, next 5
    set.RemoveClassAt(0); // ids 2, 3, 4
    ASSERT_EQ(set.GetNextId(), 5);

    CExrClassesData copy;
    copy = set;
    ASSERT_EQ(copy.GetCount(), 3);
    EXPECT_EQ(copy.GetClassAt(0)->GetId(), 2);
    EXPECT_EQ(copy.GetClassAt(1)->GetId(), 3);
    EXPECT_EQ(copy.GetClassAt(2)->GetId(), 4);
    EXPECT_EQ(copy.GetClassAt(2)->GetName(), "D");
    EXPECT_EQ(copy.GetNextId(), 8);
    EXPECT_NE(copy.GetClassAt(0), set.GetClassAt(0));

    // Lookups: the next id itself is searched, one above it and negatives are not.
    CExrClassesData fresh;
    fresh.GetClassAt(0)->SetId(1);
    EXPECT_NE(fresh.FindClassById(1), nullptr);
    EXPECT_EQ(fresh.FindClassById(2), nullptr);
    EXPECT_EQ(fresh.FindClassById(-1), nullptr);
    EXPECT_EQ(fresh.FindClassIndexById(1), 0);
    EXPECT_EQ(fresh.FindClassIndexById(5), -1);
    EXPECT_EQ(fresh.GetClassAt(1), nullptr);
    fresh.RemoveClassAt(3);
    EXPECT_EQ(fresh.GetCount(), 1);
}

TEST(ExrClassRequests, LookupsEditsAndTexts)
{
    CExrClassesData set;
    CExrClassReqCodes& hub = *set.GetClassAt(0);
    EXPECT_EQ(hub.GetRequestName(0x2301), "Clear Port Feature");
    EXPECT_EQ(hub.GetRequestName(0x2399), "");
    EXPECT_EQ(hub.GetTypeCode(8), 0xA30A);
    EXPECT_EQ(hub.GetTypeCode(10), -1);

    int index = 7;
    EXPECT_TRUE(hub.FindRequestByTypeCode("A30A", index));
    EXPECT_EQ(index, 8);
    EXPECT_FALSE(hub.FindRequestByTypeCode("a30a", index)) << "the text is compared as given";
    EXPECT_EQ(index, -1);

    hub.AddRequest("Lower", "a3ff000000000000");
    EXPECT_TRUE(hub.FindRequestByTypeCode("A3FF", index)) << "setup digits are upper-cased";
    EXPECT_EQ(index, 10);

    EXPECT_EQ(hub.GetSetupText(3, 2), "A000000000000400");
    EXPECT_EQ(hub.GetSetupText(3, 0x104), "1010" + std::string(4 * 12, '0') + "0100" + std::string(8, '0'));
    EXPECT_EQ(hub.GetSetupText(11, 2), "");

    EXPECT_TRUE(hub.SetRequest(0, "Renamed", "2001000000000001"));
    EXPECT_FALSE(hub.SetRequest(11, "X", "Y"));
    EXPECT_TRUE(hub.RemoveRequest(1));
    EXPECT_FALSE(hub.RemoveRequest(-1));
    CString name, setup;
    EXPECT_TRUE(hub.GetRequest(1, name, setup));
    EXPECT_EQ(name, "Get Class Descriptor");
    EXPECT_EQ(hub.GetRequestNameAt(0), "Renamed");

    CExrClassReqCodes copy;
    copy.AddRequest("stale", "0000000000000000");
    copy = hub;
    EXPECT_EQ(copy.GetId(), 0);
    EXPECT_EQ(copy.GetName(), "HUB");
    EXPECT_EQ(copy.GetRequestCount(), 10);
    EXPECT_EQ(copy.GetRequestNameAt(0), "Renamed");
}

} // namespace
