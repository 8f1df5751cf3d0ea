// The device-emulation compilers against the simulated board: what lands in
// the descriptor memory and the emulation registers, the order of the
// board accesses, the refusals, failed accesses, and the OTG dual-role
// device's registers and host program.
#include "app/exerciser/ExrCompiler.h"
#include "app/hardware/MemoryImages.h"
#include "app/model/USBTransaction.h"
#include "app/model/USBTransfer.h"
#include "tests/app/exerciser/board/DevEmFixture.h"

#include <algorithm>
#include <cstdio>
#include <functional>

namespace {

using namespace devemtest;
using Lines = std::vector<std::string>;

// The expected 57 bytes of configuration 1: 9 for the configuration, three interface descriptors
// of 9 and three endpoints of 7. Interface 0 has endpoints 1 OUT and 2 IN; interface 1 has an
// empty alternate 0 and an alternate 1 with endpoint 3 IN.
Bytes FullSpeedSet()
{
    return {9, 2, 57, 0, 2, 1, 0, 0x80, 50, 9, 4, 0, 0, 2, 0xFF, 0, 0, 0, 7, 5, 0x01, 2, 64, 0, 0,
            7, 5, 0x82, 2, 64, 0, 0, 9, 4, 1, 0, 0, 0xFF, 0, 0, 0, 9, 4, 1, 1, 1, 0xFF, 0, 0, 0,
            7, 5, 0x83, 3, 8, 0, 10};
}

// The arguments are positions counted from 0, not descriptor numbers: (0, 0, 1) is endpoint 2 IN
// and (1, 1, 0) is endpoint 3 IN. The result belongs to the model, so setting it changes what the
// next compile sees.
CUSBDesEP* Endpoint(CUSBDev& dev, int itf, int alt, int ep)
{
    return dev.GetDeviceDescriptor()->GetConfiguration(0)->GetInterface(itf)->GetAlternate(alt)->GetEndpoint(ep);
}

TEST_F(DevEmBoard, EasyDeviceFillsDescriptorsAndRegisters)
{
    doc.strings[0] = {true, "Maker", TRUE};
    doc.strings[2] = {true, "Off", FALSE};
    doc.independents[1] = {true, "0921", 0x05, TRUE};
    // Code 0x53 splits into the prefix 0x0A (0x53 >> 3) and the low bits 3, which equal the index
    // of the entry.
    doc.requests[3] = {true, 0x53, 1, 2, "CAFE", TRUE};
    Endpoint(*doc.first, 0, 0, 1)->SetDataText("A1B2");
    Endpoint(*doc.first, 1, 1, 0)->SetLoopBack(TRUE);
    Endpoint(*doc.first, 1, 1, 0)->SetReplyTime(10);
    CDevEmCompiler compiler(hardware, program);
    compiler.SetSource(&doc);
    ASSERT_TRUE(compiler.Compile(TRUE));

    // The board's accesses start as the compile's steps do: the device
    // switched off, the register file cleared, the strings, the masks.
    const Lines log = Core().LogText();
    const Lines head = {"read (37, 0) 1", "write (37, 0) 30", "write (37, 1) 00", "read (15, 1) 1",
                        "write (15, 1) B2"};
    // Guards the fixed-length slice of the log taken next.
    ASSERT_GE(log.size(), 20u);
    EXPECT_EQ(Lines(log.begin(), log.begin() + 5), head);
    EXPECT_EQ(std::count_if(log.begin(), log.end(),
                            [](const std::string& l) { return l.rfind("write (37, ", 0) == 0 && l.find("4096 bytes") != std::string::npos; }),
              8)
        << "32 KiB of zeros over the register file";
    EXPECT_EQ(program.events, (Lines{"load mode 1 1", "timer 4 500"}));

    // Descriptor memory.
    EXPECT_EQ(Descriptors(0x1000, 18), Bytes(doc.first->GetDeviceDescriptor()->GetBytes(),
                                             doc.first->GetDeviceDescriptor()->GetBytes() + 18));
    EXPECT_EQ(Descriptors(0x3000, 4), (Bytes{4, 3, 9, 4}));
    // String i of the document goes to 0x3200 + 0x200 * i, behind the language table at 0x3000.
    // Five characters in UTF-16 and the two header bytes make 12.
    EXPECT_EQ(Descriptors(0x3200, 12), (Bytes{12, 3, 'M', 0, 'a', 0, 'k', 0, 'e', 0, 'r', 0}));
    EXPECT_EQ(Descriptors(0x3600, 8), (Bytes{8, 3, 'O', 0, 'f', 0, 'f', 0})) << "written though disabled";
    EXPECT_EQ(Descriptors(0x2000, 57), FullSpeedSet()) << "configuration 1 again as value 0";
    // Configuration sets lie 0x200 apart by configuration value, so value 1 is at 0x2200.
    EXPECT_EQ(Descriptors(0x2200, 57), FullSpeedSet());
    EXPECT_EQ(Descriptors(0x0100, 2), (Bytes{0x09, 0x21}));
    // Response i is at 0x800 + 0x100 * i, here with i = 3.
    EXPECT_EQ(Descriptors(0x0B00, 2), (Bytes{0xCA, 0xFE}));
    EXPECT_EQ(Descriptors(0x20000, 2), (Bytes{0xA1, 0xB2})) << "slot 2's data";

    // Registers.
    EXPECT_EQ(Register16(0x0e), 0x0003u) << "string 0 and the enabled string 1";
    EXPECT_EQ(Register16(0x10), 0x0012u) << "independent 1 enabled, type 5 >> 2 in bit 4";
    EXPECT_EQ(Registers(0x12, 4), (Bytes{0, 2, 0, 0}));
    EXPECT_EQ(Register16(0x16), 0x0Au) << "request code prefix";
    // Each request has a nibble: bit 3 for IN, bits 1 and 2 for the type, bit 0 for the response.
    // (1 << 3) | (2 << 1) | 1 is 0xD, in the fourth nibble for request 3.
    EXPECT_EQ(Register16(0x18), 0xD000u) << "request 3: IN, type 2, response";
    EXPECT_EQ(Register16(0x0a), 0x0003u) << "configuration values 0 and 1";
    EXPECT_EQ(Register16(0x0c), 0x000Cu) << "interfaces 0 and 1 of configuration 1";
    EXPECT_EQ(Registers(2, 6), (Bytes{1, 0, 0, 0, 0, 0}));
    // Endpoint map: (slot << 1) | 1 by alternates, configuration, endpoint
    // and direction.
    auto map = [&](unsigned a0, unsigned a1, unsigned cfg, unsigned ep, unsigned in) {
        return Register16(0x1000 + 2 * (a0 | a1 << 2 | cfg << 4 | ep << 7 | in << 10));
    };
    // Endpoint 1 belongs to interface 0, so its entry is there even with interface 1 at alternate
    // 3, which the device lacks. The value 3 is slot 1 with the valid bit.
    EXPECT_EQ(map(0, 3, 1, 1, 0), 3u);
    EXPECT_EQ(map(0, 0, 1, 2, 1), 5u);
    EXPECT_EQ(map(2, 1, 1, 3, 1), 7u);
    EXPECT_EQ(map(2, 1, 1, 3, 0), 7u) << "the loop-back endpoint's other direction, same slot";
    EXPECT_EQ(map(0, 0, 0, 0, 1), 1u);
    // Endpoint table: endpoint 2 IN of configuration 1; interface 1's
    // alternate bitmap shares its byte with endpoint 1 OUT.
    EXPECT_EQ(Registers(0x400 + 0x34, 1)[0], 0x05);
    EXPECT_EQ(Registers(0x400 + 0x22, 1)[0], 0x33);
    // Slot registers: maximum packet size, reply time in 60 MHz clocks.
    EXPECT_EQ(Register16(0x100 + 2), 64u);
    EXPECT_EQ(Register16(0x100 + 6), 8u) << "loop-back IN keeps its size";
    // The slot registers are two bytes apart, so + 6 is slot 3. A bit at 12 Mbit/s lasts 5 clocks
    // of 60 MHz, and 10 bits make 50.
    EXPECT_EQ(Register16(0x140 + 6), 50u) << "10 bit times at full speed";
    EXPECT_EQ(Registers(0x40 + 6, 1)[0], 0x3 | 2 << 2 | 0x10);

    // Activation last, then the run-control word.
    const auto last = std::find(log.rbegin(), log.rend(), "read (37, 0) 1");
    ASSERT_NE(last, log.rend());
    EXPECT_EQ(*(last - 1), "write (37, 0) 01");
    EXPECT_TRUE(compiler.IsDeviceActive());
}

TEST_F(DevEmBoard, TwoSpeedModels)
{
    // A device with a qualifier: the full-speed model and a high-speed one.
    doc.first->SetDeviceType(1);
    doc.second = FullSpeedDevice();
    doc.second->SetDeviceSpeed(0);
    doc.second->SetDeviceType(1);
    // Field 7 is the maximum packet size of endpoint 0; a value other than the 16 of the
    // full-speed model lets the checks tell the two descriptors apart.
    doc.second->GetDeviceDescriptor()->SetFieldValue(7, 64);
    Endpoint(*doc.second, 0, 0, 1)->SetDataText("A1B2");
    CDevEmCompiler compiler(hardware, program);
    compiler.SetSource(&doc);
    ASSERT_TRUE(compiler.Compile(TRUE));
    EXPECT_EQ(Descriptors(0x1800, 8), Bytes(doc.second->GetDeviceDescriptor()->GetBytes(),
                                            doc.second->GetDeviceDescriptor()->GetBytes() + 8));
    EXPECT_EQ(Descriptors(0x1000 + 7, 1)[0], 16) << "the full-speed model's device descriptor stays";
    // The high-speed areas lie 0x800 above the full-speed ones: 0x1800 for the device, 0x2A00 for
    // configuration value 1.
    EXPECT_EQ(Descriptors(0x2A00, 57), FullSpeedSet());
    // The high-speed bits repeat the full-speed ones four places up, so 0x03 becomes 0x33 and 0x0C
    // becomes 0xCC.
    EXPECT_EQ(Register16(0x0a), 0x33u) << "values 0 and 1 at both speeds";
    EXPECT_EQ(Register16(0x0c), 0xCCu);
    EXPECT_EQ(Registers(2, 1)[0], 3) << "both speeds";
    // At 480 Mbit/s a 60 MHz clock spans 8 bits; 500 / 8 is 62.5, rounded down.
    EXPECT_EQ(Register16(0x140), 62u) << "endpoint 0 at high speed: 500 bit times";
    // High-speed entries of the endpoint map (bit 6), slots from 1 again.
    EXPECT_EQ(Register16(0x1000 + 2 * (0 | 3 << 2 | 1 << 4 | 1 << 6 | 1 << 7)), 3u);
    // Endpoint data goes to 0x10000 x slot: slots 1 to 3 only.
    for (const std::string& line : Core().LogText()) {
        unsigned address = 0;
        // Lines that are not writes to the descriptor memory fail the match and are passed over.
        // Slot 3 ends just below 0x40000, so an address there or higher would mean that the slots
        // went on counting across the two models.
        if (std::sscanf(line.c_str(), "write (36, %u)", &address) == 1) {
            EXPECT_LT(address, 0x40000u) << "no slot past the third: " << line;
        }
    }
    // This test gives data to the high-speed model alone. Its endpoint 2 IN has slot 2 again, and
    // the full-speed model must not write over it.
    EXPECT_EQ(Descriptors(0x20000, 2), (Bytes{0xA1, 0xB2}));
}

// Runs a list of changes, each of which makes an otherwise valid document impossible to hold.
// Every one must be refused with a single message that names the culprit, and with an empty access
// log.
TEST_F(DevEmBoard, WhatTheBoardCannotHoldIsRefusedBeforeAnyWrite)
{
    struct Case
    {
        const char* what;
        std::function<void(Document&)> change;
        // A part of the message that must appear; strings, independent descriptors and requests
        // are numbered from 1 there, so index 4 is "String 5".
        const char* named;
    };
    // The limits follow from the board's layout. A string of 127 characters needs 256 bytes, too
    // many for its one-byte length. Independent descriptors and responses have 256 bytes each. The
    // endpoint map has two bits for the configuration value, three for the endpoint number and
    // alternates for interfaces 0 and 1 alone.
    const Case cases[] = {
        {"a string of 127 characters", [](Document& d) { d.strings[4] = {true, CString(std::string(127, 'x').c_str()), TRUE}; },
         "String 5"},
        {"an independent descriptor of 257 bytes",
         [](Document& d) { d.independents[2] = {true, CString(std::string(514, 'A').c_str()), 2, TRUE}; },
         "Independent descriptor 3"},
        {"a response of 257 bytes", [](Document& d) { d.requests[0] = {true, 0, 1, 0, CString(std::string(514, '5').c_str()), TRUE}; },
         "request 1"},
        {"a configuration set over 512 bytes",
         [](Document& d) {
             CUSBDesCfg* cfg = d.first->GetDeviceDescriptor()->GetConfiguration(0);
             cfg->EnableClassDescriptor(TRUE);
             // 920 hex digits are 460 bytes, and with the 57 of the set they make 517, over the
             // 512 between two sets.
             cfg->SetClassDescriptorText(CString(std::string(920, '0').c_str()));
         },
         "configuration 1"},
        {"high and full speed in one model", [](Document& d) { d.first->SetDeviceSpeed(3); }, "speed"},
        {"configuration value 4", [](Document& d) { d.first->GetDeviceDescriptor()->GetConfiguration(0)->SetFieldValue(5, 4); },
         "value 4"},
        {"interface number 2",
         [](Document& d) { d.first->GetDeviceDescriptor()->GetConfiguration(0)->GetInterface(1)->GetAlternate(1)->SetFieldValue(3, 2); },
         "interface number 2"},
        {"endpoint 8", [](Document& d) { Endpoint(*d.first, 0, 0, 0)->SetNumber(8); }, "Endpoint 8"},
        {"eight endpoints",
         [](Document& d) {
             CUSBDesAlt* alt = d.first->GetDeviceDescriptor()->GetConfiguration(0)->GetInterface(0)->GetAlternate(0);
             // Five more endpoints bring the three of the device to eight. Their numbers are 4, 5,
             // 6, 4, 5, all below 8, so the count is refused and not a number.
             for (int i = 0; i < 5; ++i)
                 alt->AddEndpoint()->SetNumber(4 + i % 3);
         },
         "8 endpoints"},
    };
    for (const Case& c : cases) {
        doc.first = FullSpeedDevice();
        // Supplies default entries for the three places the cases write to, so that one case does
        // not spoil the next. A new case that changes anything else outside the first device needs
        // its own reset here.
        Document fresh;
        doc.strings[4] = fresh.strings[4];
        doc.independents[2] = fresh.independents[2];
        doc.requests[0] = fresh.requests[0];
        c.change(doc);
        Core().ClearLog();
        boxes.Clear();
        CDevEmCompiler compiler(hardware, program);
        compiler.SetSource(&doc);
        EXPECT_FALSE(compiler.Compile(TRUE)) << c.what;
        EXPECT_TRUE(Core().LogText().empty()) << c.what;
        ASSERT_EQ(boxes.Count(), 1u) << c.what;
        EXPECT_NE(boxes.Last().text.find(c.named), std::string::npos) << c.what << ": " << boxes.Last().text;
    }
}

TEST_F(DevEmBoard, AFailedAccessEndsTheCompile)
{
    CDevEmCompiler compiler(hardware, program);
    compiler.SetSource(&doc);
    ASSERT_TRUE(compiler.Compile(TRUE));
    // The length of a successful compile sets the range of accesses to fail.
    const size_t total = Core().LogText().size();
    ASSERT_GT(total, 100u);
    std::vector<size_t> failing;
    // Fails each of the first 40 accesses and then every 23rd (63, 86, ...), which keeps the run
    // short.
    for (size_t n = 1; n <= total; n += n < 40 ? 1 : 23)
        failing.push_back(n);
    // The last 13 accesses are added because activation happens there; the check for more than 100
    // keeps the subtraction from wrapping below zero.
    for (size_t n = total - 12; n <= total; ++n)
        failing.push_back(n);
    for (size_t n : failing) {
        // A fresh board each time: a back-end that saw a failure goes on
        // with its own recovery.
        Reconnect();
        Core().FailAccess(static_cast<int>(n));
        EXPECT_FALSE(compiler.Compile(TRUE)) << "access " << n << " of " << total;
        const Lines log = Core().LogText();
        ASSERT_FALSE(log.empty());
        // The failed access has to be the final log line, or the compile went on after it.
        EXPECT_NE(log.back().find("failed"), std::string::npos) << "nothing after the failed access " << n;
    }
}

TEST_F(DevEmBoard, OtgDualRoleDevice)
{
    doc.first->SetOtgDeviceType(1);
    doc.first->SetOtgOption(1);
    const Bytes otg = {3, 9, 0x03};
    WORD remaining = 3;
    doc.first->GetOTGDescriptor()->Parse(otg.data(), remaining);
    doc.first->GetOTGDescriptor()->SetValue(0); // data-line pulsing
    CUSBDesAlt* alt = doc.first->GetDeviceDescriptor()->GetConfiguration(0)->GetInterface(1)->GetAlternate(1);
    alt->RemoveAllEndpoints(); // three endpoint slots for a dual-role device
    doc.loopCounter = 5;
    CUSBTransfer* transfer = doc.hostList.AddNew();
    CUSBSplit* split = transfer->AppendNewSplit(9, FALSE);
    split->AddTransaction(20, FALSE);
    split->GetTransactionAt(0)->AddPacket(6, FALSE); // a bus reset
    split->GetTransactionAt(0)->GetPacketAt(0)->SetDuration(0.01);

    COTGDevEmCompiler compiler(hardware, program);
    compiler.SetSource(&doc);
    ASSERT_TRUE(compiler.CompileAndActivate());
    Lines otgWrites;
    for (const std::string& line : Core().LogText())
        if (line.rfind("write (39, ", 0) == 0)
            otgWrites.push_back(line);
    // Register 16 gains one bit per write and keeps the earlier ones: 04, 05, 07, 0F. The list is
    // compared in order, so a changed sequence fails.
    EXPECT_EQ(otgWrites, (Lines{"write (39, 18) 00", "write (39, 16) 04", "write (39, 16) 05", "write (39, 16) 07",
                                "write (39, 16) 0F", "write (39, 1) 05"}));
    EXPECT_EQ(Descriptors(0x9000, 3), otg);
    EXPECT_EQ(Descriptors(0x2000 + 9, 3), otg) << "the OTG descriptor follows the configuration";
    EXPECT_NE(hardware.GetLastWrittenRunControl() & 0x2000, 0u);
    EXPECT_EQ(hardware.GetOTGLoopCounter(), 5);

    // The host program in the exerciser memory: mode word, the reset
    // (header, 22-bit countdown to SE0), the end word.
    CExerciserProgramRam expected;
    expected.SetDepth((expected.GetDepth() - 100) / 2);
    // A second compile of the same transfer list gives the expected bytes. The comparison thus
    // shows that the program reaches the exerciser memory unchanged; the size check below pins its
    // length independently.
    COTGExrCompiler reference(&expected, &doc.hostList, &doc.hostProgram, nullptr);
    ASSERT_TRUE(reference.Compile());
    EXPECT_EQ(Core().Memory(3, 0, static_cast<size_t>(expected.GetUsedBytes())),
              Bytes(expected.GetBuffer(), expected.GetBuffer() + expected.GetUsedBytes()));
    // Five words of four bytes: the mode word, three for the reset and the end word.
    EXPECT_EQ(expected.GetUsedBytes(), 5 * 4);

    // Status: bit 2 set means not active; a status that cannot be read too.
    Core().Poke(39, 0, {0x00});
    EXPECT_TRUE(compiler.IsDeviceActive());
    Core().Poke(39, 0, {0x04});
    EXPECT_FALSE(compiler.IsDeviceActive());
    // Puts the active status back, so that the FALSE below can come from the failed read alone.
    Core().Poke(39, 0, {0x00});
    Core().FailAccess(1);
    EXPECT_FALSE(compiler.IsDeviceActive());
    // Without this a pending fault could reach the compiles that follow.
    Core().ClearFaults();

    // A host program the OTG exerciser cannot play fails the activation.
    split->GetTransactionAt(0)->GetPacketAt(0)->SetEvent(11);
    Core().ClearLog();
    EXPECT_FALSE(compiler.CompileAndActivate());

    // A peripheral-only device compiles as an easy one: no OTG register.
    doc.first->SetOtgDeviceType(0);
    Core().ClearLog();
    // The host list still holds the event refused above, so success also shows that the host
    // program is left out for such a device.
    ASSERT_TRUE(compiler.CompileAndActivate());
    for (const std::string& line : Core().LogText())
        EXPECT_EQ(line.find("(39, "), std::string::npos) << line;
}

TEST_F(DevEmBoard, SimulationRemembersTheClockAndTouchesNoBoard)
{
    hardware.SetSimulationMode(TRUE);
    doc.clockEnable = 1;
    doc.clockChoice = 3;
    doc.clockRange = 4;
    CDevEmCompiler compiler(hardware, program);
    compiler.SetSource(&doc);
    EXPECT_TRUE(compiler.Compile(TRUE));
    EXPECT_FALSE(compiler.IsDeviceActive());
    int enable = 0, choice = 0, range = 0;
    // The settings are read back from what the compile was given, since no register access takes
    // place.
    EXPECT_EQ(compiler.GetClockSettings(enable, choice, range), 1);
    EXPECT_EQ(choice, 3);
    EXPECT_EQ(range, 1) << "a range above 3 reads 1";
    EXPECT_EQ(compiler.GetEmulationImage(), nullptr) << "no image without an advanced compile";
    COTGDevEmCompiler otg(hardware, program);
    otg.SetSource(&doc);
    // In simulation the OTG compiler reports an active device without having compiled, unlike the
    // plain compiler above.
    EXPECT_TRUE(otg.IsDeviceActive());
    EXPECT_TRUE(Core().LogText().empty());
    EXPECT_TRUE(program.events.empty());
}

} // namespace
