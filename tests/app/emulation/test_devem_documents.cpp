// The device-emulation documents' files in golden bytes laid out by hand:
// the easy stream of a default device, a device pair, the advanced kind's
// command list after its zero word, an OTG file whose settings follow a
// version-4 easy part, the reader's versions, and the emulation-kind word
// each kind leaves behind.
#include "app/descriptors/USBDev.h"
#include "app/emulation/AnalAdvDevModeDoc.h"
#include "app/projects/AnalPrjSettings.h"
#include "platform/Exceptions.h"

#include "support/ArchiveBytes.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {

using testsupport::Bytes;
using testsupport::Concat;
using testsupport::Le32;
using testsupport::ShortString;

// Takes the document by non-const reference because storing changes it: it clears the modified
// flag, may drop the second device and may rewrite the emulation kind.
Bytes DocumentsStore(CAnalAdvDevModeDoc& doc)
{
    return testsupport::StoreBytes([&doc](CArchive& ar) { doc.Serialize(ar); });
}

// Loads the bytes; the bytes left unread.
ULONGLONG DocumentsLoad(const Bytes& bytes, CAnalAdvDevModeDoc& doc)
{
    // Zero means the reader consumed the whole file; the tests use the remainder to show where a
    // reader stops.
    return testsupport::LoadBytes(bytes, [&doc](CArchive& ar) { doc.Serialize(ar); });
}

Bytes DocumentsSettings(CAnalPrjSettings& settings)
{
    return testsupport::StoreBytes([&settings](CArchive& ar) { settings.Serialize(ar); });
}

// A version-6 device record's fields before its descriptors: version, bus
// speed (1 as a record is made), device speed, configuration, a spare byte,
// address, mode, a spare word, the other-speed word, the pair flag, the
// emulation kind and the OTG option (1).
Bytes DocumentsRecordHead(BYTE speed, DWORD pair, DWORD kind)
{
    // Thirty bytes in all: the version, six single bytes and five words. The pair flag sits at
    // offset 18 and the emulation kind at 22; the fixed offsets in the tests below depend on this.
    return Concat({Le32(6), {1, speed, 0, 0, 0, 0}, Le32(0), Le32(0), Le32(pair), Le32(kind), Le32(1)});
}

// The descriptors of a device record (its own stream, after the head).
Bytes DocumentsRecordTail(CUSBDev& device)
{
    // The descriptors come from the device's own stream, so comparisons built with this check the
    // order of the parts, not the descriptor bytes themselves.
    const Bytes all = testsupport::StoreBytes([&device](CArchive& ar) { device.Serialize(ar); });
    return Bytes(all.begin() + 30, all.end());
}

// Format version 6 and the default tables with the title.
Bytes DocumentsDefaultTables(const char* title)
{
    // The version is followed by three counted tables: seven strings, four independents and eight
    // requests.
    Bytes b = Concat({Le32(6), Le32(7)});
    for (int i = 0; i < 7; ++i)
        b = Concat({b, Le32(0), ShortString("Tarvenel")});
    b = Concat({b, Le32(4)});
    // Each entry is a word, its hex text (empty here) and the type byte, which equals the index.
    for (BYTE j = 0; j < 4; ++j)
        b = Concat({b, Le32(0), ShortString(""), {j}});
    b = Concat({b, Le32(8)});
    // Each entry is a word, the hex text, the direction and type bytes, the name and last the
    // request code. Entry 7 is named "Req 7" and has code 7.
    for (BYTE i = 0; i < 8; ++i)
        b = Concat({b, Le32(0), ShortString(""), {0, 0}, ShortString(FormatString("Req %d", i).c_str()), {i}});
    // The zero word before the title is the active page.
    return Concat({b, Le32(0), ShortString(title)});
}

// Stores a default full-speed device, compares the file with the hand-built layout, then loads it
// and stores it again.
TEST(DevEmDocuments, DefaultFullSpeedEasyFile)
{
    CAnalAdvDevModeDoc doc;
    doc.LoadDefaultDevice(1);
    // Set by hand so that the cleared flag below must be the work of storing.
    doc.SetModifiedFlag(TRUE);
    const Bytes file = DocumentsStore(doc);
    // Built after the store, so the settings and descriptors are taken as the document holds them
    // then. The last word is the response mode, 1 by default.
    const Bytes expected = Concat({DocumentsRecordHead(1, 0, 0), DocumentsRecordTail(*doc.GetFirstDevice()),
                                   DocumentsDefaultTables("Easy Device Emulation"),
                                   DocumentsSettings(doc.GetSettings()), Le32(1)});
    EXPECT_EQ(file, expected);
    EXPECT_FALSE(doc.IsModified());
    EXPECT_EQ(doc.GetFormatVersion(), 6);
    EXPECT_EQ(doc.GetSettings().m_nBusSpeedCode, 1);
    EXPECT_EQ(doc.GetSettings().GetAnalyzerSpeed(), 1);

    CAnalAdvDevModeDoc copy;
    EXPECT_EQ(DocumentsLoad(file, copy), 0u);
    // Storing the loaded copy must give identical bytes, which covers fields that have no check of
    // their own here.
    EXPECT_EQ(DocumentsStore(copy), file);
}

// A pair is two device records one after the other with a single set of tables and settings behind
// them.
TEST(DevEmDocuments, PairDeviceAndDroppedSecondDevice)
{
    CAnalAdvDevModeDoc doc;
    doc.LoadDefaultDevice(3);
    ASSERT_NE(doc.GetSecondDevice(), nullptr);
    const Bytes file = DocumentsStore(doc);
    // The first record has speed 0 and the pair flag 1, which announces the second record; the
    // second has speed 1 and flag 0.
    const Bytes expected =
        Concat({DocumentsRecordHead(0, 1, 0), DocumentsRecordTail(*doc.GetFirstDevice()), DocumentsRecordHead(1, 0, 0),
                DocumentsRecordTail(*doc.GetSecondDevice()), DocumentsDefaultTables("Easy Device Emulation"),
                DocumentsSettings(doc.GetSettings()), Le32(1)});
    EXPECT_EQ(file, expected);
    EXPECT_EQ(doc.GetSettings().m_nBusSpeedCode, 0) << "the first device's speed";

    CAnalAdvDevModeDoc copy;
    EXPECT_EQ(DocumentsLoad(file, copy), 0u);
    ASSERT_NE(copy.GetSecondDevice(), nullptr);
    EXPECT_EQ(copy.GetSecondDevice()->GetDeviceSpeed(), 1);

    // A type word 0 stores one record and drops the second device held.
    copy.GetFirstDevice()->SetDeviceType(0);
    // The flag of the first device decides what is stored. Storing also frees the document of the
    // second device, so it cannot be stored as a pair afterwards without a new one.
    const Bytes single = DocumentsStore(copy);
    EXPECT_EQ(copy.GetSecondDevice(), nullptr);
    const Bytes head = DocumentsRecordHead(0, 0, 0);
    EXPECT_EQ(Bytes(single.begin(), single.begin() + 30), head);
    const Bytes tail = DocumentsRecordTail(*copy.GetFirstDevice());
    // Eight bytes are compared because a second record would also begin with version 6. Only the
    // next word tells them apart: 7 is the number of strings, where a record would have its speed
    // bytes.
    EXPECT_EQ(Bytes(single.begin() + 30 + static_cast<long>(tail.size()),
                    single.begin() + 30 + static_cast<long>(tail.size()) + 8),
              Concat({Le32(6), Le32(7)}))
        << "the tables follow the one record";
}

// The advanced kind writes the easy part with its own kind and title, then one zero word, then the
// command list.
TEST(DevEmDocuments, AdvancedFileZeroWordAndCommandList)
{
    CAnalAdvAdvDevModeDoc doc;
    doc.ResetToDefaultDevice();
    EXPECT_TRUE(doc.IsModified());
    ASSERT_EQ(doc.GetCommandList().GetSize(), 1);
    CAnalAdvDevModeCmdCellData& command = *doc.GetCommandList().GetAt(0);
    EXPECT_EQ(command.GetProgram().GetExerciserSpeed(), 1);
    EXPECT_EQ(doc.GetSettings().m_dwLoopCounter, 2u);

    // The kind word is 2 here, where the easy file has 0; the rest of the easy part has the same
    // order.
    const Bytes easy = Concat({DocumentsRecordHead(1, 0, 2), DocumentsRecordTail(*doc.GetFirstDevice()),
                               DocumentsDefaultTables("Advanced Device Emulation"),
                               DocumentsSettings(doc.GetSettings()), Le32(1)});
    // One default command: the list's zero word and count, then the command's zero word, name,
    // block count 1 and program.
    const Bytes commands = Concat({Le32(0), Le32(1), Le32(0), ShortString("New Command"), Le32(1),
                                   DocumentsSettings(command.GetProgram())});
    const Bytes file = DocumentsStore(doc);
    EXPECT_EQ(file, Concat({easy, Le32(0), commands}));

    // The word between the parts is read and ignored.
    Bytes marked = file;
    const Bytes word = Le32(0xDEADBEEF);
    // The easy part's length is the offset of the separating word, so only that word is
    // overwritten.
    std::copy(word.begin(), word.end(), marked.begin() + static_cast<long>(easy.size()));
    CAnalAdvAdvDevModeDoc copy;
    // Emptied first, so the one command found afterwards must come from the file.
    copy.GetCommandList().RemoveAll();
    EXPECT_EQ(DocumentsLoad(marked, copy), 0u);
    ASSERT_EQ(copy.GetCommandList().GetSize(), 1);
    EXPECT_EQ(copy.GetCommandList().GetAt(0)->GetName(), "New Command");
    EXPECT_EQ(copy.GetEmulationTitle(), "Advanced Device Emulation");
    // Storing writes a zero word again; the marker read from the file is not kept.
    EXPECT_EQ(DocumentsStore(copy), file);
}

// Loads one file with two kinds of document to show that the OTG kind, unlike the easy one, goes
// on to read settings after a version-4 part.
TEST(DevEmDocuments, OtgSettingsFollowVersionFourEasyPart)
{
    CUSBDev device;
    CAnalPrjSettings settings;
    settings.m_strProjectName = "otg settings";
    // After the device record: version 4, one defined string, no independents, no requests, page
    // 2, the title, and then the settings. There is no response mode word.
    const Bytes file = Concat({DocumentsRecordHead(1, 0, 0), DocumentsRecordTail(device), Le32(4), Le32(1), Le32(1),
                               ShortString("Maker"), Le32(0), Le32(0), Le32(2), ShortString("Dual"),
                               DocumentsSettings(settings)});

    CAnalAdvOTGDualRoleExrDoc otg;
    EXPECT_EQ(DocumentsLoad(file, otg), 0u);
    EXPECT_EQ(otg.GetFormatVersion(), 4);
    EXPECT_EQ(otg.GetEmulationTitle(), "Dual");
    EXPECT_EQ(otg.GetActivePage(), 2);
    ASSERT_EQ(otg.GetStrings().size(), 1u);
    EXPECT_EQ(otg.GetStrings()[0]->m_strText, "Maker");
    EXPECT_EQ(otg.GetStrings()[0]->m_bDefined, 1u);
    EXPECT_TRUE(otg.GetIndependents().empty());
    EXPECT_EQ(otg.GetSettings().m_strProjectName, "otg settings");
    // The record holds kind 0; the OTG kind sets it to 1 on loading.
    EXPECT_EQ(otg.GetFirstDevice()->GetOtgDeviceType(), 1u);

    // The easy kind reads no settings after a version-4 part.
    CAnalAdvDevModeDoc easy;
    // The unread remainder is exactly the settings, so the easy reader stopped right after the
    // title.
    EXPECT_EQ(DocumentsLoad(file, easy), DocumentsSettings(settings).size());
    EXPECT_EQ(easy.GetFirstDevice()->GetOtgDeviceType(), 0u);
}

// What the easy reader takes of a file by its format version.
struct DevEmVersionRow
{
    int version;
    // The flags below say which optional parts the file holds. Their order here is their order in
    // the file, and a later part appears only with the ones before it.
    bool page;
    bool title;
    bool settings;
    bool responseMode;
};

// For each version the file is built with just the parts the reader should take, so one read too
// many or too few shows up as a failed load, unread bytes or a wrong value.
TEST(DevEmDocuments, ReaderVersions)
{
    // The page comes with version 3, the title with 4, the settings with 5 and the response mode
    // with 6. Higher numbers, even 900, are read like 6 and not refused.
    const DevEmVersionRow rows[] = {
        {0, false, false, false, false}, {1, false, false, false, false}, {2, false, false, false, false},
        {3, true, false, false, false},  {4, true, true, false, false},   {5, true, true, true, false},
        {6, true, true, true, true},     {7, true, true, true, true},     {900, true, true, true, true},
    };
    for (const DevEmVersionRow& row : rows) {
        SCOPED_TRACE(row.version);
        CUSBDev device;
        CAnalPrjSettings settings;
        settings.m_strProjectName = "versioned";
        // One entry in each table, with distinct values in neighbouring fields so that swapped
        // reads are noticed: direction 1 and type 2, independent type 3, request code 0x51.
        Bytes file = Concat({DocumentsRecordHead(1, 0, 0), DocumentsRecordTail(device), Le32(row.version), Le32(1),
                             Le32(1), ShortString("S"), Le32(1), Le32(1), ShortString("0102"), {3}, Le32(1), Le32(1),
                             ShortString("CAFE"), {1, 2}, ShortString("Vendor"), {0x51}});
        if (row.page)
            file = Concat({file, Le32(5)});
        if (row.title)
            file = Concat({file, ShortString("T")});
        if (row.settings)
            file = Concat({file, DocumentsSettings(settings)});
        // Zero, because the default is 1 and an unread word would otherwise look the same.
        if (row.responseMode)
            file = Concat({file, Le32(0)});

        CAnalAdvDevModeDoc doc;
        // A value that is not in the file: 9 must survive for versions below 3, while 5 replaces
        // it from 3 on.
        doc.SetActivePage(9);
        EXPECT_EQ(DocumentsLoad(file, doc), 0u);
        // The number is kept as read, not lowered to the newest layout that is known.
        EXPECT_EQ(doc.GetFormatVersion(), row.version);
        ASSERT_EQ(doc.GetStrings().size(), 1u);
        ASSERT_EQ(doc.GetIndependents().size(), 1u);
        ASSERT_EQ(doc.GetRequests().size(), 1u);
        const IDevEmSource::SRequest request = doc.GetRequest(0);
        EXPECT_EQ(request.code, 0x51);
        EXPECT_EQ(request.direction, 1);
        EXPECT_EQ(request.type, 2);
        EXPECT_EQ(request.hex, "CAFE");
        EXPECT_EQ(doc.GetIndependent(0).type, 3);
        // The table has one entry, and an index past its end gives a string marked as not present.
        EXPECT_FALSE(doc.GetString(1).present);
        EXPECT_EQ(doc.GetActivePage(), row.page ? 5 : 9);
        // Parts the version lacks leave the document's starting values: the easy title and an
        // empty project name.
        EXPECT_EQ(doc.GetEmulationTitle(), row.title ? "T" : "Easy Device Emulation");
        EXPECT_EQ(doc.GetSettings().m_strProjectName, row.settings ? "versioned" : "");
        EXPECT_EQ(doc.GetResponseMode(), row.responseMode ? 0u : 1u);
    }
}

// A version-4 device record with no configuration: no descriptor format
// word, then the count byte and the 18 device descriptor bytes.
Bytes DocumentsVersionFourRecord()
{
    // Two words shorter in the head than version 6. In the device descriptor the vendor ID is at
    // offset 8, low byte first, so byte 8 is 0x34.
    return Concat({Le32(4), {1, 1, 0, 0, 0, 0}, Le32(0), Le32(0), Le32(0), {0},
                   {18, 1, 0x00, 0x02, 0, 0, 0, 64, 0x34, 0x12, 0x78, 0x56, 0x00, 0x01, 1, 2, 3, 1}});
}

// A file that ends its easy part after the device record still loads: the tables and the title are
// filled with the defaults of the document's kind.
TEST(DevEmDocuments, DeviceRecordsOnlyTakeTheKindsDefaults)
{
    struct Row
    {
        const char* title;
        std::function<std::unique_ptr<CAnalAdvDevModeDoc>()> make;
        Bytes after;
    };
    // For the advanced kind the record is followed by the separating zero word and an empty
    // command list, which is two more zero words.
    const Row rows[] = {
        {"Easy Device Emulation", [] { return std::make_unique<CAnalAdvDevModeDoc>(); }, {}},
        {"Advanced Device Emulation", [] { return std::make_unique<CAnalAdvAdvDevModeDoc>(); },
         Concat({Le32(0), Le32(0), Le32(0)})},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.title);
        std::unique_ptr<CAnalAdvDevModeDoc> doc = row.make();
        // Emptied so that the 7, 4 and 8 entries counted below must be put there by loading.
        doc->ClearTables();
        doc->SetActivePage(3);
        EXPECT_EQ(DocumentsLoad(Concat({DocumentsVersionFourRecord(), row.after}), *doc), 0u);
        // No table part was read, so there is no version to report and -1 stands for that.
        EXPECT_EQ(doc->GetFormatVersion(), -1);
        EXPECT_EQ(doc->GetStrings().size(), 7u);
        EXPECT_EQ(doc->GetIndependents().size(), 4u);
        EXPECT_EQ(doc->GetRequests().size(), 8u);
        EXPECT_EQ(doc->GetEmulationTitle(), row.title);
        // The page is not among the defaults restored; the value set before loading stays.
        EXPECT_EQ(doc->GetActivePage(), 3);
        EXPECT_EQ(doc->GetFirstDevice()->GetDeviceDescriptor()->GetBytes()[8], 0x34);
    }
}

// Each kind of document treats the word differently: easy leaves it, OTG sets 1 and advanced sets
// 2.
TEST(DevEmDocuments, EmulationKindWordAfterSerialize)
{
    struct Row
    {
        const char* kind;
        std::function<std::unique_ptr<CAnalAdvDevModeDoc>()> make;
        DWORD after;
    };
    const Row rows[] = {
        {"easy", [] { return std::make_unique<CAnalAdvDevModeDoc>(); }, 5},
        {"OTG", [] { return std::make_unique<CAnalAdvOTGDualRoleExrDoc>(); }, 1},
        {"advanced", [] { return std::make_unique<CAnalAdvAdvDevModeDoc>(); }, 2},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.kind);
        std::unique_ptr<CAnalAdvDevModeDoc> doc = row.make();
        doc->LoadDefaultDevice(1);
        // 5 differs from what the OTG and advanced kinds put in, so a rewrite can be told from a
        // value left alone.
        doc->GetFirstDevice()->SetOtgDeviceType(5);
        const Bytes file = DocumentsStore(*doc);
        // The kind is replaced only after the record has been written, so the file keeps the old
        // value while the device in memory has the new one.
        EXPECT_EQ(Bytes(file.begin() + 22, file.begin() + 26), Le32(5)) << "stored as it was";
        EXPECT_EQ(doc->GetFirstDevice()->GetOtgDeviceType(), row.after) << "after storing";
        std::unique_ptr<CAnalAdvDevModeDoc> copy = row.make();
        EXPECT_EQ(DocumentsLoad(file, *copy), 0u);
        EXPECT_EQ(copy->GetFirstDevice()->GetOtgDeviceType(), row.after) << "after loading";
    }
}

// Tries each speed code on the advanced kind and checks the devices made and the settings that
// follow from them.
TEST(DevEmDocuments, DefaultDevicesPerSpeedCode)
{
    struct Row
    {
        int code;
        int firstSpeed;
        DWORD pair;
        bool second;
        int analyzerSpeed;
        int speedByte;
    };
    // Code 2 shows that the values are separate: the device speed and the clock range are 2, but
    // the analyzer speed is 1. Code 3 makes the pair and takes its settings from the first device,
    // speed 0.
    const Row rows[] = {{0, 0, 0, false, 0, 0}, {1, 1, 0, false, 1, 1}, {2, 2, 0, false, 1, 2}, {3, 0, 1, true, 0, 0}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.code);
        CAnalAdvAdvDevModeDoc doc;
        // Non-zero clock settings beforehand, so the zeros checked below prove that loading a
        // default device resets them.
        doc.GetSettings().m_bExternalClock = 1;
        doc.GetSettings().m_nClockChoice = 3;
        doc.LoadDefaultDevice(row.code);
        ASSERT_NE(doc.GetFirstDevice(), nullptr);
        EXPECT_EQ(doc.GetFirstDevice()->GetDeviceSpeed(), row.firstSpeed);
        EXPECT_EQ(doc.GetFirstDevice()->GetDeviceType(), row.pair);
        EXPECT_EQ(doc.GetSecondDevice() != nullptr, row.second);
        if (row.second) {
            EXPECT_EQ(doc.GetSecondDevice()->GetOtgDeviceType(), 2u);
        }
        EXPECT_EQ(doc.GetFirstDevice()->GetOtgDeviceType(), 2u);
        EXPECT_EQ(doc.GetAnalyzerSpeed(), row.analyzerSpeed);
        EXPECT_EQ(doc.GetClockRange(), row.speedByte);
        EXPECT_EQ(doc.GetClockEnable(), 0);
        EXPECT_EQ(doc.GetClockChoice(), 0);
    }
    CAnalAdvDevModeDoc none;
    none.LoadDefaultDevice(1);
    // A code without a default device also removes the one loaded before; the document ends up
    // with none.
    none.LoadDefaultDevice(7);
    EXPECT_EQ(none.GetFirstDevice(), nullptr);
}

// A new document has its title but no device and no commands; clearing and refilling the tables is
// checked from there.
TEST(DevEmDocuments, TablesAndTheirDefaults)
{
    CAnalAdvAdvDevModeDoc doc;
    EXPECT_EQ(doc.GetEmulationTitle(), "Easy Device Emulation") << "every kind starts with the easy title";
    EXPECT_EQ(doc.GetCommandList().GetSize(), 0);
    EXPECT_EQ(doc.GetFirstDevice(), nullptr);
    EXPECT_EQ(doc.GetDataBlocks(), nullptr);
    doc.ClearTables();
    EXPECT_TRUE(doc.GetStrings().empty() && doc.GetIndependents().empty() && doc.GetRequests().empty());
    // Asking an emptied table for entry 0 is allowed and gives a string that is not present.
    EXPECT_FALSE(doc.GetString(0).present);
    doc.InitDefaultTables();
    ASSERT_EQ(doc.GetRequests().size(), 8u);
    EXPECT_EQ(doc.GetRequests()[7]->m_strName, "Req 7");
    EXPECT_EQ(doc.GetRequests()[7]->m_nRequest, 7);
    EXPECT_EQ(doc.GetIndependents()[3]->m_nType, 3);
    EXPECT_EQ(doc.GetString(6).text, "Tarvenel");
    EXPECT_FALSE(doc.GetString(6).enabled);
    // For the advanced kind, restoring the default tables also puts one command into the list that
    // was empty above.
    EXPECT_EQ(doc.GetCommandList().GetSize(), 1);
}

} // namespace
