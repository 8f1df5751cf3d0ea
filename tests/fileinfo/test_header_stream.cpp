// The information header's stream, checked against bytes laid out by hand:
// every record with its version word, its texts in field order, the
// display record written twice, and the project settings as a 32-bit count
// of pairs.
#include "fileinfo/HdrHeaderFileInfo.h"

#include "platform/Archive.h"
#include "platform/File.h"
#include "fileinfo/HeaderTestBytes.h"
#include "support/ArchiveBytes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

using namespace testsupport;
using headertest::DisplayBytes;
using headertest::HeaderBytes;
using headertest::ProjectBytes;
using headertest::RecordBytes;
using headertest::SDisplayTexts;
using headertest::SHeaderTexts;

namespace {

Bytes S(const char* text)
{
    return ShortString(text);
}

const std::string kLongOs = std::string(300, 'o');

Bytes filledHeader()
{
    return HeaderBytes();
}

// Loads bytes into the header and returns what was left unread.
ULONGLONG load(CHdrHeaderFileInfo& header, const Bytes& bytes)
{
    return LoadBytes(bytes, [&](CArchive& ar) { header.Serialize(ar); });
}

Bytes store(CHdrHeaderFileInfo& header)
{
    return StoreBytes([&](CArchive& ar) { header.Serialize(ar); });
}

TEST(HeaderStream, FreshHeaderIsEmptyRecordsAndAnEmptyProjectList)
{
    CHdrHeaderFileInfo header;
    const Bytes empty2 = {0, 0};
    const Bytes expected = Concat({
        Le32(1),
        Le32(0), empty2,                                   // host connection
        Le32(0), empty2,                                   // file information
        Le32(0), empty2, empty2,                           // hardware
        Le32(0), {0, 0, 0}, Le32(0), empty2,               // general with its revision
        Le32(0), empty2,                                   // operating environment
        Le32(0), empty2,                                   // display
        Le32(0), empty2, Le16(0),                          // hard disk
        Le32(0), empty2,                                   // virtual memory
        Le32(0), {0, 0, 0},                                // processor
        Le32(0), empty2,                                   // physical memory
        Le32(0), empty2,                                   // display again
        Le32(0), Le32(0),                                  // no project settings
    });
    EXPECT_EQ(expected, store(header));
    // The old-version mark is never stored.
    header.SetIsOldVersion(1);
    EXPECT_EQ(expected, store(header));
}

TEST(HeaderStream, FilledHeaderLoadsIntoItsFieldsAndStoresTheSameBytes)
{
    CHdrHeaderFileInfo header;
    ASSERT_EQ(0u, load(header, filledHeader()));

    EXPECT_EQ("---", header.m_HostConnection.GetNetId());
    EXPECT_EQ("LPT2", header.m_HostConnection.GetConnectionType());
    EXPECT_EQ("Monday, March 02, 2026, 10:15AM", header.m_FileInfo.GetOrgTimeDateStamp());
    EXPECT_EQ("capture.smp", header.m_FileInfo.GetOrgFileName());
    EXPECT_EQ("PCB 7", header.m_HardWare.GetPCBHardWareVer());
    EXPECT_EQ("2519", header.m_HardWare.GetManufactureDateCode());
    EXPECT_EQ("FW 3.1", header.m_HardWare.GetFirmWareRevisin());
    EXPECT_EQ("2 Module  of 256M Bytes", header.m_HardWare.GetModulesInstalled());
    EXPECT_EQ("Ostrelva", header.m_General.GetProductName());
    EXPECT_EQ("0.1.0", header.m_General.GetSWVer());
    EXPECT_EQ("Advanced", header.m_General.GetModeOfOperation());
    EXPECT_EQ("QELT 20, Base 3 ", header.m_General.m_HWFileRevision.GetFileBinRevStr());
    EXPECT_EQ("usb.bin", header.m_General.m_HWFileRevision.GetBinOrBpf());

    const CHdrOperatingEnviroment& env = header.m_OperatingEnviroment;
    EXPECT_EQ(kLongOs, env.GetOSInfo().str());
    EXPECT_EQ("Mar 02, 2026 at 10:15:00", env.GetDate());
    EXPECT_EQ("(24 bit) color ", env.m_Display.GetScrnDepth());
    EXPECT_EQ("1280 x 1024", env.m_Display.GetScrnResolution());
    EXPECT_EQ("/", env.m_HardDisk.GetOSPartition());
    EXPECT_EQ("/usr/bin/ostrelva", env.m_HardDisk.GetCurPartition());
    EXPECT_EQ(" Name: / Type: ext4", env.m_HardDisk.GetPartitions(0));
    EXPECT_EQ(" Name: /home Type: xfs", env.m_HardDisk.GetPartitions(1));
    EXPECT_EQ("-1", env.m_HardDisk.GetPartitions(2));
    EXPECT_EQ("10240 MB", env.m_RAMVirtual.GetTotalVirtualRAM());
    EXPECT_EQ("4096 MB", env.m_RAMVirtual.GetAvailableVirtualRAM());
    EXPECT_EQ("3000 MHz", env.m_CPU.GetProcSpeed());
    EXPECT_EQ("Type text", env.m_CPU.GetProcTypes());
    EXPECT_EQ("Name text", env.m_CPU.GetRecordedCPUName());
    EXPECT_EQ("8192 MB", env.m_RAMPhysical.GetTotalPhysicalRAM());
    EXPECT_EQ("3072 MB", env.m_RAMPhysical.GetAvailablePhysicalRAM());

    ASSERT_EQ(2, header.m_ProjectSetting.GetCount());
    EXPECT_EQ("Project Mode", header.m_ProjectSetting.m_aTitles[0]);
    EXPECT_EQ("Analyzer", header.m_ProjectSetting.m_aValues[0]);
    EXPECT_EQ("PreTrig", header.m_ProjectSetting.m_aTitles[1]);
    EXPECT_EQ("50%", header.m_ProjectSetting.m_aValues[1]);

    EXPECT_EQ(filledHeader(), store(header));
}

TEST(HeaderStream, SecondDisplayCopyIsTheOneKept)
{
    SHeaderTexts texts;
    texts.secondDisplay = {"(16 bit) color ", "800 x 600"};
    CHdrHeaderFileInfo header;
    ASSERT_EQ(0u, load(header, HeaderBytes(texts)));
    EXPECT_EQ("(16 bit) color ", header.m_OperatingEnviroment.m_Display.GetScrnDepth());
    EXPECT_EQ("800 x 600", header.m_OperatingEnviroment.m_Display.GetScrnResolution());
    // Written back, both copies hold the kept values.
    texts.display = texts.secondDisplay;
    EXPECT_EQ(HeaderBytes(texts), store(header));
}

TEST(HeaderStream, OlderLayoutStopsAfterTheOperatingEnvironmentAndKeepsTheProjectList)
{
    CHdrHeaderFileInfo header;
    header.m_ProjectSetting.Add("Type", "Default Project");
    const Bytes marker = Le32(0xC0FFEE);
    const Bytes bytes = Concat({Le32(0), RecordBytes(SHeaderTexts()), marker});

    DWORD after = 0;
    LoadBytes(bytes, [&](CArchive& ar) {
        header.Serialize(ar);
        ar >> after;  // whatever follows the header is read next
    });
    EXPECT_EQ(0xC0FFEEu, after);
    EXPECT_EQ("Name text", header.m_OperatingEnviroment.m_CPU.GetRecordedCPUName());
    ASSERT_EQ(1, header.m_ProjectSetting.GetCount());
    EXPECT_EQ("Default Project", header.m_ProjectSetting.m_aValues[0]);

    // Saved again, it is written in the current layout.
    const Bytes current =
        Concat({Le32(1), RecordBytes(SHeaderTexts()), Le32(0), Le32(1), S("Type"), S("Default Project")});
    EXPECT_EQ(current, store(header));
}

TEST(HeaderStream, RecordsAreCreatableByNameWithTheirSchemas)
{
    for (const char* name : {"CHdrHostConnection", "CHdrFileInfo", "CHdrHWFileRevision", "CHdrGeneral", "CHdrHardWare",
                             "CHdrDisplay", "CHdrCPU", "CHdrRAMPhysical", "CHdrRAMVirtual", "CHdrHardDisk",
                             "CHdrOperatingEnviroment", "CHdrHeaderFileInfo"}) {
        SCOPED_TRACE(name);
        CRuntimeClass* cls = CRuntimeClass::FromName(name);
        ASSERT_NE(nullptr, cls);
        EXPECT_EQ(std::string(name) == "CHdrHeaderFileInfo" ? 1u : 0u, cls->m_wSchema);
        delete cls->CreateObject();
    }

    // Written as an object: the new-class tag, schema 1 and the name, then
    // the header's own bytes; read back as one.
    CHdrHeaderFileInfo header;
    load(header, filledHeader());
    const Bytes bytes = StoreBytes([&](CArchive& ar) { ar << &header; });
    const Bytes expected = Concat({Le16(0xFFFF), Le16(1), Le16(18), Bytes{'C', 'H', 'd', 'r', 'H', 'e', 'a', 'd', 'e',
                                                                          'r', 'F', 'i', 'l', 'e', 'I', 'n', 'f', 'o'},
                                   filledHeader()});
    EXPECT_EQ(expected, bytes);
    CHdrHeaderFileInfo* copy = nullptr;
    LoadBytes(bytes, [&](CArchive& ar) { ar >> copy; });
    ASSERT_NE(nullptr, copy);
    EXPECT_EQ(filledHeader(), store(*copy));
    delete copy;
}

TEST(HeaderStream, PairWithoutValueIsStoredWithAnEmptyValue)
{
    CHdrProjectSetting settings;
    settings.m_aTitles.Add("Test Mode");
    settings.m_aTitles.Add("Second Port");
    settings.m_aValues.Add("Enabled");
    const Bytes bytes = StoreBytes([&](CArchive& ar) { settings.Serialize(ar); });
    EXPECT_EQ(Concat({Le32(0), Le32(2), S("Test Mode"), S("Enabled"), S("Second Port"), Bytes{0}}), bytes);
}

// --- damaged headers -------------------------------------------------------------

// The filled header with its bytes from offset on replaced.
Bytes patched(size_t offset, const Bytes& replacement, bool cut = false)
{
    Bytes b = filledHeader();
    if (cut) {
        b.resize(offset);
        return b;
    }
    std::copy(replacement.begin(), replacement.end(), b.begin() + static_cast<long>(offset));
    return b;
}

// Offsets of the filled header, worked out from the layout above.
size_t offsetOf(const Bytes& part)
{
    const Bytes all = filledHeader();
    auto at = std::search(all.begin(), all.end(), part.begin(), part.end());
    return static_cast<size_t>(at - all.begin());
}

struct SDamage
{
    const char* what;
    Bytes bytes;
    int cause;
};

TEST(HeaderStream, DamagedHeaderIsRefusedWithAClearErrorAndKeepsWhatWasRead)
{
    const size_t hardware = offsetOf(Concat({Le32(0), S("PCB 7")}));
    const size_t partitionsCount = offsetOf(Concat({S("/usr/bin/ostrelva"), Le16(2)})) + 18;
    const size_t projectCount = offsetOf(ProjectBytes(SHeaderTexts())) + 4;
    const size_t osText = offsetOf(headertest::Text(kLongOs));

    const SDamage cases[] = {
        {"a newer container version", patched(0, Le32(2)), CArchiveException::badSchema},
        {"an unknown record version", patched(hardware, Le32(7)), CArchiveException::badSchema},
        {"a cut-off operating environment", patched(osText + 100, {}, true), CArchiveException::endOfFile},
        {"a partition count past the data", patched(partitionsCount, Le16(0x7FFF)), CArchiveException::endOfFile},
        {"a text length past the data", patched(osText, {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x7F}),
         CArchiveException::endOfFile},
        {"a project-setting count past the data", patched(projectCount, Le32(0x40000000)),
         CArchiveException::endOfFile},
        {"nothing but the container version", patched(4, {}, true), CArchiveException::endOfFile},
    };
    for (const SDamage& c : cases) {
        SCOPED_TRACE(c.what);
        CHdrHeaderFileInfo header;
        header.m_ProjectSetting.Add("Type", "Default Project");
        try {
            CMemFile file;
            file.Write(c.bytes.data(), static_cast<UINT>(c.bytes.size()));
            file.SeekToBegin();
            CArchive ar(&file, CArchive::load);
            ar.m_strFileName = "trace.smp";
            header.Serialize(ar);
            ADD_FAILURE() << "loaded";
        } catch (const CArchiveException& e) {
            EXPECT_EQ(c.cause, e.m_cause);
            EXPECT_NE(std::string::npos, e.GetErrorMessage().str().find("trace.smp")) << e.GetErrorMessage().str();
        }
        // A project list is replaced only once its pairs are known to be
        // there.
        ASSERT_EQ(1, header.m_ProjectSetting.GetCount());
        EXPECT_EQ("Default Project", header.m_ProjectSetting.m_aValues[0]);
        // The header stays whole and can still be shown.
        EXPECT_FALSE(header.ExportText().IsEmpty());
    }

    // The records read before the damage keep their values.
    CHdrHeaderFileInfo header;
    EXPECT_THROW(load(header, patched(hardware, Le32(7))), CArchiveException);
    EXPECT_EQ("LPT2", header.m_HostConnection.GetConnectionType());
    EXPECT_EQ("capture.smp", header.m_FileInfo.GetOrgFileName());
    EXPECT_EQ("", header.m_HardWare.GetPCBHardWareVer());
}

} // namespace
