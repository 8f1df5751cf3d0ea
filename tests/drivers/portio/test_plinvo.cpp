// The port I/O library as the system loads it by name, over simulated
// parallel ports; its PCI accesses over a sysfs tree of the test's own (and
// reads of the machine's real devices), its physical addresses from the
// process's page map.
#include "drivers/portio/Plinvo.h"

#include "support/TempFolder.h"
#include "support/boardsim/SimParallelPort.h"

#include <gtest/gtest.h>

#include <dlfcn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

namespace {

using boardsim::SimParallelPort;

struct Api
{
    explicit Api(void* library)
    {
#define OST_BIND(name) name = reinterpret_cast<decltype(name)>(dlsym(library, "Plinvo" #name))
        OST_BIND(Open);
        OST_BIND(Close);
        OST_BIND(Attach);
        OST_BIND(Detach);
        OST_BIND(Read);
        OST_BIND(Write);
        OST_BIND(Flush);
        OST_BIND(StartBatchedIo);
        OST_BIND(FinishBatchedIo);
        OST_BIND(GetBatchSize);
        OST_BIND(SetBatchSize);
        OST_BIND(PhysicalAddress);
        OST_BIND(ReadPciByte);
        OST_BIND(ReadPciWord);
        OST_BIND(ReadPciDword);
        OST_BIND(WritePciByte);
        OST_BIND(WritePciWord);
        OST_BIND(WritePciDword);
        OST_BIND(SetSysfsRoot);
#undef OST_BIND
    }
    decltype(&PlinvoOpen) Open;
    decltype(&PlinvoClose) Close;
    decltype(&PlinvoAttach) Attach;
    decltype(&PlinvoDetach) Detach;
    decltype(&PlinvoRead) Read;
    decltype(&PlinvoWrite) Write;
    decltype(&PlinvoFlush) Flush;
    decltype(&PlinvoStartBatchedIo) StartBatchedIo;
    decltype(&PlinvoFinishBatchedIo) FinishBatchedIo;
    decltype(&PlinvoGetBatchSize) GetBatchSize;
    decltype(&PlinvoSetBatchSize) SetBatchSize;
    decltype(&PlinvoPhysicalAddress) PhysicalAddress;
    decltype(&PlinvoReadPciByte) ReadPciByte;
    decltype(&PlinvoReadPciWord) ReadPciWord;
    decltype(&PlinvoReadPciDword) ReadPciDword;
    decltype(&PlinvoWritePciByte) WritePciByte;
    decltype(&PlinvoWritePciWord) WritePciWord;
    decltype(&PlinvoWritePciDword) WritePciDword;
    decltype(&PlinvoSetSysfsRoot) SetSysfsRoot;
};

class Plinvo : public ::testing::Test
{
protected:
    Plinvo() : m_scope(m_ports), m_library(dlopen(OSTRELVA_DRIVER_DIR "/libplinvo.so", RTLD_NOW)), p(m_library)
    {
        EXPECT_EQ(p.Open(&m_port, 1), 1);
        EXPECT_EQ(p.Attach(m_port), 1);
        m_ports.ClearLog();
    }
    ~Plinvo() override
    {
        p.Close(m_port);
        dlclose(m_library);
    }

    // The port accesses so far: "w<offset>=<value>" for a write, "r<offset>"
    // for a read, "ecr<n>=<value>" for a write of LPT n's extended control
    // register.
    std::vector<std::string> Accesses() const
    {
        std::vector<std::string> lines;
        char text[32];
        for (const SimParallelPort::Access& a : m_ports.Log()) {
            if (a.extendedControl)
                std::snprintf(text, sizeof text, "ecr%d=%02X", a.lpt, a.value);
            else if (a.write)
                std::snprintf(text, sizeof text, "w%u=%02X", a.offset, a.value);
            else
                std::snprintf(text, sizeof text, "r%u", a.offset);
            lines.emplace_back(text);
        }
        return lines;
    }

    SimParallelPort m_ports;
    boardsim::PortSimulatorScope m_scope;
    void* m_library;
    Api p;
    void* m_port = nullptr;
};

using Lines = std::vector<std::string>;

Lines Repeat(const std::string& line, size_t n)
{
    return Lines(n, line);
}

// Each case acts on LPT1, open and attached (batch size 1024), and names
// the port accesses that follow.
TEST_F(Plinvo, BatchingRangeAndTheByteModeStep)
{
    struct Case
    {
        const char* name;
        std::function<void()> run;
        Lines accesses;
    };
    BYTE results[4] = {};
    const Case cases[] = {
        {"SizeAbove1024IsRefused",
         [&] {
             EXPECT_EQ(p.SetBatchSize(m_port, 1025), 0);
             EXPECT_EQ(p.GetBatchSize(m_port), 1024u);
             EXPECT_EQ(p.SetBatchSize(m_port, 1024), 1);
         },
         {}},
        {"SizeZeroActsAsOne",
         [&] {
             ASSERT_EQ(p.SetBatchSize(m_port, 0), 1);
             ASSERT_EQ(p.Write(m_port, 2, 0x04), 1);
             EXPECT_EQ(Accesses(), Lines({"w2=04"}));
             ASSERT_EQ(p.Write(m_port, 0, 0x11), 1);
         },
         {"w2=04", "w0=11"}},
        {"The1024thWriteSendsTheWholeBatch",
         [&] {
             for (int i = 0; i < 1023; ++i)
                 ASSERT_EQ(p.Write(m_port, 0, 0x5A), 1);
             EXPECT_TRUE(Accesses().empty());
             ASSERT_EQ(p.Write(m_port, 0, 0x5A), 1);
         },
         Repeat("w0=5A", 1024)},
        {"ABatchRunOfFourEntriesGivesTwoResults",
         [&] {
             ASSERT_EQ(p.StartBatchedIo(m_port, results, sizeof results), 1);
             m_ports.QueueBoardBytes(1, {0x11, 0x22});
             BYTE value = 0;
             p.Write(m_port, 2, 0x20);
             p.Read(m_port, 0, &value);
             p.Read(m_port, 0, &value);
             p.Write(m_port, 2, 0x00);
             EXPECT_TRUE(Accesses().empty());
             DWORD count = 0;
             ASSERT_EQ(p.FinishBatchedIo(m_port, &count), 1);
             EXPECT_EQ(count, 2u);
             EXPECT_EQ(results[0], 0x11);
             EXPECT_EQ(results[1], 0x22);
         },
         {"w2=20", "r0", "r0", "w2=00"}},
        {"ASingleReadSendsTheQueuedWritesFirst",
         [&] {
             p.Write(m_port, 2, 0x20);  // the lines turned round to the board
             p.Write(m_port, 0, 0x55);
             m_ports.QueueBoardBytes(1, {0x9A});
             BYTE value = 0;
             ASSERT_EQ(p.Read(m_port, 0, &value), 1);
             EXPECT_EQ(value, 0x9A);
         },
         {"w2=20", "w0=55", "r0"}},
        {"AnOffsetAtTheRangeIsRefused",
         [&] {
             BYTE value = 0x42;
             EXPECT_EQ(p.Read(m_port, 5, &value), 0);
             EXPECT_EQ(value, 0x42);
             EXPECT_EQ(p.Write(m_port, 5, 1), 0);
             EXPECT_EQ(p.Write(m_port, 0x85, 1), 0);  // bit 7 (a queued read's) aside, still 5
             EXPECT_EQ(p.Flush(m_port), 1);
             EXPECT_EQ(p.Write(m_port, 4, 1), 1);
             EXPECT_EQ(p.Flush(m_port), 1);
         },
         {"w4=01"}},
        {"AttachPutsEveryPortInByteMode",
         [&] {
             void* port = nullptr;
             EXPECT_EQ(p.Open(&port, 2), 1);
             EXPECT_EQ(p.Attach(port), 1);
             p.Close(port);
         },
         {"ecr1=35", "ecr2=35", "ecr3=35"}},
        {"TheByteModeStepEndsAtARegisterThatCannotBeOpened",
         [&] {
             void* port = nullptr;
             EXPECT_EQ(p.Open(&port, 2), 1);
             m_ports.RefuseExtendedControl(2, true);
             EXPECT_EQ(p.Attach(port), 1);
             m_ports.RefuseExtendedControl(1, true);
             EXPECT_EQ(p.Attach(port), 1);  // skipped: the claim's result all the same
             p.Close(port);
             m_ports.RefuseExtendedControl(1, false);
             m_ports.RefuseExtendedControl(2, false);
         },
         {"ecr1=35"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(p.SetBatchSize(m_port, 1024), 1);
        m_ports.ClearLog();
        c.run();
        EXPECT_EQ(Accesses(), c.accesses);
    }
}

TEST_F(Plinvo, APortHeldElsewhereCannotBeOpened)
{
    m_ports.HoldElsewhere(2, true);
    void* port = nullptr;
    EXPECT_EQ(p.Open(&port, 2), 0);
    ASSERT_NE(port, nullptr);  // the record is the caller's to close
    EXPECT_EQ(p.Attach(port), 0);
    EXPECT_EQ(p.Close(port), 1);
    // The open port is this process's alone; there is no LPT4.
    for (int n : {1, 4}) {
        void* other = nullptr;
        EXPECT_EQ(p.Open(&other, n), 0) << n;
        p.Close(other);
    }
}

// The object form, as a program that loads the library by name makes it:
// the same accesses as the plain functions, over a record of its own.
TEST_F(Plinvo, TheObjectDoesWhatThePlainFunctionsDo)
{
    auto create = reinterpret_cast<decltype(&PlinvoCreateObject)>(dlsym(m_library, "PlinvoCreateObject"));
    ASSERT_NE(create, nullptr);
    std::unique_ptr<CPlinvo> port(create());
    // Before a port is open: the default batch size, and nothing reaches a port.
    EXPECT_EQ(port->GetBatchSize(), 1024u);
    EXPECT_EQ(port->SetBatchSize(1025), 0);
    BYTE value = 0x42;
    EXPECT_EQ(port->Read(0, &value), 0);
    EXPECT_EQ(value, 0x42);
    EXPECT_EQ(port->Write(0, 1), 0);

    ASSERT_EQ(port->Open(2), 1);
    EXPECT_TRUE(m_ports.IsOpen(2));
    ASSERT_EQ(port->Attach(), 1);
    EXPECT_EQ(Accesses(), Lines({"ecr1=35", "ecr2=35", "ecr3=35"}));
    m_ports.ClearLog();
    // A single read sends the queued writes first.
    EXPECT_EQ(port->Write(2, 0x20), 1);
    EXPECT_EQ(port->Write(0, 0x55), 1);
    m_ports.QueueBoardBytes(2, {0x9A, 0x11, 0x22});
    ASSERT_EQ(port->Read(0, &value), 1);
    EXPECT_EQ(value, 0x9A);
    // A batch run: the reads' values land in the results, in order.
    BYTE results[4] = {};
    ASSERT_EQ(port->StartBatchedIo(results, sizeof results), 1);
    port->Read(0, &value);
    port->Read(0, &value);
    port->Write(2, 0x00);
    EXPECT_EQ(Accesses(), Lines({"w2=20", "w0=55", "r0"}));
    DWORD count = 0;
    ASSERT_EQ(port->FinishBatchedIo(&count), 1);
    EXPECT_EQ(count, 2u);
    EXPECT_EQ(results[0], 0x11);
    EXPECT_EQ(results[1], 0x22);
    // The range and the batch size as the record has them.
    EXPECT_EQ(port->Read(5, &value), 0);
    ASSERT_EQ(port->SetBatchSize(1), 1);
    EXPECT_EQ(port->Write(0, 0x77), 1);
    EXPECT_EQ(Accesses().back(), "w0=77");
    EXPECT_EQ(port->Detach(), 1);
    EXPECT_EQ(port->Write(0, 0x78), 1);  // the range stays until the port closes

    // Another open releases the port held, and starts afresh.
    ASSERT_EQ(port->Open(3), 1);
    EXPECT_FALSE(m_ports.IsOpen(2));
    EXPECT_TRUE(m_ports.IsOpen(3));
    EXPECT_EQ(port->GetBatchSize(), 1024u);
    EXPECT_EQ(port->Write(0, 1), 0);  // not attached: no range
    EXPECT_EQ(port->Close(), 1);
    EXPECT_FALSE(m_ports.IsOpen(3));
    EXPECT_EQ(port->Close(), 1);
    // The object may open a port again; deleting it closes the port.
    ASSERT_EQ(port->Open(2), 1);
    port.reset();
    EXPECT_FALSE(m_ports.IsOpen(2));
    // A port held elsewhere: 0, as for the plain function.
    m_ports.HoldElsewhere(3, true);
    CPlinvo* held = create();
    EXPECT_EQ(held->Open(3), 0);
    EXPECT_EQ(held->Attach(), 0);
    delete held;
}

// --- PCI configuration space --------------------------------------------------------------

class PlinvoPci : public Plinvo
{
protected:
    PlinvoPci()
    {
        // Bus 2, device 3, function 0 and bus 0x1F, device 0x1E, function 5.
        for (const char* device : {"0000:02:03.0", "0000:1f:1e.5"}) {
            const std::filesystem::path folder = std::filesystem::path(m_sysfs.Root()) / "bus/pci/devices" / device;
            std::filesystem::create_directories(folder);
            std::string bytes(256, '\0');
            for (size_t i = 0; i < bytes.size(); ++i)
                bytes[i] = static_cast<char>(i ^ (device[6] == '2' ? 0x00 : 0xFF));
            std::ofstream((folder / "config").string(), std::ios::binary) << bytes;
        }
        EXPECT_EQ(p.SetSysfsRoot(m_port, m_sysfs.Root().c_str()), 1);
    }

    std::string Config(const char* device) const
    {
        std::ifstream in(m_sysfs.Root() + "/bus/pci/devices/" + device + "/config", std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

    testsupport::TempFolder m_sysfs;
};

TEST_F(PlinvoPci, AddressesNameBusDeviceAndFunction)
{
    // 0x0218: bus 2, device 3, function 0.
    BYTE b = 0;
    WORD w = 0;
    DWORD d = 0;
    ASSERT_EQ(p.ReadPciByte(m_port, 0x0218, 0x10, &b), 1);
    EXPECT_EQ(b, 0x10);
    ASSERT_EQ(p.ReadPciWord(m_port, 0x0218, 0x20, &w), 1);
    EXPECT_EQ(w, 0x2120);
    ASSERT_EQ(p.ReadPciDword(m_port, 0x0218, 0x40, &d), 1);
    EXPECT_EQ(d, 0x43424140u);
    // 0x1FF5: bus 0x1F, device 0x1E, function 5.
    ASSERT_EQ(p.ReadPciByte(m_port, 0x1FF5, 0x01, &b), 1);
    EXPECT_EQ(b, 0xFE);

    ASSERT_EQ(p.WritePciByte(m_port, 0x0218, 0x04, 0xA1), 1);
    ASSERT_EQ(p.WritePciWord(m_port, 0x0218, 0x08, 0xB2C3), 1);
    ASSERT_EQ(p.WritePciDword(m_port, 0x0218, 0x0C, 0xD4E5F607), 1);
    const std::string config = Config("0000:02:03.0");
    ASSERT_EQ(config.size(), 256u);
    EXPECT_EQ(config.substr(0x04, 2), std::string("\xA1\x05", 2));
    EXPECT_EQ(config.substr(0x08, 3), std::string("\xC3\xB2\x0A", 3));
    EXPECT_EQ(config.substr(0x0C, 5), std::string("\x07\xF6\xE5\xD4\x10", 5));
    EXPECT_EQ(Config("0000:1f:1e.5")[0x04], static_cast<char>(0x04 ^ 0xFF));

    // A device that is not there, or a register beyond its space: 0 and the
    // value as it was.
    d = 0x12345678;
    EXPECT_EQ(p.ReadPciDword(m_port, 0x0300, 0, &d), 0);
    EXPECT_EQ(p.ReadPciDword(m_port, 0x0218, 0xFE, &d), 0);
    EXPECT_EQ(d, 0x12345678u);
    EXPECT_EQ(p.WritePciByte(m_port, 0x0300, 0, 1), 0);
}

TEST_F(PlinvoPci, TheObjectReadsAndWritesEachWidth)
{
    auto create = reinterpret_cast<decltype(&PlinvoCreateObject)>(dlsym(m_library, "PlinvoCreateObject"));
    std::unique_ptr<CPlinvo> port(create());
    ASSERT_EQ(port->SetSysfsRoot(m_sysfs.Root().c_str()), 1);
    BYTE b = 0;
    WORD w = 0;
    DWORD d = 0;
    ASSERT_EQ(port->ReadPci(0x0218, 0x10, &b), 1);
    EXPECT_EQ(b, 0x10);
    ASSERT_EQ(port->ReadPci(0x0218, 0x20, &w), 1);
    EXPECT_EQ(w, 0x2120);
    ASSERT_EQ(port->ReadPci(0x0218, 0x40, &d), 1);
    EXPECT_EQ(d, 0x43424140u);
    ASSERT_EQ(port->WritePci(0x0218, 0x04, BYTE{0xA1}), 1);
    ASSERT_EQ(port->WritePci(0x0218, 0x08, WORD{0xB2C3}), 1);
    ASSERT_EQ(port->WritePci(0x0218, 0x0C, DWORD{0xD4E5F607}), 1);
    const std::string config = Config("0000:02:03.0");
    EXPECT_EQ(config.substr(0x04, 2), std::string("\xA1\x05", 2));
    EXPECT_EQ(config.substr(0x08, 3), std::string("\xC3\xB2\x0A", 3));
    EXPECT_EQ(config.substr(0x0C, 5), std::string("\x07\xF6\xE5\xD4\x10", 5));
    // The sysfs root survives opening a port.
    ASSERT_EQ(port->Open(2), 1);
    ASSERT_EQ(port->ReadPci(0x1FF5, 0x01, &b), 1);
    EXPECT_EQ(b, 0xFE);
}

// The machine's own devices, read through /sys: the vendor and device words
// are what the kernel's own files say.
TEST_F(Plinvo, ReadsOfRealPciDevicesAgreeWithTheKernel)
{
    ASSERT_EQ(p.SetSysfsRoot(m_port, nullptr), 1);
    int checked = 0;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator("/sys/bus/pci/devices", error)) {
        unsigned domain = 0, bus = 0, device = 0, function = 0;
        const std::string name = entry.path().filename().string();
        if (std::sscanf(name.c_str(), "%x:%x:%x.%x", &domain, &bus, &device, &function) != 4 || domain != 0)
            continue;
        unsigned vendorId = 0, deviceId = 0;
        std::ifstream((entry.path() / "vendor").string()) >> std::hex >> vendorId;
        std::ifstream((entry.path() / "device").string()) >> std::hex >> deviceId;
        const WORD address = static_cast<WORD>(bus << 8 | device << 3 | function);
        WORD vendor = 0;
        WORD id = 0;
        DWORD both = 0;
        ASSERT_EQ(p.ReadPciWord(m_port, address, 0, &vendor), 1) << name;
        ASSERT_EQ(p.ReadPciWord(m_port, address, 2, &id), 1) << name;
        ASSERT_EQ(p.ReadPciDword(m_port, address, 0, &both), 1) << name;
        EXPECT_EQ(vendor, vendorId) << name;
        EXPECT_EQ(id, deviceId) << name;
        EXPECT_EQ(both, deviceId << 16 | vendorId) << name;
        if (++checked == 4)
            break;
    }
    if (checked == 0)
        GTEST_SKIP() << "no PCI devices in /sys/bus/pci/devices";
}

TEST_F(Plinvo, PhysicalAddressesComeFromThePageMap)
{
    const long page = sysconf(_SC_PAGESIZE);
    std::vector<BYTE> buffer(static_cast<size_t>(page) * 2, 1);  // touched: present
    const UINT_PTR linear = reinterpret_cast<UINT_PTR>(buffer.data()) + 123;
    ULONGLONG physical = 0;
    if (p.PhysicalAddress(m_port, linear, &physical)) {
        EXPECT_NE(physical, 0u);
        EXPECT_EQ(physical % static_cast<ULONGLONG>(page), linear % static_cast<UINT_PTR>(page));
    } else {
        // The kernel hides frames from a process without CAP_SYS_ADMIN.
        EXPECT_EQ(physical, 0u);
    }
    // A page that is not mapped has no physical address.
    physical = 7;
    EXPECT_EQ(p.PhysicalAddress(m_port, 0x1000, &physical), 0);
    EXPECT_EQ(physical, 7u);
}

// Port instructions are for a privileged process only: without the
// privilege no port opens, and nothing reaches any port. (A child process
// gives up root first; what a privileged open does is real port I/O, which
// no test here does.)
TEST(PlinvoDirect, WithoutThePrivilegeNoPortOpens)
{
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        void* library = dlopen(OSTRELVA_DRIVER_DIR "/libplinvo.so", RTLD_NOW);
        if (!library)
            _exit(10);
        Api p(library);
        setenv("OSTRELVA_PORTIO_DIRECT", "1", 1);
        if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0))
            _exit(11);
        int opened = 0;
        for (int n = 1; n <= 3; ++n) {
            void* port = nullptr;
            opened += p.Open(&port, n);
            p.Close(port);
        }
        _exit(opened);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

} // namespace
