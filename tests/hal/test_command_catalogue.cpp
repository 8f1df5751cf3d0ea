// One row per board command of the command layer: the command the board
// received, what the operation gave back, and the lines it logged.
#include "hal/ZEMMAL.h"

#include "hal/ZEMDeviceManager.h"
#include "hal/ZEMEEPROM.h"
#include "hal/ZEMUsbDevice.h"
#include "platform/File.h"

#include "HalTestSupport.h"

#include <functional>
#include <numeric>
#include <sstream>

namespace {

using namespace haltest;
using Bytes = std::vector<std::uint8_t>;

// A high-speed analyzer whose answers are all told apart.
BoardSpec AnalyzerBoard()
{
    BoardSpec s = Fx2Board(true);
    s.productId = kAnalyzer;
    s.eeprom[116] = 0x01;  // MCS version 0x0107: the board is asked
    s.eeprom[117] = 0x07;
    s.eeprom[121] = 0x21;
    s.mcsVersion = 0x0123;
    // Each byte differs from its neighbours by 3, so a field read from a wrong offset gives a
    // wrong value. The last byte is 3 * 41 + 1 = 0x7C.
    for (int i = 0; i < 42; ++i)
        s.memoryStatus[static_cast<size_t>(i)] = static_cast<std::uint8_t>(3 * i + 1);
    // The pattern would put 3 * 34 + 1 = 0x67 here; 0x66 differs from it only in the lowest bit,
    // which is the one that tells of a roll-over.
    s.memoryStatus[34] = 0x66;  // the receive side did not roll over
    // The two sides start at 0x10 and 0x40, so a reply taken from the wrong side shows in its
    // first byte.
    for (int i = 0; i < 32; ++i) {
        s.ramStatusR[static_cast<size_t>(i)] = static_cast<std::uint8_t>(0x10 + i);
        s.ramStatusT[static_cast<size_t>(i)] = static_cast<std::uint8_t>(0x40 + i);
    }
    // At any one index the four streams hold different values, which catches a mix-up of direction
    // or of stream number.
    for (int i = 0; i < 62; ++i) {
        const auto b = static_cast<std::uint8_t>(i);
        s.upStream[0][static_cast<size_t>(i)] = b;
        s.upStream[1][static_cast<size_t>(i)] = static_cast<std::uint8_t>(b + 0x80);
        s.downStream[0][static_cast<size_t>(i)] = static_cast<std::uint8_t>(b + 0x20);
        s.downStream[1][static_cast<size_t>(i)] = static_cast<std::uint8_t>(b + 0xA0);
        s.analyzerInfo[static_cast<size_t>(i)] = static_cast<std::uint8_t>(0xC0 ^ b);
    }
    // The exclusive-or gives all 256 addresses different contents; address 0x40, for one, holds
    // 0x1A.
    for (int i = 0; i < 256; ++i)
        s.exerciserMemory[static_cast<size_t>(i)] = static_cast<std::uint8_t>(i ^ 0x5A);
    s.fpgaId = {0x1111, 0x2222};
    s.controlRegister = 0x0F0F;
    s.ptrnGenSetting = {1, 2, 3, 4, 5, 6};
    // Eight bytes make two program rows of four, the row size that the dump rows pass.
    s.ptrnGenHost = {9, 8, 7, 6, 5, 4, 3, 2};
    s.ptrnGenDevice = {0xD0, 0xD1, 0xD2, 0xD3, 0xD4, 0xD5, 0xD6, 0xD7};
    return s;
}

// What the operations hand back, with room to see what they leave alone.
struct Outputs
{
    // The filler lets a check look one byte past a reply: if that byte is still 0xCD, the
    // operation wrote no further.
    Outputs() { std::memset(b, 0xCD, sizeof b); }
    BYTE b[512];
    WORD w[3] = {0xCDCD, 0xCDCD, 0xCDCD};
    DWORD d[4] = {};
    LONGLONG ll[2] = {};
    // Status flags come back as 0 or 1, so starting at -1 shows that even a 0 was really written.
    int i[2] = {-1, -1};
    CString text;
    std::ostringstream stream;
};

// One command as the board took it. Comparing whole lists of these checks the order and number of
// commands as well as their bytes.
struct Sent
{
    std::uint8_t opcode;
    Bytes data;
    bool operator==(const Sent& other) const { return opcode == other.opcode && data == other.data; }
};

// GoogleTest finds this overload through the namespace of Sent, so the two must stay in the same
// one. It prints only the size of the data: two commands of equal length that differ in content
// look alike in a failure message.
void PrintTo(const Sent& s, std::ostream* os)
{
    *os << "{0x" << std::hex << int(s.opcode) << std::dec << ", " << s.data.size() << " bytes}";
}

// One case of the catalogue, filled by position, so a new field belongs at the end. The fields
// from the result onwards have defaults, and a row that needs a setup must write the 0 of the
// result before it.
struct Row
{
    const char* name;
    std::function<DWORD(CZEMMAL&, Outputs&)> call;
    // The commands in the order they must arrive; an empty list states that the operation sends
    // none.
    std::vector<Sent> sent;
    // Receives a copy of the board's state taken after the call, the outputs of the call, and the
    // layer for values it keeps itself.
    std::function<void(const BoardSpec& board, Outputs& out, CZEMMAL& mal)> check;
    // The first line logged, with the arguments where the operation logs them. The name in it can
    // differ from the method's: StartDevice logs StartAnalyzer.
    std::string entry;
    // The last line logged, which carries the bare name without arguments.
    std::string closing;
    DWORD result = 0;
    // Changes the board's description before the board is plugged in, so the scan and the attach
    // already see the change.
    std::function<void(BoardSpec&)> setup = {};
    // What the board core holds afterwards.
    std::function<void(SimBoard&)> checkCore = {};
};

// Low byte first: 0x11223344 becomes 44 33 22 11.
Bytes CatalogueLe32(DWORD v)
{
    return {static_cast<BYTE>(v), static_cast<BYTE>(v >> 8), static_cast<BYTE>(v >> 16), static_cast<BYTE>(v >> 24)};
}

// The eight data bytes of a dump command. Both ends are included, so Range(1, 1) asks for one
// entry.
Bytes Range(DWORD start, DWORD end)
{
    Bytes b = CatalogueLe32(start);
    const Bytes e = CatalogueLe32(end);
    b.insert(b.end(), e.begin(), e.end());
    return b;
}

// The bytes a dump should deliver, counted from a byte offset and not from an entry number. The
// flip is applied to each byte and stands for the debug dump, which returns the memory
// exclusive-ored with 0xA5.
Bytes Memory(std::uint64_t from, size_t count, std::uint8_t flip = 0)
{
    Bytes b(count);
    for (size_t i = 0; i < count; ++i)
        b[i] = static_cast<std::uint8_t>(SimBoard::MemoryByte(from + i) ^ flip);
    return b;
}

// A general request: kind 0, target (address << 8) + group, parameter.
Bytes Out(const Outputs& o, size_t n)
{
    // Callers ask for one byte more than the reply holds when they want to see the filler behind
    // it.
    return Bytes(o.b, o.b + n);
}

// An odd length, to show that loads go out without the pad byte that general and burst writes add.
const Bytes kLoad = {0x11, 0x22, 0x33, 0x44, 0x55};

// The rows are kept and run after this function has returned, so their lambdas must capture its
// locals by value; a reference would dangle.
std::vector<Row> Rows()
{
    // Built from the same function as the board under test, so expected replies can be taken from
    // it. It does not include the change a row's setup makes.
    const BoardSpec a = AnalyzerBoard();
    const auto nothing = [](const BoardSpec&, Outputs&, CZEMMAL&) {};
    Bytes seeprom(10);
    std::iota(seeprom.begin(), seeprom.end(), 0xA0);
    // The command carries a full image of 128 bytes: the ten given ones and 118 bytes of 0xFF.
    Bytes seepromSent = seeprom;
    seepromSent.resize(128, 0xFF);
    // With 60 data bytes to a block, 61 is the smallest size that needs a second block, and that
    // block is odd.
    Bytes burst(61);
    std::iota(burst.begin(), burst.end(), 1);
    // A block starts with its data length and the address. The second block names address 0x20
    // again and has length 2, the pad included, so its 61 ends up where the first block had put 1.
    Bytes burstFirst = {60, 0x20};
    burstFirst.insert(burstFirst.end(), burst.begin(), burst.begin() + 60);
    // The word 0xBEEF goes low byte first, followed by the eight configuration bytes; the row
    // passes those from the third byte on.
    Bytes config = {0xEF, 0xBE, 1, 2, 3, 4, 5, 6, 7, 8};
    return {
        {"StartupRequest", [](CZEMMAL& m, Outputs& o) { return m.StartupRequest(o.b, &o.text); }, {{0x01, {}}},
         [](const BoardSpec&, Outputs& o, CZEMMAL&) {
             EXPECT_EQ(o.b[0], 0x21);
             EXPECT_EQ(o.text, "000A1B2C3D4E");
         },
         "StartupRequest", "StartupRequest"},
        {"LoadFpga1", [](CZEMMAL& m, Outputs&) { return m.LoadFpga(kLoad.data(), 5, 1); }, {{0x03, kLoad}},
         [](const BoardSpec& b, Outputs&, CZEMMAL&) { EXPECT_EQ(b.fpga[0], kLoad); },
         "LoadFpga (Size=0X5 , VirtexIndex=1)", "LoadFpga"},
        {"LoadFpga2", [](CZEMMAL& m, Outputs&) { return m.LoadFpga(kLoad.data(), 5, 2); }, {{0x59, kLoad}},
         [](const BoardSpec& b, Outputs&, CZEMMAL&) { EXPECT_EQ(b.fpga[1], kLoad); },
         "LoadFpga (Size=0X5 , VirtexIndex=2)", "LoadFpga"},
        {"EnableVirtexBus", [](CZEMMAL& m, Outputs&) { return m.EnableVirtexBus(2); }, {{0x04, {0, 2}}}, nothing,
         "EnableVirtexBus", "EnableVirtexBus"},
        {"DisableVirtexBus", [](CZEMMAL& m, Outputs&) { return m.DisableVirtexBus(); }, {{0x04, {0, 0}}}, nothing,
         "EnableVirtexBus", "EnableVirtexBus"},
        {"GetFpgaId1", [](CZEMMAL& m, Outputs& o) { return m.GetFpgaId(&o.w[0], 1); }, {{0x43, {}}},
         [](const BoardSpec&, Outputs& o, CZEMMAL&) { EXPECT_EQ(o.w[0], 0x1111); }, "GetFpgaId", "GetFpgaId"},
        {"GetFpgaId2", [](CZEMMAL& m, Outputs& o) { return m.GetFpgaId(&o.w[0], 2); }, {{0x63, {}}},
         [](const BoardSpec&, Outputs& o, CZEMMAL&) { EXPECT_EQ(o.w[0], 0x2222); }, "GetFpgaId", "GetFpgaId"},
        {"SetFpgaId1", [](CZEMMAL& m, Outputs&) { return m.SetFpgaId(0x1234, 1); }, {{0x41, {0x34, 0x12}}},
         [](const BoardSpec& b, Outputs&, CZEMMAL&) { EXPECT_EQ(b.fpgaId[0], 0x1234); }, "SetFpgaId (Id=0X1234)",
         "SetFpgaId"},
        {"SetFpgaId2", [](CZEMMAL& m, Outputs&) { return m.SetFpgaId(0x4321, 2); }, {{0x61, {0x21, 0x43}}},
         [](const BoardSpec& b, Outputs&, CZEMMAL&) { EXPECT_EQ(b.fpgaId[1], 0x4321); }, "SetFpgaId (Id=0X4321)",
         "SetFpgaId"},
        {"LoadProgram1", [](CZEMMAL& m, Outputs&) { return m.LoadProgram(kLoad.data(), 5, 1); }, {{0x05, kLoad}},
         [](const BoardSpec& b, Outputs&, CZEMMAL&) { EXPECT_EQ(b.program[0], kLoad); },
         "LoadProgram (Size=0X5 , APUIndex=1)", "LoadProgram"},
        {"LoadProgram2", [](CZEMMAL& m, Outputs&) { return m.LoadProgram(kLoad.data(), 3, 2); },
         {{0x57, {0x11, 0x22, 0x33}}}, nothing, "LoadProgram (Size=0X3 , APUIndex=2)", "LoadProgram"},
        {"StartDevice", [](CZEMMAL& m, Outputs&) { return m.StartDevice(); }, {{0x07, {}}},
         [](const BoardSpec& b, Outputs&, CZEMMAL&) { EXPECT_TRUE(b.running); }, "StartAnalyzer", "StartAnalyzer"},
        {"StopDevice", [](CZEMMAL& m, Outputs&) { return m.StopDevice(); }, {{0x09, {}}},
         [](const BoardSpec& b, Outputs&, CZEMMAL&) { EXPECT_FALSE(b.running); }, "StopAnalyzer", "StopAnalyzer",
         0, [](BoardSpec& s) { s.running = true; }},
        {"ResetDevice", [](CZEMMAL& m, Outputs&) { return m.ResetDevice(); }, {{0x1F, {}}},
         [](const BoardSpec& b, Outputs&, CZEMMAL&) { EXPECT_EQ(b.resets, 1); }, "ResetDevice", "ResetDevice"},
        {"GetDeviceStatusBits", [](CZEMMAL& m, Outputs& o) { return m.GetDeviceStatus(&o.i[0], &o.i[1]); },
         {{0x0B, {}}},
         [](const BoardSpec&, Outputs& o, CZEMMAL&) {
             EXPECT_EQ(o.i[0], 0);
             // Both values come from one reply to a single command; the word form of the call
             // sends the same opcode.
             EXPECT_EQ(o.i[1], 1);
         },
         "GetDeviceStatus", "GetDeviceStatus"},
        {"GetDeviceStatusWord", [](CZEMMAL& m, Outputs& o) { return m.GetDeviceStatus(&o.w[0]); }, {{0x0B, {}}},
         [](const BoardSpec&, Outputs& o, CZEMMAL&) { EXPECT_EQ(o.w[0], 0xA502); }, "GetDeviceStatus",
         "GetDeviceStatus", 0, [](BoardSpec& s) { s.deviceStatus = 0xA502; }},
        {"GetDeviceConfig", [](CZEMMAL& m, Outputs& o) { return m.GetDeviceConfig(&o.w[0], o.b); }, {{0x0D, {}}},
         [](const BoardSpec&, Outputs& o, CZEMMAL&) {
             EXPECT_EQ(o.w[0], 0x1234);
             // The ninth byte must still be filler: the word and eight bytes are all that is
             // handed back.
             EXPECT_EQ(Out(o, 9), Bytes({1, 2, 3, 4, 5, 6, 7, 8, 0xCD}));
         },
         "GetDeviceConfig", "GetDeviceConfig"},
        {"SetDeviceConfig", [config](CZEMMAL& m, Outputs&) { return m.SetDeviceConfig(0xBEEF, config.data() + 2); },
         {{0x0F, config}},
         [config](const BoardSpec& b, Outputs&, CZEMMAL&) {
             EXPECT_EQ(Bytes(b.deviceConfig.begin(), b.deviceConfig.end()), config);
         },
         "SetDeviceConfig", "SetDeviceConfig"},
        {"SetMemorySetting", [](CZEMMAL& m, Outputs&) { return m.SetMemorySetting(0x11223344, 0x55667788); },
         {{0x13, {0x44, 0x33, 0x22, 0x11, 0x88, 0x77, 0x66, 0x55}}},
         [](const BoardSpec&, Outputs&, CZEMMAL& m) {
             // The layer keeps both sizes when it sends them, and these getters give them back.
             EXPECT_EQ(m.GetMemoryBufferSize(), 0x11223344u);
             EXPECT_EQ(m.GetMemoryPostTrigSize(), 0x55667788u);
         },
         "SetMemorySetting", "SetMemorySetting"},
        {"GetSeepromData", [](CZEMMAL& m, Outputs& o) { return m.GetSeepromData(o.b, 10); }, {{0x15, {}}},
         [a](const BoardSpec&, Outputs& o, CZEMMAL&) {
             Bytes expected(a.eeprom.begin(), a.eeprom.begin() + 10);
             // The command carries no length, so it is the layer that limits the copy to the ten
             // bytes asked for; the eleventh stays filler.
             expected.push_back(0xCD);
             EXPECT_EQ(Out(o, 11), expected);
         },
         "GetSeepromData", "GetSeepromData"},
        {"SetSeepromData", [seeprom](CZEMMAL& m, Outputs&) { return m.SetSeepromData(seeprom.data(), 10); },
         {{0x17, seepromSent}},
         [seepromSent](const BoardSpec& b, Outputs&, CZEMMAL&) {
             // The whole EEPROM is compared. Writing a short image therefore replaces what lay
             // behind it, including the version bytes set at 116 and 117.
             EXPECT_EQ(Bytes(b.eeprom.begin(), b.eeprom.end()), seepromSent);
         },
         "SetSeepromData", "SetSeepromData"},
        {"UpdateMemoryStatus", [](CZEMMAL& m, Outputs&) { return m.UpdateMemoryStatus(); }, {{0x1D, {}}},
         [](const BoardSpec&, Outputs& o, CZEMMAL& m) {
             // Bytes 3i + 1: four u32 values and a flag word a side, then the
             // trigger time stamp.
             EXPECT_EQ(m.GetMemoryStatusTx(&o.d[0], &o.d[1], &o.d[2], &o.d[3]), 0x3431);
             // Bytes 0 to 3 are 0x01, 0x04, 0x07 and 0x0A, low byte first. The fourth value starts
             // at byte 12, which holds 3 * 12 + 1 = 0x25.
             EXPECT_EQ(o.d[0], 0x0A070401u);
             EXPECT_EQ(o.d[3], 0x2E2B2825u);
             // The transmit flag word 0x3431 comes from bytes 16 and 17, and its lowest bit is
             // set.
             EXPECT_EQ(m.IsRoolOverTx(), 1);
             EXPECT_EQ(m.GetMemoryStatusRx(&o.d[0], &o.d[1], &o.d[2], &o.d[3]), 0x6A66);
             // The receive side starts at byte 18, behind the 16 bytes of values and 2 of flags of
             // the transmit side: 3 * 18 + 1 = 0x37.
             EXPECT_EQ(o.d[0], 0x403D3A37u);
             // The flag word 0x6A66 has its lowest bit clear because of the byte changed in
             // AnalyzerBoard.
             EXPECT_EQ(m.IsRoolOverRx(), 0);
             BYTE stamp[6];
             m.GetTrigTimeStamp(stamp);
             EXPECT_EQ(Bytes(stamp, stamp + 6), Bytes({0x6D, 0x70, 0x73, 0x76, 0x79, 0x7C}));
             // The same six bytes, 36 to 41, read as one number with the low byte first, so the
             // last byte 0x7C leads.
             EXPECT_EQ(m.GetTrigTimeStamp(), 0x7C797673706DLL);
         },
         "UpdateMemoryStatus", "UpdateMemoryStatus"},
        {"GetRamStatusShort",
         [](CZEMMAL& m, Outputs& o) {
             // The side is chosen by letter. The receive side goes out as 0x6B and the transmit
             // side as 0x6D, and the row for the long reply shows that a small letter works too.
             return m.GetRamStatus('R', &o.d[0], &o.d[1], &o.d[2], &o.d[3], &o.w[0], &o.ll[0]);
         },
         {{0x6B, {}}},
         [](const BoardSpec&, Outputs& o, CZEMMAL&) {
             EXPECT_EQ(o.d[0], 0x13121110u);
             EXPECT_EQ(o.d[3], 0x1F1E1D1Cu);
             // The word lies in bytes 16 and 17 (0x20 and 0x21), and the six-byte value in 18 to
             // 23, which ends the short reply of 24 bytes.
             EXPECT_EQ(o.w[0], 0x2120);
             EXPECT_EQ(o.ll[0], 0x272625242322LL);
         },
         "GetRamStatus", "GetRamStatus", 0, [](BoardSpec& s) { s.ramStatusSize = 24; }},
        {"GetRamStatusLong",
         [](CZEMMAL& m, Outputs& o) {
             return m.GetRamStatus('t', &o.d[0], &o.d[1], &o.d[2], &o.d[3], &o.w[0], &o.ll[0], &o.ll[1]);
         },
         {{0x6D, {}}},
         [](const BoardSpec&, Outputs& o, CZEMMAL&) {
             EXPECT_EQ(o.d[1], 0x47464544u);
             EXPECT_EQ(o.ll[0], 0x575655545352LL);
             // The eighth argument takes bytes 24 to 31, which only the long reply of 32 bytes
             // has: 0x40 + 24 = 0x58 is its low byte.
             EXPECT_EQ(o.ll[1], 0x5F5E5D5C5B5A5958LL);
         },
         "GetRamStatus", "GetRamStatus"},
        {"PAGetUpStream1", [](CZEMMAL& m, Outputs& o) { return m.PAGetUpStream(o.b, 1); }, {{0x45, {}}},
         [a](const BoardSpec&, Outputs& o, CZEMMAL&) {
             EXPECT_EQ(Out(o, 62), Bytes(a.upStream[0].begin(), a.upStream[0].end()));
             // The stream is 62 bytes long, so the byte at index 62 is the first that must stay
             // untouched.
             EXPECT_EQ(o.b[62], 0xCD);
         },
         "PAGetUpStream", "PAGetUpStream"},
        {"PAGetUpStream2", [](CZEMMAL& m, Outputs& o) { return m.PAGetUpStream(o.b, 2); }, {{0x67, {}}},
         [a](const BoardSpec&, Outputs& o, CZEMMAL&) {
             EXPECT_EQ(Out(o, 62), Bytes(a.upStream[1].begin(), a.upStream[1].end()));
         },
         "PAGetUpStream", "PAGetUpStream"},
        {"PAGetDownStream1", [](CZEMMAL& m, Outputs& o) { return m.PAGetDownStream(o.b, 1); }, {{0x47, {}}},
         [a](const BoardSpec&, Outputs& o, CZEMMAL&) {
             EXPECT_EQ(Out(o, 62), Bytes(a.downStream[0].begin(), a.downStream[0].end()));
         },
         "PAGetDownStream", "PAGetDownStream"},
        {"PAGetDownStream2", [](CZEMMAL& m, Outputs& o) { return m.PAGetDownStream(o.b, 2); }, {{0x69, {}}},
         [a](const BoardSpec&, Outputs& o, CZEMMAL&) {
             EXPECT_EQ(Out(o, 62), Bytes(a.downStream[1].begin(), a.downStream[1].end()));
         },
         "PAGetDownStream", "PAGetDownStream"},
        {"PASetCtrlReg", [](CZEMMAL& m, Outputs&) { return m.PASetCtrlReg(0xA55A); }, {{0x49, {0x5A, 0xA5}}},
         [](const BoardSpec& b, Outputs&, CZEMMAL&) { EXPECT_EQ(b.controlRegister, 0xA55A); }, "PASetCtrlReg",
         "PASetCtrlReg"},
        {"PAGetCtrlReg", [](CZEMMAL& m, Outputs& o) { return m.PAGetCtrlReg(&o.w[0]); }, {{0x4B, {}}},
         [](const BoardSpec&, Outputs& o, CZEMMAL&) { EXPECT_EQ(o.w[0], 0x0F0F); }, "PAGetCtrlReg", "PAGetCtrlReg"},
        {"PASetTimeInterval",
         [](CZEMMAL& m, Outputs&) {
             const BYTE interval[6] = {1, 2, 3, 4, 5, 6};
             return m.PASetTimeInterval(interval);
         },
         {{0x4D, {1, 2, 3, 4, 5, 6}}},
         [](const BoardSpec& b, Outputs&, CZEMMAL&) {
             EXPECT_EQ(Bytes(b.timeInterval.begin(), b.timeInterval.end()), Bytes({1, 2, 3, 4, 5, 6}));
         },
         "PASetTimeInterval", "PASetTimeInterval"},
        {"SetMacAddress",
         [](CZEMMAL& m, Outputs&) {
             const BYTE mac[6] = {0x00, 0x0A, 0x99, 0x88, 0x77, 0x66};
             return m.SetMacAddress(mac);
         },
         {{0x51, {0x00, 0x0A, 0x99, 0x88, 0x77, 0x66}}},
         [](const BoardSpec& b, Outputs&, CZEMMAL&) { EXPECT_EQ(b.mac[5], 0x66); }, "SetMacAddress", "SetMacAddress"},
        // The USB 2.0 controller's firmware tells the FPGA version itself
        // (the simulated firmware's word is 0x101): no board command goes.
        {"GetSpartanVerThroughTheController", [](CZEMMAL& m, Outputs& o) { return m.GetSpartanVer(&o.d[0]); }, {},
         [](const BoardSpec&, Outputs& o, CZEMMAL&) { EXPECT_EQ(o.d[0], 0x101u); }, "GetSpartanVer",
         "GetSpartanVer"},
        {"GetMcsVersion", [](CZEMMAL& m, Outputs& o) { return m.GetMcsVersion(&o.w[0]); }, {{0x81, {}}},
         [](const BoardSpec&, Outputs& o, CZEMMAL&) { EXPECT_EQ(o.w[0], 0x0123); }, "GetMcsVersion",
         "GetMcsVersion"},
        {"SetHWFrequency", [](CZEMMAL& m, Outputs&) { return m.SetHWFrequency(0x30); }, {{0x65, {0x30, 0x00}}},
         [](const BoardSpec& b, Outputs&, CZEMMAL&) { EXPECT_EQ(b.frequency, 0x30); }, "SetHWFrequency (Freq=0X30)",
         "SetHWFrequency"},
        {"ExReadSingleData",
         [](CZEMMAL& m, Outputs& o) {
             // The buffer works in both directions: its first byte goes out ahead of the address,
             // as the 0x07 of the command, and is then overwritten by the reply.
             o.b[0] = 0x07;
             return m.ExReadSingleData(0x40, o.b);
         },
         {{0x30, {0x07, 0x40}}}, [](const BoardSpec&, Outputs& o, CZEMMAL&) { EXPECT_EQ(o.b[0], 0x40 ^ 0x5A); },
         "ExReadSingleData (Address=0X40)", "ExReadSingleData"},
        {"ExWriteSingleData", [](CZEMMAL& m, Outputs&) { return m.ExWriteSingleData(0x41, 0x99); },
         {{0x32, {0x99, 0x41}}}, [](const BoardSpec& b, Outputs&, CZEMMAL&) { EXPECT_EQ(b.exerciserMemory[0x41], 0x99); },
         "ExWriteSingleData (Address=0X41 , Data=0X99)", "ExWriteSingleData"},
        // Blocks of 254 bytes; each block reads from the address again.
        {"ExReadBurstData", [](CZEMMAL& m, Outputs& o) { return m.ExReadBurstData(0x10, o.b, 300); },
         {{0x34, {254, 0x10}}, {0x34, {46, 0x10}}},
         [a](const BoardSpec&, Outputs& o, CZEMMAL&) {
             // 300 bytes split into 254 and 46. As the second block starts at 0x10 again, the last
             // 46 bytes repeat the first 46.
             Bytes expected;
             // The cast wraps the address within the 256 bytes of memory: at i = 240 the sum is
             // 256 and reading goes on at address 0.
             for (int i = 0; i < 254; ++i)
                 expected.push_back(a.exerciserMemory[static_cast<std::uint8_t>(0x10 + i)]);
             for (int i = 0; i < 46; ++i)
                 expected.push_back(a.exerciserMemory[static_cast<std::uint8_t>(0x10 + i)]);
             expected.push_back(0xCD);
             EXPECT_EQ(Out(o, 301), expected);
         },
         "ExReadBurstData (Address=0X10 , Size=0X12C)", "ExReadBurstData"},
        // Blocks of 60 bytes; the odd last one with its pad byte.
        {"ExWriteBurstData", [burst](CZEMMAL& m, Outputs&) { return m.ExWriteBurstData(0x20, burst.data(), 61); },
         {{0x36, burstFirst}, {0x36, {2, 0x20, 61, 0}}},
         [](const BoardSpec& b, Outputs&, CZEMMAL&) { EXPECT_EQ(b.exerciserMemory[0x20], 61); },
         "ExWriteBurstData (Address=0X20 , Size=0X3D)", "ExWriteBurstData"},
        {"SetPtrnGenSetting", [](CZEMMAL& m, Outputs&) { return m.SetPtrnGenSetting(1, 0x202, 3); },
         {{0x21, {1, 0, 2, 2, 3, 0}}},
         [](const BoardSpec& b, Outputs&, CZEMMAL&) { EXPECT_EQ(b.ptrnGenSetting[2], 2); },
         "SetPtrnGenSetting (AddressA=0X1 , AddressB=0X202 , Option=0X3)", "SetPtrnGenSetting"},
        {"GetPtrnGenSetting", [](CZEMMAL& m, Outputs& o) { return m.GetPtrnGenSetting(&o.w[0], &o.w[1], &o.w[2]); },
         {{0x23, {}}},
         [](const BoardSpec&, Outputs& o, CZEMMAL&) {
             // The setting bytes 1 to 6 pair up low byte first, so 1 and 2 give 0x0201.
             EXPECT_EQ(o.w[0], 0x0201);
             EXPECT_EQ(o.w[1], 0x0403);
             EXPECT_EQ(o.w[2], 0x0605);
         },
         "GetPtrnGenSetting", "GetPtrnGenSetting"},
        {"GetPtrnGenStatus", [](CZEMMAL& m, Outputs& o) { return m.GetPtrnGenStatus(&o.w[0]); }, {{0x25, {}}},
         [](const BoardSpec&, Outputs& o, CZEMMAL&) { EXPECT_EQ(o.w[0], 5); }, "GetPtrnGenStatus",
         "GetPtrnGenStatus"},
        {"LoadPtrnGenHostProgram", [](CZEMMAL& m, Outputs&) { return m.LoadPtrnGenHostProgram(kLoad.data(), 5); },
         {{0x27, kLoad}}, [](const BoardSpec& b, Outputs&, CZEMMAL&) { EXPECT_EQ(b.ptrnGenHost, kLoad); },
         "LoadPtrnGenHostProgram (Size=0X5)", "LoadPtrnGenHostProgram"},
        {"LoadPtrnGenDeviceProgram", [](CZEMMAL& m, Outputs&) { return m.LoadPtrnGenDeviceProgram(kLoad.data(), 5); },
         {{0x2B, kLoad}}, [](const BoardSpec& b, Outputs&, CZEMMAL&) { EXPECT_EQ(b.ptrnGenDevice, kLoad); },
         "LoadPtrnGenDeviceProgram (Size=0X5)", "LoadPtrnGenDeviceProgram"},
        {"DumpPtrnGenHostProgram", [](CZEMMAL& m, Outputs& o) { return m.DumpPtrnGenHostProgram(&o.stream, 0, 1, 4); },
         {{0x29, Range(0, 1)}},
         [](const BoardSpec&, Outputs& o, CZEMMAL&) { EXPECT_EQ(o.stream.str(), std::string("\x09\x08\x07\x06\x05\x04\x03\x02")); },
         "DumpPtrnGenHostProgram (Start=0 , End=0X1 , RowSize=4)", "DumpPtrnGenHostProgram"},
        {"DumpPtrnGenDeviceProgram",
         [](CZEMMAL& m, Outputs& o) { return m.DumpPtrnGenDeviceProgram(&o.stream, 1, 1, 4); },
         {{0x2D, Range(1, 1)}},
         [](const BoardSpec&, Outputs& o, CZEMMAL&) { EXPECT_EQ(o.stream.str(), std::string("\xD4\xD5\xD6\xD7")); },
         "DumpPtrnGenDeviceProgram (Start=0X1 , End=0X1 , RowSize=4)", "DumpPtrnGenDeviceProgram"},
        {"DumpMemory", [](CZEMMAL& m, Outputs& o) { return m.DumpMemory(&o.stream, 2, 5, 0, 0); },
         {{0x1B, Range(2, 5)}},
         [](const BoardSpec&, Outputs& o, CZEMMAL&) {
             // An entry has 16 bytes: entry 2 starts at byte 32, and entries 2 to 5 make 4 * 16 =
             // 64 bytes.
             const Bytes expected = Memory(32, 64);
             EXPECT_EQ(o.stream.str(), std::string(expected.begin(), expected.end()));
         },
         "DumpMemory (Start=0X2 , End=0X5)", "DumpMemory"},
        {"DumpMemoryRealSize", [](CZEMMAL& m, Outputs& o) { return m.DumpMemory(&o.stream, 0, 99, 1, 0); },
         {{0x55, Range(0, 99)}, {0x1B, Range(0, 99)}},
         [](const BoardSpec&, Outputs& o, CZEMMAL&) {
             // The board is first asked with 0x55 how much the range really holds. The dump
             // command still names entries 0 to 99, or 1,600 bytes, but only the 37 reported bytes
             // reach the stream.
             const Bytes expected = Memory(0, 37);
             EXPECT_EQ(o.stream.str(), std::string(expected.begin(), expected.end()));
         },
         "DumpMemory (Start=0 , End=0X63)", "DumpMemory", 0, [](BoardSpec& s) { s.realDumpSize = 37; }},
        {"DumpMemoryDebug", [](CZEMMAL& m, Outputs& o) { return m.DumpMemory(&o.stream, 1, 1, 0, 1); },
         {{0xFC, Range(1, 1)}},
         [](const BoardSpec&, Outputs& o, CZEMMAL&) {
             // The debug flag selects opcode 0xFC instead of 0x1B; entry 1 covers bytes 16 to 31.
             const Bytes expected = Memory(16, 16, 0xA5);
             EXPECT_EQ(o.stream.str(), std::string(expected.begin(), expected.end()));
         },
         "DumpMemory (Start=0X1 , End=0X1)", "DumpMemory"},
        {"DumpMemoryToAFile",
         [](CZEMMAL& m, Outputs& o) {
             CMemFile file;
             const DWORD r = m.DumpMemory(&file, 0, 1, 0, 0);
             // The memory file ends with this lambda, so its contents move into the stream, where
             // the check can still find them.
             o.stream.write(reinterpret_cast<const char*>(file.GetData()), static_cast<long>(file.GetLength()));
             return r;
         },
         {{0x1B, Range(0, 1)}},
         [](const BoardSpec&, Outputs& o, CZEMMAL&) {
             const Bytes expected = Memory(0, 32);
             EXPECT_EQ(o.stream.str(), std::string(expected.begin(), expected.end()));
         },
         "DumpMemory (Start=0 , End=0X1)", "DumpMemory"},
        {"GetAnalyzerInfo", [](CZEMMAL& m, Outputs& o) { return m.GetAnalyzerInfo(o.b); }, {{0x71, {}}},
         [a](const BoardSpec&, Outputs& o, CZEMMAL&) {
             EXPECT_EQ(Out(o, 62), Bytes(a.analyzerInfo.begin(), a.analyzerInfo.end()));
         },
         "GetAnalyzerInfo", "GetAnalyzerInfo"},
        // A register read: parameter 2, one byte asked, two read.
        {"GeneralRead",
         [](CZEMMAL& m, Outputs& o) { return m.GeneralRead(GeneralRequest(11, 2, 2).data(), o.b, 1); },
         {{0x5D, GeneralRequest(11, 2, 2)}},
         [](const BoardSpec&, Outputs& o, CZEMMAL&) {
             // The request asks the board for two bytes while the caller asked for one; the second
             // must not reach the caller's buffer.
             EXPECT_EQ(Out(o, 2), Bytes({SimBoard::GeneralByte(11, 2), 0xCD}));
         },
         "GeneralRead (Size=0X1)", "GeneralRead"},
        // A register write: the request, then the byte and a zero pad.
        {"GeneralWrite",
         [](CZEMMAL& m, Outputs&) {
             // The value leaves in a second command with the same opcode 0x5F, not in the request
             // itself.
             const BYTE value = 0x77;
             return m.GeneralWrite(GeneralRequest(11, 8, 1).data(), &value, 1);
         },
         {{0x5F, GeneralRequest(11, 8, 1)}, {0x5F, {0x77, 0x00}}}, nothing, "GeneralWrite (Size=0X1)", "GeneralWrite",
         0, {},
         [](SimBoard& b) {
             // The byte and nothing else: the pad is not written.
             EXPECT_EQ(b.General(11, 8, 2), Bytes({0x77, SimBoard::GeneralByte(11, 9)}));
         }},
        {"GetAnalyzerBusInfo", [](CZEMMAL& m, Outputs& o) { return m.GetAnalyzerBusInfo(&o.d[0]); }, {{0x73, {}}},
         [](const BoardSpec&, Outputs& o, CZEMMAL&) { EXPECT_EQ(o.d[0], 0x480u); }, "GetAnalyzerBusInfo",
         "GetAnalyzerBusInfo"},
        {"SwitchVirtexTo", [](CZEMMAL& m, Outputs&) { return m.SwitchVirtexTo(2); }, {{0x83, {2, 0}}},
         [](const BoardSpec& b, Outputs&, CZEMMAL&) { EXPECT_EQ(b.virtexSwitch, 2); }, "SwitchVirtexTo (Vrtex=0X2)",
         "SwitchVirtexTo"},
    };
}

// Without this overload GoogleTest would describe a failing row by its raw bytes; the name is
// enough to find it.
void PrintTo(const Row& r, std::ostream* os)
{
    *os << r.name;
}

// The manager fixture already brings a GoogleTest base class, so only the parameter interface is
// added; TestWithParam would bring a second one.
class Catalogue : public ManagerFixture, public ::testing::WithParamInterface<Row>
{
};

// Plugs in a fresh board for each row, finds and attaches it, runs the one operation, and then
// compares the commands, the outputs and the log in turn.
TEST_P(Catalogue, TheOperationSendsItsCommandAndGivesTheReply)
{
    const Row& row = GetParam();
    BoardSpec spec = AnalyzerBoard();
    // The setup must come before the board is plugged in, because the board is created from this
    // description.
    if (row.setup)
        row.setup(spec);
    auto board = Plug("1-1", spec);
    CZEMDeviceManager* dm = Manager(ZEM_PORT_USB);
    ASSERT_EQ(dm->ScanDevices(), 1);
    auto mal = Attach(dm, 0);
    // Drops the commands of the scan and the attach, so that the list compared below starts with
    // the operation's own.
    board->ClearLog();
    CZEMLog& log = *mal->GetHAL()->GetLogObject();
    // Logging starts only once the board is attached; otherwise the first line would not be the
    // operation's.
    log.EnableLog(1);

    Outputs out;
    // A wrong result does not end the test, so the commands sent are still compared and help to
    // show where it failed.
    EXPECT_EQ(row.call(*mal, out), row.result);
    std::vector<Sent> sent;
    for (const SimBoard::Command& c : board->Commands())
        sent.push_back(Sent{c.opcode, c.data});
    EXPECT_EQ(sent, row.sent);
    // Taken after the call, so that a check sees what the operation changed on the board.
    const BoardSpec after = board->Spec();
    // Runs before the log is read: a check that made the layer log anything would change the last
    // line compared below.
    row.check(after, out, *mal);
    if (row.checkCore)
        row.checkCore(*board);
    const std::vector<std::string> lines = LogLines(log);
    // Stops here on an empty log, since front and back on an empty vector are undefined.
    ASSERT_FALSE(lines.empty());
    // Only the two ends are compared; an operation may log more lines in between.
    EXPECT_EQ(lines.front(), row.entry);
    EXPECT_EQ(lines.back(), row.closing);
    // Catches a command that arrived with the right bytes but that the board objected to.
    EXPECT_EQ(board->ProtocolErrors(), std::vector<std::string>());
    mal->ShutDown();
}

// The row name becomes the end of the test name, so it must be unique and consist of letters,
// digits or underscores, as in LoadFpga1 and LoadFpga2.
INSTANTIATE_TEST_SUITE_P(Operations, Catalogue, ::testing::ValuesIn(Rows()),
                         [](const ::testing::TestParamInfo<Row>& info) { return std::string(info.param.name); });

} // namespace
