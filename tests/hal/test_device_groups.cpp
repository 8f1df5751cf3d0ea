#include "hal/ZEMDeviceGroup.h"

#include "platform/Exceptions.h"

#include "support/ArchiveBytes.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

using testsupport::Bytes;
using testsupport::Concat;
using testsupport::Le32;
using testsupport::ShortString;

constexpr LONGLONG kUsb = 0x0200000A1B2C3D4ELL;
constexpr LONGLONG kParallel = 0x0800010000000000LL;
const LONGLONG kSigned = static_cast<LONGLONG>(0x8000FFFEFDFCFBFAULL);

// A zero, the name, the count, then each identifier's upper and lower
// halves.
const Bytes kPair = Concat({Le32(0), ShortString("Pair"), Le32(3), Le32(0x0200000A), Le32(0x1B2C3D4E),
                            Le32(0x08000100), Le32(0), Le32(0x8000FFFE), Le32(0xFDFCFBFA)});

TEST(DeviceGroups, TheStoredFormIsNameCountAndIdentifiersHighHalfFirst)
{
    CZEMDeviceGroup group;
    group.SetZEMGroupName("Pair");
    group.SetZEMGruopMode(ZEM_GROUP_MODE_1);
    group.SetIsSelected(1);
    for (LONGLONG id : {kUsb, kParallel, kSigned})
        group.SetZEMGroupDeviceID(id);
    const Bytes stored = testsupport::StoreBytes([&](CArchive& ar) { group.Serialize(ar); });
    EXPECT_EQ(stored, kPair);
    EXPECT_EQ(stored.size(), 4u + 5u + 4u + 3u * 8u);

    // Read into a fresh group: the same identifiers in order, the mode and
    // the selection not stored.
    CZEMDeviceGroup loaded;
    EXPECT_EQ(testsupport::LoadBytes(kPair, [&](CArchive& ar) { loaded.Serialize(ar); }), 0u);
    EXPECT_EQ(loaded.GetZEMGroupName(), "Pair");
    ASSERT_EQ(loaded.GetNumOfDevices(), 3);
    EXPECT_EQ(loaded.GetZEMGroupDeviceID(0), kUsb);
    EXPECT_EQ(loaded.GetZEMGroupDeviceID(1), kParallel);
    EXPECT_EQ(loaded.GetZEMGroupDeviceID(2), kSigned);
    EXPECT_EQ(loaded.GetZEMGroupMode(), ZEM_GROUP_MODE_0);
    EXPECT_EQ(loaded.IsSelected(), 0);

    // Loading appends to what the group holds; the zero word is not checked.
    Bytes other = kPair;
    other[0] = 0x7F;
    testsupport::LoadBytes(other, [&](CArchive& ar) { loaded.Serialize(ar); });
    EXPECT_EQ(loaded.GetNumOfDevices(), 6);
    EXPECT_EQ(loaded.GetZEMGroupDeviceID(5), kSigned);
}

TEST(DeviceGroups, ACountBeyondTheStoredIdentifiersIsRefused)
{
    Bytes cut = kPair;
    cut.resize(cut.size() - 4);
    CZEMDeviceGroup group;
    EXPECT_THROW(testsupport::LoadBytes(cut, [&](CArchive& ar) { group.Serialize(ar); }), CArchiveException);
    EXPECT_EQ(group.GetNumOfDevices(), 0);
    Bytes huge = Concat({Le32(0), ShortString("X"), Le32(0x40000000)});
    EXPECT_THROW(testsupport::LoadBytes(huge, [&](CArchive& ar) { group.Serialize(ar); }), CArchiveException);
    EXPECT_EQ(group.GetNumOfDevices(), 0);
}

TEST(DeviceGroups, IdentifiersAreKeptInInsertionOrder)
{
    // The class is created by its name, as archives of groups do.
    std::unique_ptr<CObject> made(CRuntimeClass::CreateObject("CZEMDeviceGroup"));
    ASSERT_NE(made, nullptr);
    auto* group = dynamic_cast<CZEMDeviceGroup*>(made.get());
    ASSERT_NE(group, nullptr);
    EXPECT_EQ(group->GetZEMGroupName(), "");
    for (LONGLONG id : {kUsb, kParallel, kSigned})
        group->SetZEMGroupDeviceID(id);
    EXPECT_EQ(group->GetZEMGroupDeviceID(3), -1);
    EXPECT_EQ(group->GetZEMGroupDeviceID(-1), -1);
    group->RemoveDevice(1);
    ASSERT_EQ(group->GetNumOfDevices(), 2);
    EXPECT_EQ(group->GetZEMGroupDeviceID(1), kSigned);
    group->RemoveDevice(5);
    EXPECT_EQ(group->GetNumOfDevices(), 2);
}

} // namespace
