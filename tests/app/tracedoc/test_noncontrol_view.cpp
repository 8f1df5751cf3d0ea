// The non-control transfer view: data transactions of one endpoint
// gathered into transfers over splits that the store's transfers own, its
// pages over a captured trace, positions converted between the store and
// the view, and the lists freed exactly once.
#include "app/exerciser/EndpointConfig.h"
#include "app/model/DisplaySettings.h"
#include "app/tracedoc/NCXTransfers.h"
#include "app/tracedoc/TraceEngine.h"
#include "platform/Archive.h"
#include "platform/MessageBox.h"
#include "support/StoreFixture.h"
#include "support/TempFolder.h"
#include "support/TransferFixtures.h"
#include "support/UserDataFolder.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

using namespace capture_test;
using testsupport::AppendPlain;

namespace {

constexpr BYTE kDevice = 5;

// A store list of single-transaction transfers: (endpoint, IN?, payload
// length, handshake) each.
struct STransaction
{
    int endpoint;
    bool in;
    int length;
    int handshake = CUSBPacket::PidAck;
};

std::unique_ptr<CTransferList> StoreList(const std::vector<STransaction>& transactions)
{
    auto list = std::make_unique<CTransferList>();
    for (const STransaction& x : transactions) {
        CUSBTransfer* t = list->AddNew();
        t->SetType(CUSBTransfer::TypeNone, FALSE);
        CUSBSplit* split = AppendPlain(*t, x.in ? CUSBTransaction::TypeAsyncIn : CUSBTransaction::TypeAsyncOut,
                                       std::vector<BYTE>(static_cast<size_t>(x.length), 0x5A));
        CUSBTransaction* transaction = split->GetTransactionAt(0);
        for (int p = 0; p < transaction->GetPacketCount(); ++p) {
            CUSBPacket* packet = transaction->GetPacketAt(p);
            if (packet->GetPid() == CUSBPacket::PidIn || packet->GetPid() == CUSBPacket::PidOut) {
                packet->SetFieldText(CUSBPacket::FieldAddress, FormatString("%d", kDevice), 0);
                packet->SetFieldText(CUSBPacket::FieldEndpoint, FormatString("%d", x.endpoint), 0);
            } else if (packet->GetPid() == CUSBPacket::PidAck) {
                packet->SetFieldText(CUSBPacket::FieldPid, FormatString("%d", x.handshake), 0);
            }
        }
    }
    return list;
}

class AssemblyTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The trace holds bulk IN endpoint 1 and bulk OUT endpoint 2 of the
        // device.
        std::vector<BYTE> table(4096, 0);
        table[((kDevice * 2 + 1) * 16) + 1] = 1;
        table[((kDevice * 2) * 16) + 2] = 1;
        m_inventory.BuildEndpointLists(table.data());
        m_config.SetInventory(&m_inventory);
        m_config.AddEntry(kDevice, 1, 1, CEndpointConfig::kTypeBulk, 64, FALSE, TRUE);
        m_config.AddEntry(kDevice, 2, 2, CEndpointConfig::kTypeBulk, 64, FALSE, TRUE);
        m_builder.SetEndpointConfig(&m_config);
    }
    // The assembled list over one store list, numbered from 10.
    std::unique_ptr<CTransferList> Assemble(CTransferList& store)
    {
        return std::unique_ptr<CTransferList>(
            m_builder.LoadPage({&store}, 0, store.GetCount() - 1, 10, &m_numbers));
    }

    CTraceInventory m_inventory;
    CEndpointConfig m_config;
    CNCXTransfers m_builder;
    std::vector<int> m_numbers;
};

TEST_F(AssemblyTest, TransfersEndAtAShortPacketOrAnotherEndpoint)
{
    ASSERT_TRUE(m_config.HasCompleteDevice());
    struct SCase
    {
        const char* name;
        std::vector<STransaction> store;
        bool noBreak;
        std::vector<int> splitsPerEntry;
    };
    const std::vector<SCase> cases = {
        {"64 64 12: one transfer", {{1, true, 64}, {1, true, 64}, {1, true, 12}}, false, {3}},
        {"another endpoint breaks", {{1, true, 64}, {1, true, 64}, {1, true, 64}, {2, false, 10}, {1, true, 12}},
         false, {3, 1, 1}},
        {"no-break device keeps collecting",
         {{1, true, 64}, {1, true, 64}, {2, false, 10}, {1, true, 12}},
         true,
         {3, 1}},
        {"NAK of a new key stands alone, of an open one joins",
         {{1, true, 0, CUSBPacket::PidNak}, {1, true, 64}, {1, true, 0, CUSBPacket::PidNak}, {1, true, 5}},
         false,
         {1, 3}},
        {"STALL ends the open transfer and stands alone",
         {{1, true, 64}, {1, true, 0, CUSBPacket::PidStall}, {1, true, 64}, {1, true, 1}},
         false,
         {1, 1, 2}},
    };
    for (const SCase& c : cases) {
        m_config.SetNoBreakAddress(kDevice, c.noBreak);
        auto store = StoreList(c.store);
        auto view = Assemble(*store);
        ASSERT_NE(view, nullptr) << c.name;
        ASSERT_EQ(view->GetCount(), static_cast<int>(c.splitsPerEntry.size())) << c.name;
        for (int i = 0; i < view->GetCount(); ++i)
            EXPECT_EQ(view->GetAt(i)->GetSplitCount(), c.splitsPerEntry[static_cast<size_t>(i)]) << c.name << " #" << i;
        // The gathered transfer holds the store's own splits.
        EXPECT_EQ(view->GetAt(0)->GetSplitAt(0), store->GetAt(0)->GetSplitAt(0)) << c.name;
        m_config.SetNoBreakAddress(kDevice, FALSE);
    }
}

TEST_F(AssemblyTest, NumbersAndTypesOfTheAssembledTransfers)
{
    auto store = StoreList({{1, true, 0, CUSBPacket::PidNak}, {1, true, 64}, {1, true, 3}, {2, false, 7}});
    auto view = Assemble(*store);
    ASSERT_EQ(view->GetCount(), 3);
    // The NAK of a new key is a single item without a number.
    EXPECT_EQ(view->GetAt(0)->GetType(), CUSBTransfer::TypeNone);
    EXPECT_EQ(m_numbers[0], -1);
    EXPECT_EQ(view->GetAt(1)->GetType(), CUSBTransfer::TypeBulkIn);
    EXPECT_EQ(view->GetAt(1)->GetNumber(), 10);
    EXPECT_EQ(view->GetAt(2)->GetType(), CUSBTransfer::TypeBulkOut);
    EXPECT_EQ(m_numbers[2], 11);
    // No complete device: every store transfer as it was, unnumbered.
    CEndpointConfig none;
    m_builder.SetEndpointConfig(&none);
    auto plain = Assemble(*store);
    ASSERT_EQ(plain->GetCount(), store->GetCount());
    for (int i = 0; i < plain->GetCount(); ++i)
        EXPECT_EQ(plain->GetAt(i), store->GetAt(i));
}

TEST_F(AssemblyTest, TheViewFreesOnlyWhatItMade)
{
    // Deleting the view's list must leave every split to the store's
    // transfers (run under the address sanitizer, a second free of a split
    // stops the test).
    auto store = StoreList({{1, true, 64}, {1, true, 64}, {1, true, 12}, {2, false, 3}});
    const CUSBSplit* split = store->GetAt(1)->GetSplitAt(0);
    auto view = Assemble(*store);
    ASSERT_EQ(view->GetAt(0)->GetSplitCount(), 3);
    view.reset();
    ASSERT_EQ(store->GetAt(1)->GetSplitAt(0), split);
    EXPECT_EQ(split->GetTransactionCount(), 1);
    EXPECT_EQ(split->GetTransactionAt(0)->GetDataLength(), 64);
    store.reset();
}

TEST(EndpointConfig, LookupsAndCompleteDevices)
{
    CEndpointConfig config;
    config.AddEntry(3, 1, 1, CEndpointConfig::kTypeInterrupt, 8, TRUE, FALSE);
    config.AddEntry(3, 1, 1, CEndpointConfig::kTypeBulk, 512, FALSE, TRUE);
    // The first active entry answers the type; the first of any the flag.
    EXPECT_EQ(config.GetType(3, 1, 1), CEndpointConfig::kTypeBulk);
    EXPECT_EQ(config.GetMaxPacketSize(3, 1, 1), 512);
    EXPECT_TRUE(config.IsSingleTransaction(3, 1, 1));
    EXPECT_EQ(config.GetMaxPacketSize(3, 2, 1), 255);
    config.SetNoBreakAddress(3, TRUE);
    config.SetNoBreakAddress(3, TRUE);
    config.SetNoBreakAddress(3, FALSE);
    EXPECT_FALSE(config.IsNoBreakAddress(3));
    // A device whose endpoints are all control endpoints is never complete.
    CTraceInventory inventory;
    std::vector<BYTE> table(4096, 0);
    table[(3 * 2 + 1) * 16 + 0] = 1;
    inventory.BuildEndpointLists(table.data());
    config.SetInventory(&inventory);
    EXPECT_FALSE(config.HasCompleteDevice());
    table[(3 * 2 + 1) * 16 + 1] = 1;
    inventory.BuildEndpointLists(table.data());
    config.SetInventory(&inventory);
    EXPECT_TRUE(config.HasCompleteDevice());
    // Stored and read back.
    CMemFile file;
    {
        CArchive ar(&file, CArchive::store);
        config.Serialize(ar);
    }
    file.SeekToBegin();
    CEndpointConfig read;
    {
        CArchive ar(&file, CArchive::load);
        read.Serialize(ar);
    }
    EXPECT_EQ(read.GetCount(), 2);
    EXPECT_EQ(read.GetType(3, 1, 1), CEndpointConfig::kTypeBulk);
    EXPECT_TRUE(read.IsSingleTransaction(3, 1, 1));
}

// The view over a captured trace whose every data endpoint is configured.
class ViewPagesTest : public ::testing::Test, public CStoreFixture
{
protected:
    void SetUp() override
    {
        Capture(120000, 41, 15000);
        m_doc = FreshDocument();
        CTraceStore& store = m_doc->GetStore();
        CTraceInventory& inventory = m_doc->GetInventory();
        std::vector<BYTE> table(4096, 0);
        for (int p = 0; p < store.GetPageCount(); ++p) {
            ASSERT_TRUE(store.LoadPage(p, 2));
            CTransferList* list = store.GetPageTransfers(p);
            for (int t = 0; t < list->GetCount(); ++t) {
                const CUSBTransfer* x = list->GetAt(t);
                const CUSBSplit* s = x->GetSplitAt(0);
                const CUSBTransaction* r = s ? s->GetTransactionAt(0) : nullptr;
                if (!r || r->GetDirection() == 0)
                    continue;
                const int a = r->GetFieldValue(CUSBPacket::FieldAddress);
                const int e = r->GetFieldValue(CUSBPacket::FieldEndpoint);
                if (a >= 0 && a < 128 && e > 0 && e < 16)
                    table[static_cast<size_t>(((a * 2 + (r->GetDirection() == 1 ? 1 : 0)) * 16) + e)] = 1;
            }
            store.GetPage(p)->Unlock(2);
            store.ReleasePage(p);
        }
        inventory.BuildEndpointLists(table.data());
        CEndpointConfig& config = m_doc->GetEndpointConfig();
        config.SetInventory(&inventory);
        for (int a = 0; a < 128; ++a) {
            for (int e = 1; e < 16; ++e) {
                for (int d = 1; d <= 2; ++d) {
                    if (table[static_cast<size_t>(((a * 2 + (d == 1 ? 1 : 0)) * 16) + e)])
                        config.AddEntry(static_cast<BYTE>(a), static_cast<BYTE>(e), static_cast<BYTE>(d),
                                        CEndpointConfig::kTypeBulk, 1024, FALSE, TRUE);
                }
            }
        }
        ASSERT_TRUE(config.HasCompleteDevice());
        Engine().SetDisplaySettings(&m_settings);
        Engine().SetViewFilter(nullptr);
        Engine().BuildZuvPages();
        ASSERT_GT(Engine().GetZuvPageCount(), 3);
    }
    CTraceEngine& Engine() { return m_doc->GetEngine(); }

    CDisplaySettings m_settings;
    std::unique_ptr<CTransfersDoc> m_doc;
};

TEST_F(ViewPagesTest, PagesCoverTheStoreWithoutGaps)
{
    CTraceEngine& e = Engine();
    const CNCXTransfer* first = e.GetZuvPage(0);
    EXPECT_EQ(first->m_nFirstStorePage, 0);
    EXPECT_EQ(first->m_nFirstTransfer, 0);
    EXPECT_EQ(first->GetFirstRow(), 0);
    for (int i = 1; i < e.GetZuvPageCount(); ++i) {
        const CNCXTransfer* previous = e.GetZuvPage(i - 1);
        const CNCXTransfer* page = e.GetZuvPage(i);
        EXPECT_EQ(page->GetFirstRow(), previous->GetLastRow() + 1) << i;
        EXPECT_EQ(page->GetFirstNumber(), previous->GetEndNumber()) << i;
        // The page starts at the store transfer after the previous page's.
        const int count = m_doc->GetStore().GetPage(previous->m_nLastStorePage) ? e.GetPageTransferCount(previous->m_nLastStorePage) : 0;
        if (previous->m_nLastTransfer + 1 < count) {
            EXPECT_EQ(page->m_nFirstStorePage, previous->m_nLastStorePage) << i;
            EXPECT_EQ(page->m_nFirstTransfer, previous->m_nLastTransfer + 1) << i;
        } else {
            EXPECT_EQ(page->m_nFirstStorePage, previous->m_nLastStorePage + 1) << i;
            EXPECT_EQ(page->m_nFirstTransfer, 0) << i;
        }
    }
    // The view's rows are the store's rows.
    const int storePages = e.GetPageCount();
    EXPECT_EQ(e.GetZuvPage(e.GetZuvPageCount() - 1)->GetLastRow(),
              m_doc->GetStore().GetLastItemIndex(storePages - 1));
}

TEST_F(ViewPagesTest, TheViewIsActiveOnlyAtTheTransferLevel)
{
    CTraceEngine& e = Engine();
    EXPECT_FALSE(e.IsZuvViewActive());
    e.SetZuvViewEnabled(TRUE);
    EXPECT_TRUE(e.IsZuvViewActive());
    m_settings.m_nVisibleLevels = 7;
    EXPECT_FALSE(e.IsZuvViewActive());
    m_settings.m_nVisibleLevels = 15;
    // Level 4 counts the assembled transfers, the other levels the store's.
    EXPECT_EQ(e.GetItemCount(4), e.GetZuvPage(e.GetZuvPageCount() - 1)->GetEndNumber());
    EXPECT_EQ(e.GetItemCount(1), m_doc->GetStore().GetItemCountOfLevel(1));
    // Number n of the view names the assembled transfer that carries it.
    for (int n = 0; n < e.GetItemCount(4); n += 17) {
        CTracePosition pos;
        e.PositionFromNumber(pos, 4, n, 15);
        ASSERT_GE(pos.GetTransferIndex(), 0) << n;
        EXPECT_EQ(e.GetZuvPage(pos.GetPage())->GetEntryNumber(pos.GetTransferIndex()), n);
    }
}

TEST_F(ViewPagesTest, StoreAndViewPositionsConvertBothWays)
{
    CTraceEngine& e = Engine();
    int checked = 0;
    for (int p = 0; p < e.GetPageCount(); ++p) {
        const int transfers = e.GetPageTransferCount(p);
        for (int t = 0; t < transfers; t += 3) {
            CTracePosition store;
            store.Set(p, t, 15);
            store.SetSplitIndex(0);
            CTracePosition view;
            e.ConvertPosition(view, store, CTraceEngine::kMaskZuv);
            ASSERT_EQ(view.GetLevelMask(), CTraceEngine::kMaskZuv) << p << "/" << t;
            const CUSBTransfer* assembled = e.GetZuvTransfer(view.GetPage(), view.GetTransferIndex(), 2);
            ASSERT_NE(assembled, nullptr);
            EXPECT_EQ(assembled->GetSplitAt(view.GetSplitIndex()), e.GetTransfer(p, t, 2)->GetSplitAt(0));
            CTracePosition back;
            e.ConvertPosition(back, view, 15);
            EXPECT_EQ(back.GetPage(), p);
            EXPECT_EQ(back.GetTransferIndex(), t);
            EXPECT_EQ(back.GetSplitIndex(), 0);
            ++checked;
        }
        e.ClearHoldsEverywhere(2);
        e.ReleaseAllUnheld();
    }
    EXPECT_GT(checked, 100);
    // Rows of the view count the packets of the assembled transfers in
    // their order: a packet's row names that packet again.
    e.SetZuvViewEnabled(TRUE);
    const CNCXTransfer* page = e.GetZuvPage(2);
    for (int row = page->GetFirstRow(); row <= page->GetLastRow(); row += 5) {
        CTracePosition pos;
        e.ZuvPositionFromRowNumber(pos, row);
        ASSERT_EQ(pos.GetPage(), 2);
        EXPECT_EQ(e.GetZuvRowNumber(pos), row);
    }
}

TEST_F(ViewPagesTest, LoadingHoldsAndUnloadingLetsGo)
{
    CTraceEngine& e = Engine();
    // The touched range only widens.
    for (int i : {3, 1, 2})
        ASSERT_NE(e.LoadZuvPage(i, 2), nullptr);
    int low = 0;
    int high = 0;
    e.GetZuvTouchedRange(low, high);
    EXPECT_EQ(low, 1);
    EXPECT_EQ(high, 3);
    const CNCXTransfer* page = e.GetZuvPage(2);
    for (int s = page->m_nFirstStorePage; s <= page->m_nLastStorePage; ++s)
        EXPECT_TRUE(m_doc->GetStore().GetPage(s)->GetLockBits() & 2);
    // Trimming drops the small unheld pages, never page 0.
    e.LoadZuvPage(0, 2);
    e.ClearHoldsEverywhere(2);
    e.TrimZuvPages();
    EXPECT_TRUE(e.GetZuvPage(0)->HasTransfers());
    EXPECT_FALSE(e.GetZuvPage(1)->HasTransfers());
    EXPECT_FALSE(e.GetZuvPage(3)->HasTransfers());
    EXPECT_EQ(e.GetLoadedZuvPageCount(), 1);
    // A transient load and unload leaves neither the page nor its store
    // pages in memory.
    const CNCXTransfer* last = e.GetZuvPage(e.GetZuvPageCount() - 1);
    e.ReleaseAllUnheld();
    ASSERT_NE(e.LoadZuvPageTransient(e.GetZuvPageCount() - 1, 1), nullptr);
    e.UnloadZuvPage(e.GetZuvPageCount() - 1, 1);
    EXPECT_FALSE(last->HasTransfers());
    EXPECT_EQ(m_doc->GetStore().GetPage(last->m_nLastStorePage)->GetTransfers(), nullptr);
}

TEST_F(ViewPagesTest, ThePageTableIsStoredAndReadBack)
{
    CTraceEngine& e = Engine();
    CMemFile file;
    {
        CArchive ar(&file, CArchive::store);
        e.SerializeZuvPages(ar);
    }
    // A count, then 88 bytes a page.
    EXPECT_EQ(file.GetLength(), 4u + 88u * static_cast<ULONGLONG>(e.GetZuvPageCount()));
    file.SeekToBegin();
    CTraceEngine read;
    {
        CArchive ar(&file, CArchive::load);
        read.SerializeZuvPages(ar);
    }
    ASSERT_EQ(read.GetZuvPageCount(), e.GetZuvPageCount());
    for (int i = 0; i < e.GetZuvPageCount(); ++i) {
        const CNCXTransfer* a = e.GetZuvPage(i);
        const CNCXTransfer* b = read.GetZuvPage(i);
        EXPECT_EQ(b->m_nPageIndex, a->m_nPageIndex);
        EXPECT_EQ(b->GetFirstRow(), a->GetFirstRow());
        EXPECT_EQ(b->GetLastRow(), a->GetLastRow());
        EXPECT_EQ(b->GetFirstNumber(), a->GetFirstNumber());
        EXPECT_EQ(b->GetEndNumber(), a->GetEndNumber());
        EXPECT_EQ(b->m_nFirstStorePage, a->m_nFirstStorePage);
        EXPECT_EQ(b->m_nLastTransfer, a->m_nLastTransfer);
    }
}

} // namespace

namespace {

// A range saved while the view is active: its cursors and numbers name the
// view's assembled transfers, and the file holds the store's transfers that
// carry them.
TEST_F(ViewPagesTest, ARangeSavedInTheViewTakesTheViewsNumbersAndCursors)
{
    testsupport::CUserDataFolder user;
    testsupport::TempFolder folder;
    platform::ScriptedMessageBoxes boxes;
    CTraceEngine& e = Engine();
    e.SetZuvViewEnabled(TRUE);
    ASSERT_TRUE(e.IsZuvViewActive());
    // The store's transfers from one view position to another, whole.
    auto storeTransfers = [&](CTracePosition from, CTracePosition to) {
        from.SetLevelMask(CTraceEngine::kMaskZuv);
        to.SetLevelMask(CTraceEngine::kMaskZuv);
        CTracePosition a;
        CTracePosition b;
        e.ConvertPosition(a, from, 15);
        e.ConvertPosition(b, to, 15);
        std::vector<std::string> out;
        for (int p = a.GetPage(); p <= b.GetPage(); ++p) {
            const int last = p == b.GetPage() ? b.GetTransferIndex() : e.GetPageTransferCount(p) - 1;
            for (int t = p == a.GetPage() ? a.GetTransferIndex() : 0; t <= last; ++t) {
                CTransferList one;
                one.AddNew()->Assign(*e.GetTransfer(p, t, 2));
                out.push_back(DigestWithoutNumbers(&one));
            }
        }
        return out;
    };
    auto saved = [&](const std::string& path) {
        CTransfersDoc doc;
        std::vector<std::string> out;
        if (!doc.OnOpenDocument(path.c_str()))
            return out;
        for (int p = 0; p < doc.GetStore().GetPageCount(); ++p) {
            for (int t = 0; t < doc.GetEngine().GetPageTransferCount(p); ++t) {
                CTransferList one;
                one.AddNew()->Assign(*doc.GetEngine().GetTransfer(p, t, 2));
                out.push_back(DigestWithoutNumbers(&one));
            }
        }
        return out;
    };

    // Numbers 3 to 9 of the view's transfers.
    CTracePosition first;
    CTracePosition last;
    e.PositionFromNumber(first, CTraceStore::LevelTransfer, 3, 15);
    e.PositionFromNumber(last, CTraceStore::LevelTransfer, 9, 15);
    const std::vector<std::string> byNumbers = storeTransfers(first, last);
    m_doc->SetSaveRangeKind(CTransfersDoc::RangeNumbers);
    m_doc->GetRangeChoice() = {1, 2, CTraceStore::LevelTransfer, 3, CTraceStore::LevelTransfer, 9};
    m_doc->SetSaveMode(CTransfersDoc::SaveToOther);
    m_doc->OnSaveDocument(folder.Path("numbers.smp").c_str());
    ASSERT_TRUE(m_doc->GetSaveSucceeded()) << (boxes.Count() ? boxes.Last().text : "");
    EXPECT_EQ(saved(folder.Path("numbers.smp")), byNumbers);

    // The X and Y cursors on two of the view's transfers: the range ends
    // with the last split of the Y cursor's transfer.
    CTracePosition x = first;
    CTracePosition y = last;
    x.SetSplitIndex(-1);
    y.SetSplitIndex(e.GetZuvTransfer(y.GetPage(), y.GetTransferIndex(), 2)->GetSplitCount() - 1);
    const std::vector<std::string> byCursors = storeTransfers(x, y);
    y.SetSplitIndex(-1);
    m_doc->GetNavigator().SetXCursor(x);
    m_doc->GetNavigator().SetYCursor(y);
    m_doc->SetSaveRangeKind(CTransfersDoc::RangeCursors);
    m_doc->SetSaveMode(CTransfersDoc::SaveToOther);
    m_doc->OnSaveDocument(folder.Path("cursors.smp").c_str());
    ASSERT_TRUE(m_doc->GetSaveSucceeded()) << (boxes.Count() ? boxes.Last().text : "");
    EXPECT_EQ(saved(folder.Path("cursors.smp")), byCursors);
    EXPECT_GT(byCursors.size(), byNumbers.size() - 1);
}

} // namespace
