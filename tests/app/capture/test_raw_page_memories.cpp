// A page's raw capture memories: written to the sample file with their
// protocol-error words only when one is set, read back into the store's
// views (older packed pages expanded), checked against what the file holds
// before anything is read; uploaded from the run engine's windows (a range
// that wraps round the ring included); the diagnostic reload and its hex
// dump in the user's log folder; the RAM-format file.
#include "app/hardware/MemoryImages.h"
#include "platform/Archive.h"
#include "platform/MessageBox.h"
#include "platform/Progress.h"
#include "support/StoreFixture.h"
#include "support/UserDataFolder.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>

using namespace capture_test;

namespace {

using Bytes = std::vector<BYTE>;

class RawMemoriesTest : public ::testing::Test, public CStoreFixture
{
};

TEST_F(RawMemoriesTest, ErrorWordsAreWrittenOnlyWhenOneIsSet)
{
    // A capture with a CRC error on one packet, and one without errors.
    for (const bool withError : {false, true}) {
        CCaptureBuilder script;
        script.Sof(10, kFull);
        script.Token(kOut, 3, 1, kFull);
        SPacketOptions o;
        o.errors = withError ? kErrCrc16 : 0;
        script.Data(kData0, {1, 2, 3, 4}, kFull, o);
        script.Handshake(kAck, kFull);
        script.Finish();
        CSamplingRam port1;
        CProtocolErrorRam errors;
        ASSERT_TRUE(script.Install(port1, 1));
        ASSERT_TRUE(script.InstallErrors(errors));

        CTraceStore store;
        CMemFile file;
        file.SetFilePath("page.smp");
        store.SetSampleFile(&file);
        CTracePage page;
        page.m_nState = CTracePage::StateReading;
        page.SetPort1Memory(&port1);
        page.SetErrorMemory(&errors);
        DWORD offset = 0;
        ASSERT_TRUE(store.WriteRawPage(&page, nullptr, &offset));
        const DWORD port1Bytes = static_cast<DWORD>(port1.GetUsedBytes());
        EXPECT_EQ(page.m_dwPort1Bytes, port1Bytes);
        EXPECT_EQ(page.m_dwErrorBytes, static_cast<DWORD>(errors.GetUsedBytes()));
        EXPECT_EQ(page.m_nHasErrors, withError ? 1 : 0);
        EXPECT_EQ(page.GetSummary().GetErrorMask(), withError ? kErrCrc16 : 0u);
        EXPECT_EQ(offset, port1Bytes + (withError ? page.m_dwErrorBytes : 0));
        EXPECT_EQ(file.GetLength(), offset);
        EXPECT_EQ(std::memcmp(file.GetData(), port1.GetBuffer(), port1Bytes), 0);
        EXPECT_GT(page.GetItemWordCount(), 0);  // the page memory decoder ran

        // Read back: an error memory of the page's size, cleared when no
        // word was set.
        page.m_nState = CTracePage::StateReleased;
        ASSERT_TRUE(store.LoadRawPage(&page));
        const CProtocolErrorRam* back = page.GetErrorMemory();
        ASSERT_NE(back, nullptr);
        ASSERT_EQ(back->GetUsedBytes(), errors.GetUsedBytes());
        EXPECT_EQ(std::memcmp(back->GetBuffer(), errors.GetBuffer(), static_cast<size_t>(errors.GetUsedBytes())), 0);
        EXPECT_EQ(std::memcmp(page.GetPort1Memory()->GetBuffer(), port1.GetBuffer(), port1Bytes), 0);
        ASSERT_NE(page.GetTransfers(), nullptr);
        EXPECT_GT(page.GetTransfers()->GetCount(), 0);

        // Written back from what was read, the page gives the same bytes.
        CMemFile again;
        page.m_nState = CTracePage::StateReading;
        CArchive ar(&again, CArchive::store);
        DWORD at = 0;
        ASSERT_TRUE(store.WriteRawPage(&page, &ar, &at));
        ar.Close();
        EXPECT_EQ(Bytes(again.GetData(), again.GetData() + again.GetLength()),
                  Bytes(file.GetData(), file.GetData() + file.GetLength()));
    }
}

TEST(RawMemories, WhatIsWrittenOnceIsNotWrittenAgainAndNothingIsWrittenWithoutAFile)
{
    CTraceStore store;
    CMemFile file;
    CArchive ar(&file, CArchive::store);
    CTracePage page;
    DWORD offset = 0x100;
    for (const BYTE state : {CTracePage::StateWritten, CTracePage::StateReleased}) {
        page.m_nState = state;
        EXPECT_TRUE(store.WriteRawPage(&page, &ar, &offset));
    }
    EXPECT_EQ(offset, 0x100u);
    // Neither an archive nor a sample file.
    page.m_nState = CTracePage::StateBuilt;
    EXPECT_FALSE(store.WriteRawPage(&page, nullptr, &offset));
    ar.Abort();
}

// A page of the older format: 7-byte records, each packet record followed
// by its further data bytes as 2-byte units, and 16-bit error words.
TEST(RawMemories, AnOlderPackedPageIsExpandedWhenItIsReadBack)
{
    const Bytes packed = {
        0x10, 0x02, 1, 2, 3, 4, 5,   // an event record (kind nibble 2)
        0xA5, 0x00, 6, 7, 8, 9, 10,  // a packet record
        0x11, 0x00,                  // two data units
        0x22, 0x10,                  //
        0x33, 0x01, 11, 12, 13, 14, 15,  // another event record
    };
    const Bytes errors16 = {0, 0, 1, 0, 0, 0, 0, 0x80, 0, 0};
    CMemFile file;
    file.SetFilePath("old.smp");
    const Bytes head(16, 0xCC);
    file.Write(head.data(), 16);
    file.Write(packed.data(), static_cast<UINT>(packed.size()));
    file.Write(errors16.data(), static_cast<UINT>(errors16.size()));

    CTraceStore store;
    store.SetSampleFile(&file);
    CTracePage page;
    page.m_nState = CTracePage::StateReleased;
    page.m_nRecordFormat = 0;
    page.m_dwDataOffset = 16;
    page.m_dwPort1Bytes = static_cast<DWORD>(packed.size());
    page.m_dwPort1ExpandedSize = 5 * 8;
    page.m_dwErrorBytes = static_cast<DWORD>(errors16.size());
    page.m_dwErrorExpandedSize = 5 * 4;
    page.m_nHasErrors = 1;
    ASSERT_TRUE(store.LoadRawPage(&page));

    const CSamplingRam* port1 = page.GetPort1Memory();
    ASSERT_NE(port1, nullptr);
    ASSERT_EQ(port1->GetUsedBytes(), 40);
    const Bytes expected = {
        0x10, 0x02, 1, 2, 3, 4, 5, 0,      //
        0xA5, 0x00, 6, 7, 8, 9, 10, 0,     //
        0x11, 0, 0, 0, 0, 0, 0, 0,         // a unit: its first byte, the kind nibble cleared
        0x22, 0, 0, 0, 0, 0, 0, 0,         //
        0x33, 0x01, 11, 12, 13, 14, 15, 0,  //
    };
    EXPECT_EQ(Bytes(port1->GetBuffer(), port1->GetBuffer() + 40), expected);
    const CProtocolErrorRam* errors = page.GetErrorMemory();
    ASSERT_NE(errors, nullptr);
    ASSERT_EQ(errors->GetUsedBytes(), 20);
    const Bytes expectedErrors = {0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0x80, 0, 0, 0, 0, 0, 0};
    EXPECT_EQ(Bytes(errors->GetBuffer(), errors->GetBuffer() + 20), expectedErrors);
}

TEST(RawMemories, PageDataTheFileCannotHoldGivesAClearErrorBeforeAnythingIsRead)
{
    const Bytes data(64, 0);
    struct Case
    {
        const char* what;
        DWORD offset;
        DWORD port1;
        DWORD port2;
        DWORD errors;
        int hasErrors;
        int format;
        DWORD expanded;
        int cause;
    };
    const DWORD huge = 0xFFFFFFF0;
    const Case cases[] = {
        {"port-1 bytes beyond the end", 0, 72, 0, 0, 0, 1, 0, CArchiveException::endOfFile},
        {"data beyond the end", 60, 8, 0, 0, 0, 1, 0, CArchiveException::endOfFile},
        {"port-2 bytes beyond the end", 0, 16, 56, 0, 0, 1, 0, CArchiveException::endOfFile},
        {"error words beyond the end", 0, 32, 0, 40, 1, 1, 0, CArchiveException::endOfFile},
        {"more port-1 records than a board has", 0, huge, 0, 0, 0, 1, 0, CArchiveException::genericException},
        {"more error words than records", 0, 16, 0, huge, 0, 1, 0, CArchiveException::genericException},
        {"an older page that expands too far", 0, 16, 0, 0, 0, 0, huge, CArchiveException::genericException},
        {"a page never written", CTraceStore::kNoData, 16, 0, 0, 0, 1, 0, CArchiveException::genericException},
    };
    for (const Case& c : cases) {
        CMemFile file;
        file.SetFilePath("damaged.smp");
        file.Write(data.data(), static_cast<UINT>(data.size()));
        CTraceStore store;
        store.SetSampleFile(&file);
        CTracePage page;
        page.m_nState = CTracePage::StateReleased;
        page.m_dwDataOffset = c.offset;
        page.m_dwPort1Bytes = c.port1;
        page.m_dwPort2Bytes = c.port2;
        page.m_dwErrorBytes = c.errors;
        page.m_nHasErrors = c.hasErrors;
        page.m_nRecordFormat = c.format;
        page.m_dwPort1ExpandedSize = c.expanded;
        int cause = -1;
        try {
            store.BuildPage(&page);
        } catch (const CArchiveException& e) {
            cause = e.m_cause;
            EXPECT_EQ(e.m_strFileName, "damaged.smp");
        }
        EXPECT_EQ(cause, c.cause) << c.what;
        EXPECT_EQ(page.m_nState, CTracePage::StateReleased) << c.what;
        EXPECT_EQ(page.GetTransfers(), nullptr) << c.what;
    }
}

TEST_F(RawMemoriesTest, APageWhoseRangeWrapsRoundTheRingIsUploadedWhole)
{
    // The capture ends past the end of the sample memory: the board's
    // memory of 0x2000000 records in simulation, addresses 0 to 0x2000000.
    const DWORD ring = 0x2000001;
    ScriptTraffic(m_script, 12000, 61);
    Place(4000, ring - 6000, ring);
    auto doc = FreshDocument();
    CTraceStore& store = doc->GetStore();
    int wrapped = -1;
    for (int p = 0; p < store.GetPageCount(); ++p) {
        if (store.GetPage(p)->m_nPort1Start > store.GetPage(p)->m_nPort1End)
            wrapped = p;
    }
    ASSERT_GE(wrapped, 1);
    CTracePage& page = *store.GetPage(wrapped);
    ASSERT_TRUE(store.UploadPage(&page));
    // end - start + memory size + 2 records.
    const LONGLONG count = static_cast<LONGLONG>(page.m_nPort1End) - page.m_nPort1Start + 0x2000000 + 2;
    EXPECT_EQ(static_cast<LONGLONG>(page.m_dwPort1Bytes), count * 8);
    EXPECT_EQ(static_cast<LONGLONG>(page.m_dwErrorBytes), count * 4);
    const BYTE* records = page.GetPort1Memory()->GetBuffer();
    for (LONGLONG i = 0; i < count; i += 97) {
        ULONGLONG r = 0;
        std::memcpy(&r, records + i * 8, 8);
        EXPECT_EQ(r, m_engine.RecordAt(page.m_nPort1Start + i)) << i;
    }
    // The views point into the run engine's window: nothing is copied.
    EXPECT_TRUE(page.GetPort1Memory()->IsView());
    EXPECT_EQ(store.GetUploadFirst(), wrapped);
    EXPECT_EQ(store.GetUploadLast(), wrapped);  // a window never runs over the end of a block
}

TEST_F(RawMemoriesTest, APageOfTheLastWindowIsNotReadAgain)
{
    Capture(30000, 71, 3000);
    auto doc = FreshDocument();
    CTraceStore& store = doc->GetStore();
    ASSERT_TRUE(store.UploadPage(store.GetPage(0)));
    const int last = store.GetUploadLast();
    ASSERT_GT(last, 0);
    ASSERT_LT(last, store.GetPageCount() - 1);
    m_engine.ClearReads();
    ASSERT_TRUE(store.UploadPage(store.GetPage(last)));
    EXPECT_TRUE(m_engine.SampleReads().empty());
    // Its slice of the window: its own records, at its place.
    const CTracePage& page = *store.GetPage(last);
    ULONGLONG first = 0;
    std::memcpy(&first, page.GetPort1Memory()->GetBuffer(), 8);
    EXPECT_EQ(first, m_engine.RecordAt(page.m_nPort1Start));
    EXPECT_EQ(page.m_dwPort1Bytes, static_cast<DWORD>(page.m_nPort1End - page.m_nPort1Start + 1) * 8);
    EXPECT_EQ(page.m_nStartRecord, -1);
    // The next page starts a window of its own.
    ASSERT_TRUE(store.UploadPage(store.GetPage(last + 1)));
    ASSERT_EQ(m_engine.SampleReads().size(), 1u);
    EXPECT_EQ(m_engine.SampleReads()[0].first, store.GetPage(last + 1)->m_nPort1Start);
}

TEST_F(RawMemoriesTest, TheRamFormatFileHoldsTheHeaderAndEveryWindow)
{
    const std::string path = (std::filesystem::temp_directory_path() / "ostrelva-ram.ram").string();
    auto fileBytes = [&] {
        const std::string text = testsupport::ReadFile(path);
        return Bytes(text.begin(), text.end());
    };
    auto header = [](DWORD trigger) {
        Bytes h(8, 0);
        std::memcpy(h.data(), &trigger, 4);
        return h;
    };
    auto recordsBytes = [&](LONG first, LONG count) {
        Bytes out;
        for (LONG i = 0; i < count; ++i) {
            const ULONGLONG r = m_engine.RecordAt(first + i);
            for (int k = 0; k < 8; ++k)
                out.push_back(static_cast<BYTE>(r >> (8 * k)));
        }
        return out;
    };

    // One page: the header and that page's window.
    ScriptMixedSession(m_script);
    Place(1000000);
    {
        auto doc = FreshDocument();
        ASSERT_EQ(doc->GetStore().GetPageCount(), 1);
        ASSERT_TRUE(doc->GetStore().SaveRamFormat(path.c_str()));
        const CTracePage& page = *doc->GetStore().GetPage(0);
        Bytes expected = header(m_engine.m_nTriggerAddress);
        const Bytes records = recordsBytes(page.m_nPort1Start, page.m_nPort1End - page.m_nPort1Start + 1);
        expected.insert(expected.end(), records.begin(), records.end());
        EXPECT_EQ(fileBytes(), expected);
    }

    // Many pages: the windows one after another, the last page included.
    m_script = CCaptureBuilder();
    ScriptTraffic(m_script, 180000, 67);  // more than 1 MB of records
    Place(20000);
    {
        auto doc = FreshDocument();
        CTraceStore& store = doc->GetStore();
        platform::ScriptedProgress progress;
        m_engine.ClearReads();
        ASSERT_TRUE(store.SaveRamFormat(path.c_str()));
        const auto& reads = m_engine.SampleReads();
        ASSERT_GT(reads.size(), 1u);
        EXPECT_EQ(reads.back().first + reads.back().count - 1, store.GetPage(store.GetPageCount() - 1)->m_nPort1End);
        Bytes expected = header(m_engine.m_nTriggerAddress);
        for (const CBoardRunEngine::SRead& read : reads) {
            const Bytes records = recordsBytes(read.first, read.count);
            expected.insert(expected.end(), records.begin(), records.end());
        }
        EXPECT_EQ(fileBytes(), expected);
        ASSERT_EQ(progress.OpenCount(), 1u);
        EXPECT_EQ(progress.Record(0).options.text, CTraceStore::kTextSavingRam);
        EXPECT_EQ(progress.Record(0).positions.back(), static_cast<UINT>(store.GetPageCount() - 1));

        // A failing board read, and a cancel, give FALSE and let the
        // engine's memory go.
        m_engine.FailAfter(2);
        EXPECT_FALSE(store.SaveRamFormat(path.c_str()));
        EXPECT_EQ(m_engine.GetRawSampleImage(), nullptr);
        m_engine.FailAfter(-1);
        progress.CancelAfter(1);
        EXPECT_FALSE(store.SaveRamFormat(path.c_str()));
        EXPECT_EQ(m_engine.GetRawSampleImage(), nullptr);

        // A file that cannot be created.
        platform::ScriptedMessageBoxes boxes;
        EXPECT_FALSE(store.SaveRamFormat("/nonexistent-folder/out.ram"));
        ASSERT_EQ(boxes.Count(), 1u);
        EXPECT_EQ(boxes.Last().text, CTraceStore::kTextCannotCreate);
        EXPECT_EQ(boxes.Last().caption, CTraceStore::kCaptionWarning);
        // No run engine: nothing to save.
        store.SetRunEngine(nullptr);
        EXPECT_FALSE(store.SaveRamFormat(path.c_str()));
    }
    std::remove(path.c_str());
}

TEST_F(RawMemoriesTest, TheDiagnosticReloadDumpsThePageOnlyIntoTheUsersLogFolder)
{
    testsupport::CUserDataFolder folder;
    CCaptureBuilder& b = m_script;
    b.Sof(1, kFull);
    b.Sof(2, kFull);
    b.Finish();
    Place(1000);
    auto doc = FreshDocument();
    ASSERT_TRUE(doc->GetStore().LoadPage(0, 2));
    // The program has no log folder: no dump.
    EXPECT_FALSE(doc->GetStore().ReloadRawPage(doc->GetStore().GetPage(0)));
    EXPECT_FALSE(std::filesystem::exists(folder.Logs() / CTraceStore::kReloadLogName));

    std::filesystem::create_directories(folder.Logs());
    m_host.debugLogDir = CString((folder.Logs().string() + "/").c_str());
    CTracePage& page = *doc->GetStore().GetPage(0);
    ASSERT_TRUE(doc->GetStore().ReloadRawPage(&page));
    ASSERT_TRUE(doc->GetStore().ReloadRawPage(&page));  // appended
    std::string text = " ----- Pos In File: 0x40 --- Size: 0x";
    char size[16];
    std::snprintf(size, sizeof(size), "%x", page.m_dwPort1Bytes);
    text += size;
    text += " \r\n ";
    const BYTE* bytes = page.GetPort1Memory()->GetBuffer();
    for (DWORD i = 0; i < page.m_dwPort1Bytes; ++i) {
        char b8[8];
        std::snprintf(b8, sizeof(b8), " %x ", bytes[i]);
        if (i % 8 == 0)
            text += "\r\n";
        text += b8;
    }
    const std::string line80(80, '=');
    const std::string one = "\r\n" + line80 + "\r\n\r\n" + std::string(32, '=') + " Loaded Page NO: 0 " +
                            std::string(35, '=') + "\r\n\r\n" + line80 + "\r\n" + text;
    EXPECT_EQ(testsupport::ReadFile(folder.Logs() / CTraceStore::kReloadLogName), one + one);
    EXPECT_EQ(page.GetPort1Memory()->GetUsedBytes(), static_cast<int>(page.m_dwPort1Bytes));
}

} // namespace
