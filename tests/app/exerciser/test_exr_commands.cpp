// The easy exerciser's command and command list: their stored bytes, what
// loading refuses, copies and the limits of the list.
#include "app/exerciser/ExrCommand.h"
#include "platform/Archive.h"
#include "platform/Exceptions.h"
#include "platform/File.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using Bytes = std::vector<BYTE>;

Bytes Concat(std::initializer_list<Bytes> parts)
{
    Bytes out;
    for (const Bytes& p : parts)
        out.insert(out.end(), p.begin(), p.end());
    return out;
}

template <class T>
Bytes Store(T& object)
{
    CMemFile f;
    CArchive ar(&f, CArchive::store);
    object.Serialize(ar);
    ar.Close();
    return Bytes(f.GetData(), f.GetData() + f.GetLength());
}

template <class T>
void Load(const Bytes& bytes, T& object)
{
    CMemFile f;
    f.Write(bytes.data(), static_cast<UINT>(bytes.size()));
    f.SeekToBegin();
    CArchive ar(&f, CArchive::load);
    object.Serialize(ar);
    ar.Close();
}

CExrCommand Sample()
{
    CExrCommand c;
    c.m_nAddress = 0x12;
    c.m_nNewAddress = 0x34;
    c.m_nEndpoint = 0x05;
    c.m_nEndpointType = 0x02;
    const BYTE data[] = {0xAA, 0xBB};
    c.SetData(data, 2);
    c.m_nBusSpeed = 1;
    c.m_nDeviceSpeed = 0;
    c.m_nRequest = 0x8006;
    c.m_nDescriptorType = 2;
    c.m_nPort = 3;
    c.m_nSelector = 0x0102;
    c.m_nConfiguration = 0x0304;
    c.m_nHub = 1;
    c.m_nPacketCount = 0x10;
    c.m_nLoopStart = 1;
    c.m_nLoopEnd = 0;
    c.m_nUseDataBlock = 0;
    c.m_nDataBlock = -1;
    return c;
}

const Bytes kSampleBytes = {
    0x01, 0x12, 0x34, 0x05, 0x02,   // format, address, new address, endpoint, endpoint type
    0x02, 0x00, 0x00, 0x00,         // data count
    0xAA, 0xBB,                     // data
    0x01, 0x00,                     // bus and device speed
    0x06, 0x80,                     // request code
    0x02, 0x03,                     // descriptor type, port
    0x02, 0x01, 0x04, 0x03,         // selector, configuration value
    0x01, 0x00, 0x00, 0x00,         // hub flag
    0x10, 0x00,                     // packet count
    0x01, 0x00, 0x00, 0x00,         // loop start
    0x00, 0x00, 0x00, 0x00,         // loop end
    0x00, 0x00, 0x00, 0x00,         // data-block flag
    0xFF, 0xFF, 0xFF, 0xFF,         // data-block index
};

TEST(ExrCommand, DefaultsAndStoredBytes)
{
    const CExrCommand fresh;
    EXPECT_EQ(fresh.m_nFormat, 1);
    EXPECT_EQ(fresh.m_nBusSpeed, 2);
    EXPECT_EQ(fresh.m_nDeviceSpeed, 2);
    EXPECT_EQ(fresh.m_nRequest, 0x8006);
    EXPECT_EQ(fresh.m_nDescriptorType, 1);
    EXPECT_EQ(fresh.GetData(), nullptr);

    CExrCommand sample = Sample();
    EXPECT_EQ(Store(sample), kSampleBytes);
    CExrCommand loaded;
    Load(kSampleBytes, loaded);
    EXPECT_TRUE(loaded == sample);

    // No data: the count alone, and a command loaded over one with data has
    // none afterwards.
    CExrCommand empty = Sample();
    empty.SetData(nullptr, 0);
    const Bytes stored = Store(empty);
    EXPECT_EQ(stored.size(), kSampleBytes.size() - 2);
    Load(stored, loaded);
    EXPECT_EQ(loaded.GetDataCount(), 0u);
    EXPECT_EQ(loaded.GetData(), nullptr);
}

TEST(ExrCommandList, StoredBytesAndStartModeByVersion)
{
    CExrCommandList list(1);
    EXPECT_EQ(list.GetVersion(), 2);
    EXPECT_EQ(list.GetStartMode(), 0u);
    CExrCommand sample = Sample();
    list.Add(&sample);
    list.SetStartMode(1);
    const Bytes golden = Concat({{0x02, 0x01, 0x01}, kSampleBytes, {0x01, 0x00, 0x00, 0x00}});
    EXPECT_EQ(Store(list), golden);

    // Version 2 brings its start mode back.
    CExrCommandList loaded(0);
    Load(golden, loaded);
    EXPECT_EQ(loaded.GetSpeed(), 1);
    EXPECT_EQ(loaded.GetStartMode(), 1u);
    ASSERT_EQ(loaded.GetCount(), 1);
    EXPECT_TRUE(*loaded.GetAt(0) == sample);

    // Version 1 has none: the list keeps the start mode it had, and its
    // present commands give way to the stored ones.
    CExrCommandList older(2);
    older.SetStartMode(7);
    older.Add(&sample);
    older.Add(&sample);
    Load(Concat({{0x01, 0x00, 0x01}, kSampleBytes}), older);
    EXPECT_EQ(older.GetVersion(), 1);
    EXPECT_EQ(older.GetSpeed(), 0);
    EXPECT_EQ(older.GetStartMode(), 7u);
    EXPECT_EQ(older.GetCount(), 1);
    // Stored again it is version 2.
    EXPECT_EQ(Store(older)[0], 0x02);
}

TEST(ExrCommandList, LoadingRefusesCountsTheFileCannotHold)
{
    struct Case
    {
        const char* what;
        Bytes bytes;
    };
    Bytes hugeData = kSampleBytes;
    hugeData[5] = hugeData[6] = hugeData[7] = hugeData[8] = 0xFF; // 4 GiB of data
    Bytes shortData = kSampleBytes;
    shortData[5] = 0x40; // 64 bytes, 41 left
    const Case cases[] = {
        {"a count of commands beyond the file", {0x02, 0x01, 0xC8, 0x01, 0x02}},
        {"a data count beyond the file", Concat({{0x02, 0x01, 0x01}, hugeData})},
        {"data cut short", Concat({{0x02, 0x01, 0x01}, shortData})},
        {"a command cut short", Concat({{0x02, 0x01, 0x01}, Bytes(kSampleBytes.begin(), kSampleBytes.end() - 3)})},
        {"no start mode", Concat({{0x02, 0x01, 0x01}, kSampleBytes, {0x01}})},
    };
    for (const Case& c : cases) {
        CExrCommandList list(1);
        CExrCommand keep = Sample();
        list.Add(&keep);
        bool refused = false;
        try {
            Load(c.bytes, list);
        } catch (const CArchiveException& e) {
            refused = e.m_cause == CArchiveException::endOfFile;
        }
        EXPECT_TRUE(refused) << c.what;
        EXPECT_GE(list.GetCount(), 1) << c.what << ": the commands it had are not lost";
    }
}

TEST(ExrCommandList, CopiesAreIndependent)
{
    CExrCommandList source(0);
    source.SetStartMode(1);
    CExrCommand sample = Sample();
    source.Add(&sample);
    CExrCommandList copy(2);
    copy = source;
    EXPECT_EQ(copy.GetSpeed(), 0);
    EXPECT_EQ(copy.GetStartMode(), 1u);
    ASSERT_EQ(copy.GetCount(), 1);
    const BYTE other[] = {1, 2, 3};
    copy.GetAt(0)->SetData(other, 3);
    copy.GetAt(0)->m_nAddress = 99;
    EXPECT_EQ(source.GetAt(0)->GetDataCount(), 2u);
    EXPECT_EQ(source.GetAt(0)->GetData()[0], 0xAA);
    EXPECT_EQ(source.GetAt(0)->m_nAddress, 0x12);
    // The list holds copies of what it is given, too.
    sample.m_nAddress = 1;
    EXPECT_EQ(source.GetAt(0)->m_nAddress, 0x12);
    const CExrCommandList constructed(source);
    EXPECT_TRUE(*constructed.GetAt(0) == *source.GetAt(0));
    EXPECT_NE(constructed.GetAt(0), source.GetAt(0));
}

TEST(ExrCommandList, IndexRulesAndTheLimitOfTheStoredCount)
{
    CExrCommandList list(1);
    CExrCommand a;
    a.m_nAddress = 1;
    CExrCommand b;
    b.m_nAddress = 2;
    EXPECT_FALSE(list.InsertAt(0, &a)) << "an empty list refuses every insertion";
    EXPECT_FALSE(list.Add(nullptr));
    EXPECT_TRUE(list.Add(&a));
    EXPECT_FALSE(list.InsertAt(1, &b)) << "after the last: only Add appends";
    EXPECT_FALSE(list.InsertAt(-1, &b));
    EXPECT_FALSE(list.InsertAt(0, nullptr));
    EXPECT_TRUE(list.InsertAt(0, &b));
    EXPECT_EQ(list.GetAt(0)->m_nAddress, 2);
    EXPECT_EQ(list.GetAt(1)->m_nAddress, 1);
    EXPECT_EQ(list.GetAt(2), nullptr);
    EXPECT_EQ(list.GetAt(-1), nullptr);
    list.RemoveAt(5);
    list.RemoveAt(0);
    ASSERT_EQ(list.GetCount(), 1);
    EXPECT_EQ(list.GetAt(0)->m_nAddress, 1);

    // 255 commands fit the stored count; the 256th is refused.
    while (list.GetCount() < CExrCommandList::kMaxCommands)
        ASSERT_TRUE(list.Add(&a));
    EXPECT_FALSE(list.Add(&a));
    EXPECT_FALSE(list.InsertAt(0, &b));
    EXPECT_EQ(list.GetCount(), 255);
    const Bytes stored = Store(list);
    EXPECT_EQ(stored[2], 0xFF);
    CExrCommandList loaded(1);
    Load(stored, loaded);
    EXPECT_EQ(loaded.GetCount(), 255);
    list.RemoveAll();
    EXPECT_EQ(list.GetCount(), 0);
}

} // namespace
