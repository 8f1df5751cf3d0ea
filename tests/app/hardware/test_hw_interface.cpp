// The hardware interface façade: one row per operation and back-end kind of
// what it asks of the back-end and what it gives back; the kinds without a
// back-end; the bitstream choice; what it builds over the primitives of the
// direct back-ends (register blocks, serial EEPROM, identity check, capture
// information over the parallel port) and its polling loops.
#include "app/hardware/HwInterface.h"
#include "app/hardware/HwPort.h"

#include "HwTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <map>

namespace {

using namespace hwtest;

// A back-end that writes down every call and answers from its settings:
// register (g, a) holds (g + a) & 0xFF unless set; the n-th call from now
// fails when failAt is n; with failAll every call fails.
class RecordingPort : public CHwPort
{
public:
    // Kept public and plain so that Dropping and Becoming below can inherit it with a using
    // declaration and change one method only.
    RecordingPort(IHwHost* host, IHwClock* clock) : CHwPort(0, host, clock) {}

    // One line per call in order, with arguments in decimal. The line is added before the outcome
    // is decided, so a call that fails is in the list too; the failure rows rely on that to show
    // where the interface stopped.
    Lines calls;
    // Bits 0x02 and 0x04 are set, 0x20, 0x40 and 0x80 are clear. The two kinds read this same byte
    // differently, so the expected values of the status rows depend on the kind.
    BYTE status = 0x06;
    BYTE id = 0x6F;
    // Only the parallel-port form of ReadConfigState asks for this byte; 0x02 gives 1 there and
    // 0x01 gives 0.
    BYTE dataByte = 0x02;
    // Handed back by both load methods whatever failAll and failAt say, so a failing load is set
    // up here and not with those two.
    int loadCode = 0;
    int lpt = 2;
    bool failAll = false;
    // Counts down once per call and stops at 0, so exactly one call fails and the later ones
    // succeed again. With 2, the first call leaves 1, the second reaches 0 and fails.
    int failAt = 0;
    std::map<std::pair<int, DWORD>, BYTE> registers;

    // The sum is cut to a byte. Group 4, address 150 gives 154 (0x9A), whose low two bits make
    // memory module code 2; group 26, address 1 gives 27, which the expansion memory poll takes as
    // ready.
    BYTE Register(BYTE group, DWORD address) const
    {
        const auto it = registers.find({group, address});
        return it != registers.end() ? it->second : static_cast<BYTE>(group + address);
    }

    int LoadFpga(const CString& path, int speed) override
    {
        Call("LoadFpga " + std::string(path.c_str()) + " " + std::to_string(speed));
        // Keeps the speed in the inherited member, as a later load with speed -1 must arrive with
        // the speed of the load before it; PreviousSpeedAndNegativeOtgSelector checks this with 1
        // and then -1.
        m_nPreviousSpeed = speed;
        return loadCode;
    }
    int LoadExpansionFpga(const CString& path) override
    {
        Call("LoadExpansionFpga " + std::string(path.c_str()));
        return loadCode;
    }
    int GetLptNumber() const override
    {
        // The method is const but must still log. The cast is valid because the tests create their
        // ports as non-const objects. The line goes in directly and not through Call, so this call
        // neither fails nor uses up a step of failAt.
        const_cast<RecordingPort*>(this)->calls.push_back("GetLptNumber");
        return lpt;
    }
    // The data pointer is ignored, so the rows check the arguments that arrive but not the bytes
    // behind them.
    BOOL WriteRam(BYTE select, DWORD start, DWORD count, const BYTE*, const CString& name, BOOL busy,
                  const CString& text) override
    {
        return Call(Ram("WriteRam", select, start, count, name, busy, text));
    }
    BOOL ReadRam(BYTE select, DWORD start, DWORD count, BYTE* data, const CString& name, BOOL busy,
                 const CString& text) override
    {
        if (!Call(Ram("ReadRam", select, start, count, name, busy, text)))
            return FALSE;
        // Writes exactly count bytes, so the caller's buffer must hold that many; a failed call
        // returns earlier and leaves the buffer as it was.
        std::memset(data, 0xA5, count);
        return TRUE;
    }
    // The value is logged but not stored in registers: a read after a write still gives the preset
    // or computed value.
    BOOL WriteRegister(BYTE group, DWORD address, BYTE value) override
    {
        return Call("WriteRegister " + Numbers({group, address, value}));
    }
    BOOL ReadRegister(BYTE group, DWORD address, BYTE& value) override
    {
        // On failure the value is left untouched, which lets a test see whether the interface
        // passes its caller's start value through.
        if (!Call("ReadRegister " + Numbers({group, address})))
            return FALSE;
        value = Register(group, address);
        return TRUE;
    }
    // Gives the same values as ReadRegister; only the name in the log tells which of the two the
    // interface chose.
    BOOL ReadRegisterSlow(BYTE group, DWORD address, BYTE& value) override
    {
        if (!Call("ReadRegisterSlow " + Numbers({group, address})))
            return FALSE;
        value = Register(group, address);
        return TRUE;
    }
    BOOL WriteCommand(BYTE command) override { return Call("WriteCommand " + std::to_string(command)); }
    BOOL ReadStatus(BYTE& value) override { return Answer("ReadStatus", status, value); }
    BOOL ReadBoardId(BYTE& value) override { return Answer("ReadBoardId", id, value); }
    BOOL ReadDataByte(BYTE& value) override { return Answer("ReadDataByte", dataByte, value); }
    BOOL LatchCaptureInfo() override { return Call("LatchCaptureInfo"); }
    BOOL ReadCaptureInfo(BYTE* record) override
    {
        if (!Call("ReadCaptureInfo"))
            return FALSE;
        // Fills a whole record, so the interface must be given a buffer of at least
        // kCaptureInfoSize bytes.
        std::memset(record, 0x5C, CHwInterface::kCaptureInfoSize);
        return TRUE;
    }
    BOOL Attach(int index) override { return Call("Attach " + std::to_string(index)); }
    BOOL Detach() override { return Call("Detach"); }

private:
    BOOL Call(const std::string& call)
    {
        calls.push_back(call);
        // The order of the tests matters: with failAll set the countdown is not touched, and
        // failAt is only decremented while positive, so the default 0 never turns into a failure.
        if (failAll || (failAt > 0 && --failAt == 0))
            return FALSE;
        return TRUE;
    }
    BOOL Answer(const char* name, BYTE answer, BYTE& value)
    {
        // The output is written only after the call has succeeded, as a failed read must not look
        // like an answer.
        if (!Call(name))
            return FALSE;
        value = answer;
        return TRUE;
    }
    // Taking DWORDs widens the BYTE arguments, so that they are printed as numbers and not as
    // characters: {11, 2, 0x5A} becomes "11 2 90".
    static std::string Numbers(std::initializer_list<DWORD> values)
    {
        std::string text;
        for (DWORD v : values)
            text += (text.empty() ? "" : " ") + std::to_string(v);
        return text;
    }
    // Name and text stand in quotes so that an empty one stays visible as ''. The WriteRam rows
    // need this, because they expect the text to arrive empty.
    static std::string Ram(const char* op, BYTE select, DWORD start, DWORD count, const CString& name, BOOL busy,
                           const CString& text)
    {
        return std::string(op) + " " + Numbers({select, start, count}) + " '" + name.c_str() + "' " +
               std::to_string(busy) + " '" + text.c_str() + "'";
    }
};

// An interface with a recording back-end bound for each direct kind; the
// host says board type 2, variant 0 (identity code 0x6F).
struct Facade
{
    Facade()
    {
        // Ends in a slash because the file name is put straight behind it, as in
        // "/sd/QELT30B2A.bpf".
        host.systemDataDir = "/sd/";
        // The third port stays null, so only the two direct kinds have something behind them.
        // Tests that need a special port call BindPorts again, which replaces these pointers.
        hw.BindPorts(&usb, &lpt, nullptr);
    }
    // Any kind other than KindLpt yields the USB port, so pass only the two direct kinds.
    RecordingPort& Port(int kind) { return kind == CHwInterface::KindLpt ? lpt : usb; }

    // The order of these members matters: the ports and the interface hold pointers to the host
    // and the clock, so those two are built first and destroyed last, and the interface goes
    // before the ports it points to.
    RecordingHost host;
    FakeClock clock;
    RecordingPort usb{&host, &clock};
    RecordingPort lpt{&host, &clock};
    CHwInterface hw{&host, &clock};
};

std::string Join(const Lines& lines)
{
    // An empty list gives an empty string, which is how a row says that the back-end is not asked
    // at all.
    std::string text;
    for (const std::string& line : lines)
        text += (text.empty() ? "" : "; ") + line;
    return text;
}

std::string Hex(const BYTE* bytes, int n)
{
    std::string text;
    // Room for two digits and the closing zero; a BYTE never needs more than two digits in %02X.
    char part[4];
    for (int i = 0; i < n; ++i) {
        std::snprintf(part, sizeof part, "%02X", bytes[i]);
        text += part;
    }
    return text;
}

// The serial EEPROM word sequence of word i over the direct back-ends.
std::string EepromWord(int i)
{
    // The three-command selection is sent again before each of the two byte reads, and command 111
    // closes each read. A word is therefore ten calls, and a change in the interface that selects
    // once per word would show up here.
    const std::string select = "WriteCommand 150; WriteCommand 165; WriteCommand 120; ";
    const std::string n = std::to_string(i);
    return select + "ReadRegisterSlow 129 " + n + "; WriteCommand 111; " + select + "ReadRegisterSlow 137 " + n +
           "; WriteCommand 111";
}

struct Row
{
    // Becomes the test's name once the kind is appended, so it must be unique within a kind and
    // consist of letters, digits and underscores.
    std::string name;
    int kind;
    std::function<std::string(CHwInterface&)> call;
    std::string calls;
    // The return value as text, followed by the outputs where the operation has some, so one
    // string comparison covers both.
    std::string result;
    // Runs on the port before the call; it may be empty, so the test checks it before use.
    std::function<void(RecordingPort&)> setup = {};
};

// GoogleTest finds this by argument-dependent lookup and prints the row's name in messages instead
// of the raw bytes of the struct.
void PrintTo(const Row& r, std::ostream* os)
{
    *os << r.name;
}

std::vector<Row> Rows()
{
    constexpr int usb = CHwInterface::KindUsb;
    constexpr int lpt = CHwInterface::KindLpt;
    auto n = [](auto v) { return std::to_string(v); };
    auto flag = [](CHwInterface& hw) {
        // 7 is neither 0 nor 1, so a flag that was not written stays recognisable: the unreadable
        // row expects "0 7".
        int f = 7;
        const BOOL r = hw.GetStatusFlag(f);
        return std::to_string(r) + " " + std::to_string(f);
    };
    // Returns a call for the given count, which is captured by value because the row outlives this
    // function. Count must not exceed the three bytes of data.
    auto writeRegisters = [](int count) {
        return [count](CHwInterface& hw) {
            const BYTE data[3] = {1, 2, 3};
            return std::to_string(hw.WriteRegisters(17, 4, data, count));
        };
    };
    auto eeprom = [](CHwInterface& hw) {
        // Two bytes longer than the count of 4 asked for; the 0xEE in them shows any write past
        // the count.
        BYTE b[6];
        std::memset(b, 0xEE, sizeof b);
        const BOOL r = hw.ReadSerialEeprom(b, 4);
        return std::to_string(r) + " " + Hex(b, 6);
    };
    std::vector<Row> rows;
    for (int kind : {usb, lpt}) {
        const bool isLpt = kind == lpt;
        const std::string k = isLpt ? "Lpt" : "Usb";
        // Appends one row for the current kind. It captures by reference and is used only inside
        // this pass of the loop, while the row lambdas below capture by value since they run after
        // Rows has returned.
        auto add = [&](const std::string& name, std::function<std::string(CHwInterface&)> call, std::string calls,
                       std::string result, std::function<void(RecordingPort&)> setup = {}) {
            rows.push_back(Row{name + k, kind, std::move(call), std::move(calls), std::move(result), std::move(setup)});
        };
        add("LoadBoardBitstream", [=](CHwInterface& hw) { return n(hw.LoadBoardBitstream(0, 0)); },
            "LoadFpga /sd/QELT30B2A.bpf 0", "0");
        // The overload without a speed reaches the back-end as -1. The load code 8 shows that the
        // back-end's code comes back unchanged and is not turned into a yes or no.
        add("LoadFpga", [=](CHwInterface& hw) { return n(hw.LoadFpga("/x.bpf")); }, "LoadFpga /x.bpf -1", "8",
            [](RecordingPort& p) { p.loadCode = 8; });
        add("LoadExpansionFpga", [=](CHwInterface& hw) { return n(hw.LoadExpansionFpga("/u.bpf")); },
            "LoadExpansionFpga /u.bpf", "0");
        // Over USB the answer is -1 without a call to the back-end.
        add("GetLptNumber", [=](CHwInterface& hw) { return n(hw.GetLptNumber()); }, isLpt ? "GetLptNumber" : "",
            isLpt ? "2" : "-1");
        // The busy argument reaches only the parallel port as given, USB gets 0. The text is
        // replaced by an empty one for both kinds, unlike ReadRam below, which passes it on.
        add("WriteRam",
            [=](CHwInterface& hw) {
                const BYTE data[4] = {};
                return n(hw.WriteRam(3, 16, 4, data, "Exerciser", TRUE, "Programming"));
            },
            isLpt ? "WriteRam 3 16 4 'Exerciser' 1 ''" : "WriteRam 3 16 4 'Exerciser' 0 ''", "1");
        add("ReadRam",
            [=](CHwInterface& hw) {
                BYTE data[4] = {};
                const BOOL r = hw.ReadRam(12, 8, 4, data, "Protocol Error", TRUE, "Retrieving");
                return n(r) + " " + Hex(data, 4);
            },
            isLpt ? "ReadRam 12 8 4 'Protocol Error' 1 'Retrieving'" : "ReadRam 12 8 4 'Protocol Error' 0 'Retrieving'",
            "1 A5A5A5A5");
        add("WriteRegister", [=](CHwInterface& hw) { return n(hw.WriteRegister(11, 2, 0x5A)); },
            "WriteRegister 11 2 90", "1");
        // Consecutive addresses with one byte each, written singly: address 4 gets 1, 5 gets 2, 6
        // gets 3.
        add("WriteRegisters", writeRegisters(3), "WriteRegister 17 4 1; WriteRegister 17 5 2; WriteRegister 17 6 3",
            "1");
        // A count of 0 succeeds without touching the board.
        add("WriteRegistersOfNothing", writeRegisters(0), "", "1");
        // The second write fails, the third is not tried, and the first stays written: there is no
        // undo.
        add("WriteRegistersStopAtAFailure", writeRegisters(3), "WriteRegister 17 4 1; WriteRegister 17 5 2", "0",
            [](RecordingPort& p) { p.failAt = 2; });
        add("ReadRegister",
            [=](CHwInterface& hw) {
                BYTE v = 0;
                const BOOL r = hw.ReadRegister(10, 4, v);
                return n(r) + " " + n(v);
            },
            "ReadRegister 10 4", "1 14");
        add("ReadRegisterSlow",
            [=](CHwInterface& hw) {
                BYTE v = 0;
                const BOOL r = hw.ReadRegisterSlow(129, 3, v);
                return n(r) + " " + n(v);
            },
            "ReadRegisterSlow 129 3", "1 132");
        // Two words, high byte from group 129 and low byte from 137; the two
        // bytes behind the count are left alone.
        add("ReadSerialEeprom", eeprom,
            "WriteCommand 150; WriteCommand 165; WriteCommand 120; " + EepromWord(0) + "; " + EepromWord(1) +
                "; WriteCommand 111",
            "1 8981" "8A82" "EEEE");
        // Mended: a failed read fails the whole read at once.
        add("ReadSerialEepromFailedRead", eeprom,
            "WriteCommand 150; WriteCommand 165; WriteCommand 120; WriteCommand 150; WriteCommand 165; "
            "WriteCommand 120; ReadRegisterSlow 129 0",
            "0 0000EEEEEEEE", [](RecordingPort& p) { p.failAt = 7; });
        add("WriteCommand", [=](CHwInterface& hw) { return n(hw.WriteCommand(165)); }, "WriteCommand 165", "1");
        add("ReadStatus", [=](CHwInterface& hw) {
                const BOOL r = hw.ReadStatus();
                return n(r) + " " + n(hw.GetStatusByte());
            },
            "ReadStatus", "1 6");
        // The identity 0x6F is 111 in decimal. Command 0 follows a successful read only; the
        // failed read in the next row gives 255 and sends nothing more.
        add("ReadBoardId", [=](CHwInterface& hw) { return n(hw.ReadBoardId()); }, "ReadBoardId; WriteCommand 0",
            "111");
        add("ReadBoardIdFailed", [=](CHwInterface& hw) { return n(hw.ReadBoardId()); }, "ReadBoardId", "255",
            [](RecordingPort& p) { p.failAll = true; });
        add("CheckBoardId", [=](CHwInterface& hw) { return n(hw.CheckBoardId()); }, "ReadBoardId; WriteCommand 0",
            "1");
        // The read itself works; the result is 0 because 0x67 differs from the 0x6F that belongs
        // to the host's board type and variant.
        add("CheckBoardIdOfAnotherBoard", [=](CHwInterface& hw) { return n(hw.CheckBoardId()); },
            "ReadBoardId; WriteCommand 0", "0", [](RecordingPort& p) { p.id = 0x67; });
        // Status 0x06: over USB run ended and sample ready; over the parallel
        // port (0x40 run ended, 0x80 clear = ready) not ended, ready.
        add("IsRunEnded", [=](CHwInterface& hw) { return n(hw.IsRunEnded()); }, "ReadStatus", isLpt ? "0" : "1");
        add("IsRunEndedOtherBit", [=](CHwInterface& hw) { return n(hw.IsRunEnded()); }, "ReadStatus",
            isLpt ? "1" : "0", [](RecordingPort& p) { p.status = 0x40; });
        // Mended: an unreadable status is a lost board, not an ended run.
        add("IsRunEndedUnreadable", [=](CHwInterface& hw) { return n(hw.IsRunEnded()); }, "ReadStatus", "-1",
            [](RecordingPort& p) { p.failAll = true; });
        add("GetStatusFlag", flag, "ReadStatus", "1 1");
        // The first number says that the status was read, the second is the flag. USB gets 0x02,
        // without bit 0x04, and the parallel port gets 0x80, whose set bit means not ready.
        add("GetStatusFlagOtherBit", flag, "ReadStatus", isLpt ? "1 0" : "1 0",
            [isLpt](RecordingPort& p) { p.status = isLpt ? 0x80 : 0x02; });
        add("GetStatusFlagUnreadable", flag, "ReadStatus", "0 7", [](RecordingPort& p) { p.failAll = true; });
        add("ReadConfigState", [=](CHwInterface& hw) { return n(hw.ReadConfigState()); },
            isLpt ? "WriteCommand 135; ReadDataByte; WriteCommand 0" : "WriteCommand 135; ReadStatus; WriteCommand 0",
            isLpt ? "1" : "0");
        // The opposite setting of the row above. The kinds read different sources with opposite
        // sense: USB gives 1 for status 0x20, the parallel port gives 0 for data byte 0x01.
        // Setting both fields is harmless, as each kind reads just one.
        add("ReadConfigStateSet", [=](CHwInterface& hw) { return n(hw.ReadConfigState()); },
            isLpt ? "WriteCommand 135; ReadDataByte; WriteCommand 0" : "WriteCommand 135; ReadStatus; WriteCommand 0",
            isLpt ? "0" : "1", [](RecordingPort& p) {
                p.status = 0x20;
                p.dataByte = 0x01;
            });
        add("ReadMemoryModuleCode",
            [=](CHwInterface& hw) {
                const int r = hw.ReadMemoryModuleCode();
                return n(r) + " " + n(hw.GetMemoryModuleCode());
            },
            "ReadRegister 4 150", "2 2");
        // A failed read returns -1, while the kept code is 3, a valid code that GetMemoryModules
        // can still translate.
        add("ReadMemoryModuleCodeFailed",
            [=](CHwInterface& hw) {
                const int r = hw.ReadMemoryModuleCode();
                return n(r) + " " + n(hw.GetMemoryModuleCode());
            },
            "ReadRegister 4 150", "-1 3", [](RecordingPort& p) { p.failAll = true; });
        // The default register value 27 counts as ready at the first read. Then 4 and 0 are
        // written to register 0 of group 26, a pulse whose order is part of the check.
        add("WaitExpansionMemoryReady", [=](CHwInterface& hw) { return n(hw.WaitExpansionMemoryReady()); },
            "ReadRegister 26 1; WriteRegister 26 0 4; WriteRegister 26 0 0", "1");
        add("LatchCaptureInfo", [=](CHwInterface& hw) { return n(hw.LatchCaptureInfo()); }, "LatchCaptureInfo",
            "1");
        add("DetachBoard", [=](CHwInterface& hw) { return n(hw.DetachBoard()); }, "Detach", "1");
        add("AttachBoard", [=](CHwInterface& hw) { return n(hw.AttachBoard(1)); }, "Attach 1", "1");
        // This is -1 seen as an unsigned 32-bit value; the back-end is not asked.
        add("GetLastHalError", [=](CHwInterface& hw) { return n(hw.GetLastHalError()); }, "", "4294967295");
        // Over the parallel port the record is put together from single registers, so the port's
        // ReadCaptureInfo is not the call to expect; the CaptureInfoOverTheParallelPort tests
        // cover that path.
        if (!isLpt) {
            add("ReadCaptureInfo",
                [=](CHwInterface& hw) {
                    BYTE r[64] = {};
                    const BOOL ok = hw.ReadCaptureInfo(r);
                    return n(ok) + " " + Hex(r, 2);
                },
                "ReadCaptureInfo", "1 5C5C");
        }
    }
    return rows;
}

class FacadeRows : public ::testing::TestWithParam<Row>
{
};

TEST_P(FacadeRows, AsksTheBackEndOfItsKind)
{
    const Row& row = GetParam();
    Facade f;
    f.hw.SetKind(row.kind);
    RecordingPort& port = f.Port(row.kind);
    if (row.setup)
        row.setup(port);
    // Must come before the log is compared, since the operation runs inside this expectation.
    EXPECT_EQ(row.call(f.hw), row.result);
    EXPECT_EQ(Join(port.calls), row.calls);
    // The other back-end is never asked.
    EXPECT_EQ(f.Port(row.kind == CHwInterface::KindUsb ? CHwInterface::KindLpt : CHwInterface::KindUsb).calls,
              Lines());
}

INSTANTIATE_TEST_SUITE_P(Operations, FacadeRows, ::testing::ValuesIn(Rows()),
                         [](const ::testing::TestParamInfo<Row>& info) { return info.param.name; });

// Every operation of the interface with its failure value.
std::vector<std::pair<const char*, std::function<std::string(CHwInterface&)>>> EveryOperation()
{
    // Each lambda copies n, because the list is used after this function has returned. Outputs
    // start as 9 and are appended to the result without a space, so "09" reads as result 0 and an
    // untouched 9.
    auto n = [](auto v) { return std::to_string(v); };
    return {
        {"LoadBoardBitstream", [n](CHwInterface& hw) { return n(hw.LoadBoardBitstream(0, 0)); }},
        {"LoadFpga", [n](CHwInterface& hw) { return n(hw.LoadFpga("/x.bpf")); }},
        {"LoadExpansionFpga", [n](CHwInterface& hw) { return n(hw.LoadExpansionFpga("/x.bpf")); }},
        {"LoadExpansionMemoryBitstream", [n](CHwInterface& hw) { return n(hw.LoadExpansionMemoryBitstream()); }},
        {"GetLptNumber", [n](CHwInterface& hw) { return n(hw.GetLptNumber()); }},
        {"WriteRam",
         [n](CHwInterface& hw) {
             const BYTE d[2] = {};
             return n(hw.WriteRam(3, 0, 2, d, "", FALSE, ""));
         }},
        {"ReadRam",
         [n](CHwInterface& hw) {
             BYTE d[2] = {9, 9};
             const BOOL r = hw.ReadRam(3, 0, 2, d, "", FALSE, "");
             return n(r) + Hex(d, 2);
         }},
        {"WriteRegister", [n](CHwInterface& hw) { return n(hw.WriteRegister(1, 2, 3)); }},
        {"WriteRegisters",
         [n](CHwInterface& hw) {
             const BYTE d[2] = {};
             return n(hw.WriteRegisters(1, 2, d, 2));
         }},
        {"ReadRegister",
         [n](CHwInterface& hw) {
             BYTE v = 9;
             const BOOL r = hw.ReadRegister(1, 2, v);
             return n(r) + n(v);
         }},
        {"ReadRegisterSlow",
         [n](CHwInterface& hw) {
             BYTE v = 9;
             const BOOL r = hw.ReadRegisterSlow(1, 2, v);
             return n(r) + n(v);
         }},
        {"ReadSerialEeprom",
         [n](CHwInterface& hw) {
             BYTE d[4] = {9, 9, 9, 9};
             const BOOL r = hw.ReadSerialEeprom(d, 4);
             return n(r) + Hex(d, 4);
         }},
        {"WriteCommand", [n](CHwInterface& hw) { return n(hw.WriteCommand(0)); }},
        {"ReadStatus", [n](CHwInterface& hw) { return n(hw.ReadStatus()); }},
        {"ReadBoardId", [n](CHwInterface& hw) { return n(hw.ReadBoardId()); }},
        {"CheckBoardId", [n](CHwInterface& hw) { return n(hw.CheckBoardId()); }},
        {"IsRunEnded", [n](CHwInterface& hw) { return n(hw.IsRunEnded()); }},
        {"GetStatusFlag",
         [n](CHwInterface& hw) {
             int f = 9;
             const BOOL r = hw.GetStatusFlag(f);
             return n(r) + n(f);
         }},
        {"ReadConfigState", [n](CHwInterface& hw) { return n(hw.ReadConfigState()); }},
        {"ReadMemoryModuleCode", [n](CHwInterface& hw) { return n(hw.ReadMemoryModuleCode()); }},
        {"GetMemoryModules",
         [n](CHwInterface& hw) {
             // This operation returns nothing, so the three nines are the only sign that it left
             // its outputs alone.
             int c = 9, s = 9, t = 9;
             hw.GetMemoryModules(c, s, t);
             return n(c) + n(s) + n(t);
         }},
        {"WaitExpansionMemoryReady", [n](CHwInterface& hw) { return n(hw.WaitExpansionMemoryReady()); }},
        {"LatchCaptureInfo", [n](CHwInterface& hw) { return n(hw.LatchCaptureInfo()); }},
        {"ReadCaptureInfo",
         [n](CHwInterface& hw) {
             BYTE r[64];
             std::memset(r, 9, sizeof r);
             const BOOL ok = hw.ReadCaptureInfo(r);
             // Only the first two bytes of the record are kept, giving "0" and "0909" when nothing
             // was written.
             return n(ok) + Hex(r, 64).substr(0, 4);
         }},
        {"DetachBoard", [n](CHwInterface& hw) { return n(hw.DetachBoard()); }},
        {"AttachBoard", [n](CHwInterface& hw) { return n(hw.AttachBoard(0)); }},
        {"GetLastHalError", [n](CHwInterface& hw) { return n(static_cast<int>(hw.GetLastHalError())); }},
    };
}

TEST(FacadeWithoutBackEnd, EveryOperationFailsAndTouchesNothing)
{
    // Keyed by the names in EveryOperation. A name missing here makes at() throw, so a new
    // operation needs an entry in both places. Not every failure value is 0: the port number and
    // the module code give -1 and the identity gives 255.
    const std::map<std::string, std::string> failure = {
        {"LoadBoardBitstream", "0"}, {"LoadFpga", "0"}, {"LoadExpansionFpga", "0"},
        {"LoadExpansionMemoryBitstream", "0"}, {"GetLptNumber", "-1"}, {"WriteRam", "0"}, {"ReadRam", "00909"},
        {"WriteRegister", "0"}, {"WriteRegisters", "0"}, {"ReadRegister", "09"}, {"ReadRegisterSlow", "09"},
        {"ReadSerialEeprom", "009090909"}, {"WriteCommand", "0"}, {"ReadStatus", "0"}, {"ReadBoardId", "255"},
        {"CheckBoardId", "0"}, {"IsRunEnded", "0"}, {"GetStatusFlag", "09"}, {"ReadConfigState", "0"},
        {"ReadMemoryModuleCode", "-1"}, {"GetMemoryModules", "999"}, {"WaitExpansionMemoryReady", "0"},
        {"LatchCaptureInfo", "0"}, {"ReadCaptureInfo", "00909"}, {"DetachBoard", "0"}, {"AttachBoard", "0"},
        {"GetLastHalError", "-1"}};
    // Kinds that name no back-end, and a direct kind whose back-end is not
    // bound.
    for (int kind : {0, 4, -1, 1}) {
        SCOPED_TRACE(kind);
        Facade f;
        // The Facade constructor has already bound a port for kind 1, so it is taken away again
        // here, while the parallel port stays bound and must remain unasked.
        if (kind == 1)
            f.hw.BindPorts(nullptr, &f.lpt, nullptr);
        f.hw.SetKind(kind);
        for (const auto& [name, call] : EveryOperation()) {
            SCOPED_TRACE(name);
            EXPECT_EQ(call(f.hw), failure.at(name));
        }
        EXPECT_EQ(f.usb.calls, Lines());
        EXPECT_EQ(f.lpt.calls, Lines());
        EXPECT_EQ(f.host.events, Lines());
        // No wait either: the polling operations have to give up before their loop and not run
        // into the time limit.
        EXPECT_EQ(f.clock.waits, std::vector<DWORD>());
        // The kept code is still 3 after ReadMemoryModuleCode has failed.
        EXPECT_EQ(f.hw.GetMemoryModuleCode(), 3);
    }
}

// --- the bitstream choice ----------------------------------------------------------------------

struct Choice
{
    int speed;
    int mode;
    int type;
    int variant;
    int otg;
    // Bare file name without the folder; empty when the combination has no file.
    const char* file;
};

TEST(BitstreamChoice, TheFileOfSpeedModeBoardAndOtgSelector)
{
    // The rows also show what does not matter. Speed changes the name for types 0 and 1 only (H or
    // F), and the OE names need type 2 or 3, variant 2 and selector 1 together. With mode 5 even
    // speed 0 gives the F name, so the fallback ignores the speed.
    const Choice choices[] = {
        // E tables (modes 0 to 2), high speed 0 and full speed otherwise.
        {0, 0, 0, 0, 0, "QELT15B4HE.bpf"},   {0, 1, 0, 2, 1, "QELT15B4HE.bpf"},
        {1, 2, 0, 1, 0, "QELT15B4FE.bpf"},   {0, 0, 1, 1, 1, "QELT20B2HE.bpf"},
        {0, 0, 1, 2, 0, "QELT20B3HE.bpf"},   {2, 0, 1, 0, 0, "QELT20B2FE.bpf"},
        {1, 0, 1, 2, 1, "QELT20B3FE.bpf"},   {0, 0, 2, 1, 1, "QELT30B2A.bpf"},
        {0, 0, 2, 2, 0, "QELT30B3A.bpf"},    {0, 0, 2, 2, 1, "QELT30B3AOE.bpf"},
        {1, 0, 2, 2, 1, "QELT30B3AOE.bpf"},  {0, 2, 3, 2, 0, "QELT30B4A.bpf"},
        {3, 1, 3, 2, 1, "QELT30B4AOE.bpf"},
        // S tables (modes 3 and 4).
        {0, 3, 0, 0, 1, "QELT15B4HS.bpf"},   {1, 4, 0, 2, 0, "QELT15B4FS.bpf"},
        {0, 4, 1, 1, 0, "QELT20B2HS.bpf"},   {0, 3, 1, 2, 1, "QELT20B3HS.bpf"},
        {1, 3, 1, 0, 1, "QELT20B2FS.bpf"},   {1, 3, 1, 2, 0, "QELT20B3FS.bpf"},
        {0, 3, 2, 0, 0, "QELT30B2P.bpf"},    {1, 3, 2, 2, 0, "QELT30B3P.bpf"},
        {0, 4, 2, 2, 1, "QELT30B3POE.bpf"},  {1, 3, 3, 1, 1, "QELT30B4P.bpf"},
        {0, 3, 3, 2, 1, "QELT30B4POE.bpf"},
        // Any other mode: E-full.
        {0, 5, 1, 0, 0, "QELT20B2FE.bpf"},   {0, -1, 0, 0, 0, "QELT15B4FE.bpf"},
        // Variant 3 has no file, and the table has nothing outside it.
        {0, 0, 2, 3, 0, ""},                 {1, 3, 1, 3, 1, ""},
        {0, 0, 4, 0, 0, ""},                 {0, 0, -1, 0, 0, ""},
    };
    for (const Choice& c : choices) {
        SCOPED_TRACE(::testing::Message() << c.speed << " " << c.mode << " " << c.type << " " << c.variant << " "
                                          << c.otg);
        // A new façade for each row keeps the log to one call and stops a previous speed from
        // carrying over.
        Facade f;
        f.hw.SetKind(CHwInterface::KindUsb);
        f.host.boardType = c.type;
        f.host.boardVariant = c.variant;
        f.host.otgSelector = c.otg;
        f.hw.LoadBoardBitstream(c.speed, c.mode);
        // Without a file the back-end is still called, with the bare folder "/sd/" as path, and
        // the host is told an empty name.
        EXPECT_EQ(f.usb.calls, Lines({"LoadFpga /sd/" + std::string(c.file) + " " + std::to_string(c.speed)}));
        EXPECT_EQ(f.host.lastBitstream, c.file);
    }
}

TEST(BitstreamChoice, PreviousSpeedAndNegativeOtgSelector)
{
    Facade f;
    f.hw.SetKind(CHwInterface::KindLpt);
    f.host.otgSelector = -1;
    f.hw.LoadBoardBitstream(1, 0);
    // A negative selector is stored back as 0; -1 stands for the speed of
    // the previous load.
    EXPECT_EQ(f.host.events, Lines({"otg selector 0", "bitstream QELT30B2A.bpf"}));
    // The log below shows that -1 is replaced before the call: the back-end gets 1, the speed of
    // the first load, together with the file of mode 3.
    f.hw.LoadBoardBitstream(-1, 3);
    EXPECT_EQ(f.lpt.calls, Lines({"LoadFpga /sd/QELT30B2A.bpf 1", "LoadFpga /sd/QELT30B2P.bpf 1"}));
}

TEST(BitstreamChoice, TheVersionedNamesAreForTheAccessLayerOnly)
{
    // A type-0 board of hardware version 2 over USB keeps the table's name.
    Facade f;
    // With the default variant and mode 3 at speed 0, the plain table gives the HS name; the
    // hardware version set below must not change it.
    f.hw.SetKind(CHwInterface::KindUsb);
    f.host.boardType = 0;
    f.host.hardwareVersion = 2;
    f.hw.LoadBoardBitstream(0, 3);
    EXPECT_EQ(f.usb.calls, Lines({"LoadFpga /sd/QELT15B4HS.bpf 0"}));
}

// --- what the interface builds over the direct back-ends ----------------------------------------

TEST(SerialEepromOverDirectBackEnds, CountsBeyond127ReadNothingAnd127ReadsSixtyThreeWords)
{
    for (int kind : {CHwInterface::KindUsb, CHwInterface::KindLpt}) {
        Facade f;
        f.hw.SetKind(kind);
        BYTE buffer[300];
        // The results match a count held in a signed byte: 128 becomes -128 and 255 becomes -1,
        // and a negative count is refused before the first command is sent.
        for (int count : {128, 129, 255, -1}) {
            SCOPED_TRACE(count);
            EXPECT_FALSE(f.hw.ReadSerialEeprom(buffer, count));
            EXPECT_EQ(f.Port(kind).calls, Lines());
        }
        // The count is taken modulo 256: 257 reads no word, as 1 does.
        for (int count : {1, 257}) {
            f.Port(kind).calls.clear();
            EXPECT_TRUE(f.hw.ReadSerialEeprom(buffer, count));
            // No word is read, since 1 / 2 is 0, yet the opening selection and the closing command
            // are still sent and the result is TRUE.
            EXPECT_EQ(f.Port(kind).calls,
                      Lines({"WriteCommand 150", "WriteCommand 165", "WriteCommand 120", "WriteCommand 111"}));
        }
        f.Port(kind).calls.clear();
        f.clock.waits.clear();
        std::memset(buffer, 0xEE, sizeof buffer);
        EXPECT_TRUE(f.hw.ReadSerialEeprom(buffer, 127));
        int reads = 0;
        for (const std::string& call : f.Port(kind).calls)
            reads += call.rfind("ReadRegisterSlow", 0) == 0;
        // 127 / 2 gives 63 words with two reads each, hence 126 reads, and as many waits of 1 on
        // the clock.
        EXPECT_EQ(reads, 126);
        EXPECT_EQ(f.clock.waits, std::vector<DWORD>(126, 1));
        // Word 62: (129, 62) high and (137, 62) low; byte 126 is left alone.
        EXPECT_EQ(buffer[124], 137 + 62);
        // The low byte of a word comes first in the buffer: 137 + 62 = 199 at 124, then 129 + 62 =
        // 191 here.
        EXPECT_EQ(buffer[125], 129 + 62);
        EXPECT_EQ(buffer[126], 0xEE);
    }
}

TEST(CaptureInfoOverTheParallelPort, RegisterByRegisterOnceTheSampleFlagDrops)
{
    Facade f;
    f.hw.SetKind(CHwInterface::KindLpt);
    BYTE record[64];
    // The registers set below hold 0x80 to 0xBF, so 0xCC cannot be mistaken for a byte that was
    // read.
    std::memset(record, 0xCC, sizeof record);
    // Status bit 0x80 clear: the sample flag is up. The board raises the
    // bit on the third poll.
    struct Dropping : RecordingPort
    {
        using RecordingPort::RecordingPort;
        int polls = 0;
        BOOL ReadStatus(BYTE& value) override
        {
            // The status is set before the base method answers, so polls 1 and 2 see 0x00 and poll
            // 3 sees 0x80, and each poll is logged as usual.
            status = ++polls >= 3 ? 0x80 : 0x00;
            return RecordingPort::ReadStatus(value);
        }
    } port(&f.host, &f.clock);
    for (int k = 0; k < 64; ++k)
        port.registers[{24, static_cast<DWORD>(k)}] = static_cast<BYTE>(0x80 + k);
    // Replaces the façade's own parallel port by this one; without it the polls would go to f.lpt
    // and never see the change.
    f.hw.BindPorts(&f.usb, &port, nullptr);
    ASSERT_TRUE(f.hw.ReadCaptureInfo(record));
    EXPECT_EQ(port.polls, 3);
    // One wait after each of the two polls that found the flag still up, none after the third.
    EXPECT_EQ(f.clock.waits, std::vector<DWORD>({1, 1}));
    // Byte k holds register (24, k) for every byte read; the others are
    // not written.
    const std::vector<int> unread = {1, 2, 3, 8, 9, 10, 11, 12, 13, 14, 15, 37, 60, 61, 62, 63};
    for (int k = 0; k < 64; ++k) {
        SCOPED_TRACE(k);
        const bool skipped = std::find(unread.begin(), unread.end(), k) != unread.end();
        EXPECT_EQ(record[k], skipped ? 0xCC : 0x80 + k);
    }
    // 49 reads in the order of the record's fields, byte 38 twice.
    Lines reads;
    for (const std::string& call : port.calls) {
        // The space after the name keeps ReadRegisterSlow out. "ReadRegister 24 " is 16 characters
        // long, so what remains is the address alone.
        if (call.rfind("ReadRegister ", 0) == 0)
            reads.push_back(call.substr(16));
    }
    // 64 bytes less the 16 unread ones are 48, and the second read of byte 38 makes 49.
    ASSERT_EQ(reads.size(), 49u);
    EXPECT_EQ(Lines(reads.begin(), reads.begin() + 6), Lines({"0", "4", "5", "6", "7", "16"}));
    // Positions 5 to 25 are addresses 16 to 36; 37 is left out, and after 38 the order jumps to
    // 40. Byte 39 follows only near the end, behind the second read of 38.
    EXPECT_EQ(Lines(reads.begin() + 25, reads.begin() + 28), Lines({"36", "38", "40"}));
    EXPECT_EQ(Lines(reads.end() - 5, reads.end()), Lines({"38", "39", "57", "58", "59"}));
}

TEST(CaptureInfoOverTheParallelPort, AFlagThatNeverDropsOrAFailedReadFails)
{
    // Mended: the poll has a time limit.
    Facade f;
    f.hw.SetKind(CHwInterface::KindLpt);
    f.lpt.status = 0x00;
    BYTE record[64] = {};
    EXPECT_FALSE(f.hw.ReadCaptureInfo(record));
    // The fake clock starts at 1000, so the difference is the time spent in waits. The poll may
    // overrun its limit by one wait of 1 at most.
    EXPECT_GE(f.clock.now - 1000, CHwInterface::kPollLimitMs);
    EXPECT_LE(f.clock.now - 1000, CHwInterface::kPollLimitMs + 1);

    Facade g;
    g.hw.SetKind(CHwInterface::KindLpt);
    // The flag is already down, so the first poll ends the loop. ReadStatus is call 1, register 0
    // is call 2 and register 4 is call 3, the one that fails; nothing is read after it.
    g.lpt.status = 0x80;
    g.lpt.failAt = 3;  // the second register read
    EXPECT_FALSE(g.hw.ReadCaptureInfo(record));
    EXPECT_EQ(g.lpt.calls, Lines({"ReadStatus", "ReadRegister 24 0", "ReadRegister 24 4"}));
}

TEST(ExpansionMemory, ThePollEndsWhenReadyOrAfterItsLimit)
{
    for (int kind : {CHwInterface::KindUsb, CHwInterface::KindLpt}) {
        SCOPED_TRACE(kind);
        // Ready on the third read.
        Facade f;
        f.hw.SetKind(kind);
        struct Becoming : RecordingPort
        {
            using RecordingPort::RecordingPort;
            int reads = 0;
            BOOL ReadRegister(BYTE group, DWORD address, BYTE& value) override
            {
                // Set before the base method looks the register up, so reads 1 and 2 give 0 and
                // read 3 gives 1.
                registers[{26, 1}] = ++reads >= 3 ? 1 : 0;
                return RecordingPort::ReadRegister(group, address, value);
            }
        } port(&f.host, &f.clock);
        // Bound in both places so that the same port answers whichever kind the loop is at.
        f.hw.BindPorts(&port, &port, nullptr);
        EXPECT_TRUE(f.hw.WaitExpansionMemoryReady());
        EXPECT_EQ(port.reads, 3);
        EXPECT_EQ(Lines(port.calls.end() - 2, port.calls.end()),
                  Lines({"WriteRegister 26 0 4", "WriteRegister 26 0 0"}));

        // Never ready: FALSE once the limit has passed, nothing written.
        Facade g;
        g.hw.SetKind(kind);
        // Needed because the computed default of 27 would count as ready at once.
        g.Port(kind).registers[{26, 1}] = 0;
        EXPECT_FALSE(g.hw.WaitExpansionMemoryReady());
        EXPECT_EQ(g.clock.now - 1000, CHwInterface::kPollLimitMs);
        // The last call is still a read, so the pulse on register 0 was not sent after the limit
        // had passed.
        EXPECT_EQ(g.Port(kind).calls.back(), "ReadRegister 26 1");

        // The last write's result is the answer.
        Facade h;
        h.hw.SetKind(kind);
        // Call 1 is the read that finds 27 and is ready, call 2 writes 4, call 3 writes 0 and
        // fails.
        h.Port(kind).failAt = 3;
        EXPECT_FALSE(h.hw.WaitExpansionMemoryReady());
    }
}

TEST(ExpansionMemory, TheBitstreamIsUmemInItsFolderMadeWhenMissing)
{
    testsupport::TempFolder temp;
    Facade f;
    // A real folder is used because the operation creates the UMem directory on disk. The slash is
    // added since file and folder names are put straight behind this value.
    f.host.systemDataDir = (temp.Root() + "/").c_str();
    f.hw.SetKind(CHwInterface::KindUsb);
    EXPECT_TRUE(f.hw.LoadExpansionMemoryBitstream());
    EXPECT_EQ(f.usb.calls, Lines({"LoadExpansionFpga " + temp.Root() + "/UMem/umem.bpf"}));
    EXPECT_TRUE(std::filesystem::is_directory(temp.Path("UMem")));
    // Here the load code is turned into a yes or no: 0 from the back-end gives TRUE, 1 gives
    // FALSE.
    f.usb.loadCode = 1;
    EXPECT_FALSE(f.hw.LoadExpansionMemoryBitstream());
}

TEST(MemoryModules, TheGeometryOfTheKeptCode)
{
    struct Case
    {
        BYTE code;
        int count, size, total;
    };
    // The total is count times size, for example 24 * 16 = 384 for code 1.
    const Case cases[] = {{0, 12, 16, 192}, {1, 24, 16, 384}, {2, 48, 16, 768}, {3, 3, 1, 3}};
    for (const Case& c : cases) {
        Facade f;
        f.hw.SetKind(CHwInterface::KindUsb);
        // Setting the upper six bits proves the mask: code 2 is stored as 0xFE and must still be
        // read as 2.
        f.usb.registers[{4, 150}] = static_cast<BYTE>(0xFC | c.code);  // only the low two bits count
        ASSERT_EQ(f.hw.ReadMemoryModuleCode(), c.code);
        // -1 is no valid answer, so an output that was not written would fail the checks below.
        int count = -1, size = -1, total = -1;
        f.hw.GetMemoryModules(count, size, total);
        EXPECT_EQ(count, c.count);
        EXPECT_EQ(size, c.size);
        EXPECT_EQ(total, c.total);
    }
    // Before any read the code is 3.
    Facade f;
    // No ReadMemoryModuleCode here on purpose: the total of 3 must come from the initial code.
    f.hw.SetKind(CHwInterface::KindLpt);
    int count = -1, size = -1, total = -1;
    f.hw.GetMemoryModules(count, size, total);
    EXPECT_EQ(total, 3);
}

} // namespace
