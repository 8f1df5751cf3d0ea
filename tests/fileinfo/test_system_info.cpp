// Gathering the running system's values into the header's records: the
// texts the records make of the facts (scripted here), the parsers of the
// Linux texts, and the live figures against lscpu, free and df.
#include "fileinfo/HdrHeaderFileInfo.h"
#include "fileinfo/SystemFacts.h"

#include "support/ChildProcess.h"
#include "support/ScriptedSystemFacts.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <map>
#include <sstream>

using testsupport::CScriptedSystemFacts;

namespace {

TEST(SystemInfo, OperatingEnvironmentFillsEveryRecordFromTheFacts)
{
    CScriptedSystemFacts facts;
    CHdrHeaderFileInfo header;
    header.m_HostConnection.SetNetId("kept");
    header.GetUlvamets();

    const CHdrOperatingEnviroment& env = header.m_OperatingEnviroment;
    EXPECT_EQ("Test Linux 1.0\\ English ", env.GetOSInfo());
    EXPECT_FALSE(env.GetDate().IsEmpty());
    EXPECT_EQ("3000 MHz", env.m_CPU.GetProcSpeed());
    EXPECT_EQ("Test CPU 3000", env.m_CPU.GetProcTypes());
    EXPECT_EQ("Test CPU 3000", env.m_CPU.GetRecordedCPUName());
    EXPECT_EQ("8192 MB", env.m_RAMPhysical.GetTotalPhysicalRAM());
    EXPECT_EQ("3072 MB", env.m_RAMPhysical.GetAvailablePhysicalRAM());
    EXPECT_EQ("10240 MB", env.m_RAMVirtual.GetTotalVirtualRAM());
    EXPECT_EQ("4096 MB", env.m_RAMVirtual.GetAvailableVirtualRAM());
    EXPECT_EQ("(24 bit) color ", env.m_Display.GetScrnDepth());
    EXPECT_EQ("1280 x 1024", env.m_Display.GetScrnResolution());
    EXPECT_EQ(" Name: / Type: ext4  Total: 102400 MB Free: 40960 MB", env.m_HardDisk.GetPartitions(0));
    EXPECT_EQ(" Name: /home Type: xfs  Total: 500 MB Free: 250 MB", env.m_HardDisk.GetPartitions(1));
    EXPECT_EQ("/", env.m_HardDisk.GetOSPartition());
    EXPECT_EQ("/usr/bin/ostrelva", env.m_HardDisk.GetCurPartition());
    // Nothing outside the operating environment is touched.
    EXPECT_EQ("kept", header.m_HostConnection.GetNetId());
    EXPECT_EQ("", header.m_General.GetProductName());

    // Gathering again replaces the partitions rather than adding to them.
    facts.drives.pop_back();
    header.GetUlvamets();
    EXPECT_EQ(1, header.m_OperatingEnviroment.m_HardDisk.GetPartitionCount());
    // The date follows the format "%b %d, %Y at %H:%M:%S".
    CString date = header.m_OperatingEnviroment.GetDate();
    EXPECT_EQ(24, date.GetLength()) << date.str();
    EXPECT_EQ(" at ", date.Mid(12, 4));
}

TEST(SystemInfo, LanguageOfTheSystemIsAppendedByTheTable)
{
    struct SCase
    {
        WORD id;
        const char* expected;
    };
    const SCase cases[] = {
        {0x409, "Test Linux 1.0\\ English "},
        {0x809, "Test Linux 1.0\\ British English "},
        {0x416, "Test Linux 1.0\\ Brazilian "},
        {0x41E, "Test Linux 1.0\\ Thai "},
        {0x414, "Test Linux 1.0"},  // not in the table
        {0, "Test Linux 1.0"},
    };
    CScriptedSystemFacts facts;
    for (const SCase& c : cases) {
        facts.languageId = c.id;
        CHdrOperatingEnviroment env;
        env.GetCurUlvamets();
        EXPECT_EQ(c.expected, env.GetOSInfo()) << std::hex << c.id;
    }
}

TEST(SystemInfo, DisplayTextsByColourDepth)
{
    struct SCase
    {
        bool hasDisplay;
        int bits;
        const char* depth;
        const char* resolution;
    };
    const SCase cases[] = {
        {true, 1, " Monochrome ", "1920 x 1080"},     {true, 4, " 16 color ", "1920 x 1080"},
        {true, 8, " 256 color ", "1920 x 1080"},      {true, 16, "(16 bit) color ", "1920 x 1080"},
        {true, 24, "(24 bit) color ", "1920 x 1080"}, {true, 32, "(32 bit) color ", "1920 x 1080"},
        {true, 15, "15 bit Color ", "1920 x 1080"},   {false, 24, " ", " "},
    };
    CScriptedSystemFacts facts;
    for (const SCase& c : cases) {
        facts.hasDisplay = c.hasDisplay;
        facts.display = {1920, 1080, c.bits};
        CHdrDisplay display;
        display.GetCurUlvamets();
        EXPECT_EQ(c.depth, display.GetScrnDepth()) << c.bits;
        EXPECT_EQ(c.resolution, display.GetScrnResolution()) << c.bits;
    }
}

TEST(SystemInfo, UnreadableFactsGiveEmptyTexts)
{
    CScriptedSystemFacts facts;
    facts.memoryKnown = false;
    facts.cpuMHz = 0;
    facts.drives.clear();
    CHdrOperatingEnviroment env;
    env.GetCurUlvamets();
    EXPECT_EQ("", env.m_RAMPhysical.GetTotalPhysicalRAM());
    EXPECT_EQ("", env.m_RAMVirtual.GetAvailableVirtualRAM());
    EXPECT_EQ("", env.m_CPU.GetProcSpeed());
    EXPECT_EQ(0, env.m_HardDisk.GetPartitionCount());
    EXPECT_EQ("-1", env.m_HardDisk.GetPartitions(0));
    EXPECT_EQ("-1", env.m_HardDisk.GetPartitions(-1));
}

// The lone physical-memory record the cache dialog reads: a number of
// megabytes followed by the unit.
TEST(SystemInfo, AvailablePhysicalMemoryReadsAsMegabytes)
{
    CScriptedSystemFacts facts;
    facts.memory.availableRam = 1536ull << 20;
    CHdrRAMPhysical ram;
    ram.GetCurUlvamets();
    CString text = ram.GetAvailablePhysicalRAM();
    text.TrimRight("MB");
    EXPECT_EQ(1536, std::atoi(text));
}

// --- parsers -----------------------------------------------------------------------

TEST(SystemFactsParsers, CpuInfoOfSeveralArchitectures)
{
    const std::string x86 = "processor\t: 0\nvendor_id\t: GenuineIntel\nmodel name\t: Intel(R) Core(TM) i7 CPU @ 2.80GHz\n"
                            "cpu MHz\t\t: 2793.012\n\nprocessor\t: 1\nmodel name\t: Other\ncpu MHz\t\t: 1200.000\n";
    garnice::SCpuInfo info = garnice::ParseCpuInfo(x86);
    EXPECT_EQ("Intel(R) Core(TM) i7 CPU @ 2.80GHz", info.model);
    EXPECT_DOUBLE_EQ(2793.012, info.mhz);

    const std::string arm = "processor\t: 0\nBogoMIPS\t: 38.40\nCPU implementer\t: 0x41\n\nHardware\t: BCM2835\n";
    info = garnice::ParseCpuInfo(arm);
    EXPECT_EQ("BCM2835", info.model);
    EXPECT_EQ(0, info.mhz);

    const std::string power = "processor\t: 0\ncpu\t\t: POWER9 (raw), altivec supported\nclock\t\t: 2166.000000MHz\n";
    info = garnice::ParseCpuInfo(power);
    EXPECT_EQ("POWER9 (raw), altivec supported", info.model);
    EXPECT_DOUBLE_EQ(2166.0, info.mhz);
}

TEST(SystemFactsParsers, OsReleaseMeminfoAndMounts)
{
    EXPECT_EQ("Debian GNU/Linux 12 (bookworm)",
              garnice::ParseOsRelease("NAME=\"Debian GNU/Linux\"\nPRETTY_NAME=\"Debian GNU/Linux 12 (bookworm)\"\n"));
    EXPECT_EQ("Alpine 3.19", garnice::ParseOsRelease("# comment\nNAME=Alpine\nVERSION='3.19'\n"));
    EXPECT_EQ("", garnice::ParseOsRelease(""));

    ULONGLONG bytes = 0;
    EXPECT_TRUE(garnice::ParseMemAvailable("MemTotal: 100 kB\nMemAvailable:   23116844 kB\n", bytes));
    EXPECT_EQ(23116844ull * 1024, bytes);
    EXPECT_FALSE(garnice::ParseMemAvailable("MemTotal: 100 kB\n", bytes));

    const auto mounts = garnice::ParseMounts("/dev/sda1 / ext4 rw 0 0\n"
                                             "/dev/sdb1 /media/My\\040Disk\\134x vfat rw 0 0\n"
                                             "broken-line\n");
    ASSERT_EQ(2u, mounts.size());
    EXPECT_EQ("/", mounts[0].mountPoint);
    EXPECT_EQ("ext4", mounts[0].type);
    EXPECT_EQ("/media/My Disk\\x", mounts[1].mountPoint);
    EXPECT_EQ("/dev/sdb1", mounts[1].device);
}

TEST(SystemFactsParsers, LocaleToLanguageIdentifier)
{
    const std::pair<const char*, WORD> cases[] = {
        {"en_US.UTF-8", 0x409}, {"en_GB.UTF-8", 0x809}, {"C", 0x409},        {"C.UTF-8", 0x409},
        {"POSIX", 0x409},       {"de_DE@euro", 0x407},  {"pt_BR.utf8", 0x416}, {"pt_PT", 0x816},
        {"zh_TW.UTF-8", 0x404}, {"zh_CN", 0x804},       {"nb_NO", 0x814},    {"es_MX", 0xC0A},
        {"sw_KE", 0},           {"", 0},
    };
    for (const auto& [locale, id] : cases)
        EXPECT_EQ(id, garnice::LanguageIdFromLocale(locale)) << locale;
}

TEST(SystemFactsParsers, MessagesLocaleFollowsThePrecedenceOfTheVariables)
{
    struct SSaved
    {
        const char* name;
        std::string value;
        bool set;
    };
    std::vector<SSaved> saved;
    for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const char* v = std::getenv(name);
        saved.push_back({name, v ? v : "", v != nullptr});
        unsetenv(name);
    }
    EXPECT_EQ("C", garnice::MessagesLocale());
    setenv("LANG", "fr_FR.UTF-8", 1);
    EXPECT_EQ("fr_FR.UTF-8", garnice::MessagesLocale());
    setenv("LC_MESSAGES", "de_DE", 1);
    EXPECT_EQ("de_DE", garnice::MessagesLocale());
    setenv("LC_ALL", "ja_JP", 1);
    EXPECT_EQ("ja_JP", garnice::MessagesLocale());
    for (const SSaved& s : saved)
        s.set ? setenv(s.name, s.value.c_str(), 1) : unsetenv(s.name);
}

// --- the live machine against the system's own tools --------------------------------

std::string runTool(const std::vector<std::string>& args)
{
    std::vector<std::string> argv = args;
    argv[0] = testsupport::FindProgram(args[0]);
    if (argv[0].empty())
        return {};
    std::string out;
    return testsupport::RunProgram(argv, out) == 0 ? out : std::string();
}

// Within a twentieth or 64 MB: memory and disks change while the tools run.
void expectNear(ULONGLONG expected, ULONGLONG actual, const std::string& what)
{
    const ULONGLONG diff = expected > actual ? expected - actual : actual - expected;
    const ULONGLONG slack = std::max<ULONGLONG>(expected / 20, 64ull << 20);
    EXPECT_LE(diff, slack) << what << ": " << expected << " against " << actual;
}

TEST(SystemFactsLive, ProcessorMatchesLscpu)
{
    const std::string lscpu = runTool({"lscpu"});
    ASSERT_FALSE(lscpu.empty()) << "lscpu did not run";
    std::map<std::string, std::string> fields;
    std::istringstream lines(lscpu);
    std::string line;
    while (std::getline(lines, line)) {
        size_t colon = line.find(':');
        if (colon == std::string::npos)
            continue;
        size_t start = line.find_first_not_of(" \t", colon + 1);
        fields[line.substr(0, colon)] = start == std::string::npos ? "" : line.substr(start);
    }
    garnice::ISystemFacts& facts = garnice::SystemFacts();
    if (fields.count("Model name"))
        EXPECT_EQ(fields["Model name"], facts.CpuModel());
    else
        EXPECT_FALSE(facts.CpuModel().empty());
    // lscpu shows a clock only where the kernel reports one.
    if (fields.count("CPU MHz")) {
        EXPECT_NEAR(std::atof(fields["CPU MHz"].c_str()), facts.CpuMHz(), 500.0);
    } else if (fields.count("CPU max MHz")) {
        EXPECT_GT(facts.CpuMHz(), 0.0);
    }
}

TEST(SystemFactsLive, MemoryMatchesFree)
{
    const std::string free = runTool({"free", "-b"});
    ASSERT_FALSE(free.empty()) << "free did not run";
    garnice::SMemoryFacts memory;
    ASSERT_TRUE(garnice::SystemFacts().Memory(memory));
    std::istringstream lines(free);
    std::string line;
    bool sawMem = false;
    while (std::getline(lines, line)) {
        std::istringstream cells(line);
        std::string label;
        cells >> label;
        if (label == "Mem:") {
            ULONGLONG total, used, freeBytes, shared, cache, available;
            ASSERT_TRUE(cells >> total >> used >> freeBytes >> shared >> cache >> available) << line;
            EXPECT_EQ(total, memory.totalRam);
            expectNear(available, memory.availableRam, "available RAM");
            sawMem = true;
        } else if (label == "Swap:") {
            ULONGLONG total, used, freeBytes;
            ASSERT_TRUE(cells >> total >> used >> freeBytes) << line;
            EXPECT_EQ(total, memory.totalSwap);
            expectNear(freeBytes, memory.freeSwap, "free swap");
        }
    }
    EXPECT_TRUE(sawMem);

    // The record's text is the same figure in megabytes.
    CHdrRAMPhysical ram;
    ram.GetCurUlvamets();
    EXPECT_EQ(CUlvamet::FormatMegabytes(memory.totalRam), ram.GetTotalPhysicalRAM());
}

TEST(SystemFactsLive, DrivesMatchDf)
{
    ASSERT_FALSE(testsupport::FindProgram("df").empty()) << "df is not installed";
    const std::vector<garnice::SDriveFacts> drives = garnice::SystemFacts().Drives();
    bool checkedRoot = false;
    for (const garnice::SDriveFacts& drive : drives) {
        SCOPED_TRACE(drive.mountPoint);
        // df refuses some special mounts a container may have; those are
        // not compared.
        const std::string df = runTool({"df", "-B1", "--output=size,avail,target", drive.mountPoint});
        if (df.empty())
            continue;
        std::istringstream lines(df);
        std::string header, row;
        std::getline(lines, header);
        std::getline(lines, row);
        std::istringstream cells(row);
        ULONGLONG size = 0, avail = 0;
        std::string target;
        ASSERT_TRUE(cells >> size >> avail) << row;
        std::getline(cells >> std::ws, target);  // a mount point may hold blanks
        EXPECT_EQ(drive.mountPoint, target);
        EXPECT_EQ(size, drive.totalBytes);
        expectNear(avail, drive.availableBytes, "available space");
        checkedRoot = checkedRoot || drive.mountPoint == "/";
    }
    // The root file system is always among them.
    EXPECT_TRUE(checkedRoot);
}

} // namespace
