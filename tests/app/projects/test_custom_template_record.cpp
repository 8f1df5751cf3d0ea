// The template record of a custom project: which components count as
// enabled, what the accessors append and replace, and its stream.
#include "app/projects/CustomPrjTemplateInfo.h"
#include "platform/Archive.h"
#include "support/ArchiveBytes.h"

#include <gtest/gtest.h>

namespace {

using testsupport::Bytes;

// A component is enabled when it is listed and the state at its first place
// is 1; a missing state byte or a later duplicate never enables it.
TEST(CustomTemplateRecord, AComponentIsEnabledByTheStateAtItsFirstPlace)
{
    struct SCase
    {
        const char* what;
        std::vector<BYTE> states;
        std::vector<BYTE> ids;
        BYTE id;
        bool enabled;
    };
    const SCase cases[] = {
        {"selected", {2, 1, 0}, {0, 1, 2}, 1, true},
        {"not selected", {2, 1, 0}, {0, 1, 2}, 0, false},
        {"unavailable", {2, 1, 0}, {0, 1, 2}, 2, false},
        {"not listed", {1, 1, 1}, {0, 1, 2}, 6, false},
        {"no state byte for its place", {1, 1}, {0, 1, 4}, 4, false},
        {"no states at all", {}, {5}, 5, false},
        {"listed twice, first place selected", {1, 2, 2}, {3, 0, 3}, 3, true},
        {"listed twice, first place not selected", {2, 1, 1}, {3, 0, 3}, 3, false},
        {"listed twice, first place without state", {1, 2}, {0, 1, 6, 6}, 6, false},
        {"kind 1 list, advanced performance", {1, 0, 1, 0, 1}, {6, 7, 2, 3, 5}, 6, true},
        {"kind 1 list, easy performance", {1, 0, 1, 0, 1}, {6, 7, 2, 3, 5}, 7, false},
    };
    for (const SCase& c : cases) {
        CCustomPrjTemplateInfo info;
        info.AddComponentStates(c.states);
        info.AddComponentIds(c.ids);
        EXPECT_EQ(info.IsComponentEnabled(c.id), c.enabled) << c.what;
    }
}

TEST(CustomTemplateRecord, AddingAppendsAndCopyingReplacesEverythingButTheVersion)
{
    CCustomPrjTemplateInfo info;
    info.AddComponentIds({0, 1});
    info.AddComponentIds({2});
    info.AddComponentStates({1});
    info.AddComponentStates({2, 1});
    EXPECT_EQ(info.GetComponentIds(), (std::vector<BYTE>{0, 1, 2}));
    EXPECT_EQ(info.GetComponentStates(), (std::vector<BYTE>{1, 2, 1}));
    // The state array is the record's own, not a copy.
    info.GetComponentStates()[1] = 1;
    EXPECT_TRUE(info.IsComponentEnabled(1));

    info.SetName("Mine");
    info.SetProjectKind(3);
    info.SetSource(77);
    info.SetLaunchMode(1);
    info.SetSelectedKind(2);
    info.m_wVersion = 9;

    CCustomPrjTemplateInfo copy;
    copy.AddComponentIds({7, 7, 7, 7, 7});
    copy.AddComponentStates({2, 2, 2, 2, 2, 2});
    copy = info;
    EXPECT_EQ(copy.GetComponentIds(), info.GetComponentIds());
    EXPECT_EQ(copy.GetComponentStates(), info.GetComponentStates());
    EXPECT_EQ(copy.GetName(), CString("Mine"));
    EXPECT_EQ(copy.GetProjectKind(), 3u);
    EXPECT_EQ(copy.GetSource(), 77u);
    EXPECT_EQ(copy.GetLaunchMode(), 1u);
    EXPECT_EQ(copy.GetSelectedKind(), 2u);
    EXPECT_EQ(copy.m_wVersion, 0) << "the version word is not copied";
}

// Reading replaces both arrays with what the stream holds.
TEST(CustomTemplateRecord, ReadingReplacesBothArrays)
{
    CCustomPrjTemplateInfo written;
    written.AddComponentStates({1, 2});
    written.AddComponentIds({4, 5});
    written.SetName("T");
    const Bytes bytes = testsupport::StoreBytes([&](CArchive& ar) { written.Serialize(ar); });

    CCustomPrjTemplateInfo read;
    read.AddComponentStates({0, 0, 0, 0});
    read.AddComponentIds({9, 9, 9});
    EXPECT_EQ(testsupport::LoadBytes(bytes, [&](CArchive& ar) { read.Serialize(ar); }), 0u);
    EXPECT_EQ(read.GetComponentStates(), (std::vector<BYTE>{1, 2}));
    EXPECT_EQ(read.GetComponentIds(), (std::vector<BYTE>{4, 5}));
    EXPECT_EQ(read.GetName(), CString("T"));
}

} // namespace
