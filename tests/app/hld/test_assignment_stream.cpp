// The decoder assignment stream byte by byte, as it is stored in sample
// files: a set written with its records and class tags, an entry of the
// oldest schema read with its defaults, and the endpoint lookups.
#include "app/hld/HLDAssginProtocolsData.h"
#include "app/model/HLDProtocolEndPoints.h"

#include "support/ArchiveBytes.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

using testsupport::Bytes;
using testsupport::Le16;
using testsupport::Le32;

Bytes operator+(Bytes a, const Bytes& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

Bytes Text(const char* text)
{
    Bytes b;
    for (const char* c = text; *c; ++c)
        b.push_back(static_cast<BYTE>(*c));
    return b;
}

// A class's first record in an archive: the new-class tag, the schema, the
// name's length and the name.
Bytes NewClass(WORD schema, const char* name)
{
    return Le16(0xFFFF) + Le16(schema) + Le16(static_cast<WORD>(std::strlen(name))) + Text(name);
}

TEST(AssignmentStream, ASetIsStoredAsItsRecordsOfSchemaZeroAndThree)
{
    CHLDAssginProtocolsData set;
    set.m_dwReserved = 0x01020304;
    CByteArray endpoints;
    CByteArray directions;
    endpoints.Add(0);
    endpoints.Add(3);
    directions.Add(0);
    directions.Add(1);
    set.AddProtocol(2, endpoints, directions, 5);
    SUserAssignment user;
    user.endpoints.Add(1);
    user.directions.Add(2);
    user.identifiers.Add("Out");
    user.scriptPath = "a.asl";
    CHLDProtocolEndPoints* script = set.AddUserProtocol(2, user);
    ASSERT_EQ(set.GetDeviceCount(), 1) << "the device record of the address takes both";
    EXPECT_FALSE(script->HasUnboundEndpoint());

    const Bytes stored = testsupport::StoreBytes([&](CArchive& ar) { set.Serialize(ar); });
    const Bytes expected = Le32(0x01020304) + Le16(1) + NewClass(0, "CHLDDeviceProtocols") + Bytes{2} + Le16(2) +
                           NewClass(3, "CHLDProtocolEndPoints") +
                           // type 5, endpoints 0 and 3, no script, directions, no identifiers
                           Le32(5) + Le16(2) + Bytes{0, 3} + Bytes{0} + Le16(2) + Bytes{0, 1} + Le16(0) +
                           // the class again: its index in the archive's table
                           Le16(0x8000 | 3) +
                           Le32(static_cast<DWORD>(-1)) + Le16(1) + Bytes{1} + Bytes{5} + Text("a.asl") + Le16(1) +
                           Bytes{2} + Le16(1) + Bytes{3} + Text("Out");
    EXPECT_EQ(stored, expected);

    CHLDAssginProtocolsData loaded;
    EXPECT_EQ(testsupport::LoadBytes(stored, [&](CArchive& ar) { loaded.Serialize(ar); }), 0u);
    EXPECT_TRUE(loaded.IsEqual(set));
    EXPECT_EQ(loaded.m_dwReserved, 0x01020304u);
}

TEST(AssignmentStream, AnEntryOfSchemaZeroTakesItsDefaults)
{
    const Bytes old = Le32(0) + Le16(1) + NewClass(0, "CHLDDeviceProtocols") + Bytes{7} + Le16(1) +
                      NewClass(0, "CHLDProtocolEndPoints") + Le32(6) + Le16(2) + Bytes{0, 0x81};
    CHLDAssginProtocolsData set;
    EXPECT_EQ(testsupport::LoadBytes(old, [&](CArchive& ar) { set.Serialize(ar); }), 0u);
    ASSERT_EQ(set.GetDeviceCount(), 1);
    EXPECT_EQ(set.GetDevice(0)->GetAddress(), 7);
    CHLDProtocolEndPoints* entry = set.GetDevice(0)->GetProtocol(0);
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->GetProtocolType(), 6);
    EXPECT_EQ(entry->GetScriptPath(), "");
    ASSERT_EQ(entry->GetEndpointCount(), 2);
    BYTE direction = 9;
    EXPECT_EQ(entry->GetEndpoint(1, direction), 0x81);
    EXPECT_EQ(direction, 0) << "either direction";
    EXPECT_EQ(entry->GetEndpointIds().GetSize(), 2);
    // Matched in both directions; an unbound endpoint other than 0 waits
    // for its script identifier.
    EXPECT_TRUE(entry->IsEndpointAssigned(0x81, 1));
    EXPECT_TRUE(entry->IsEndpointAssigned(0x81, 2));
    EXPECT_TRUE(entry->HasUnboundEndpoint());
}

TEST(AssignmentStream, EndpointLookups)
{
    CHLDProtocolEndPoints entry;
    entry.AddEndpoint(2, 2);
    EXPECT_FALSE(entry.IsEndpointAssigned(2, 1));
    EXPECT_TRUE(entry.IsEndpointAssigned(2, 0));
    EXPECT_TRUE(entry.IsEndpointAssigned(2, 2));
    EXPECT_FALSE(entry.HasUnboundEndpoint()) << "no identifiers at all: a built-in decoder's entry";
    entry.GetEndpointIds().Add("");
    EXPECT_TRUE(entry.HasUnboundEndpoint());
    CHLDProtocolEndPoints bare;
    bare.GetEndpoints().Add(1);
    EXPECT_FALSE(bare.IsEndpointAssigned(1, 0)) << "endpoints without directions match nothing";
}

} // namespace
