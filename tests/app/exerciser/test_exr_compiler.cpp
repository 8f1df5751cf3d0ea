// The exerciser program compilers: programs read back from the memory image
// by a reader of the memory format, packets decoded from their line states
// or high-speed bytes, bus events word for word.
#include "app/exerciser/ExrCompiler.h"

#include "tests/app/exerciser/ExrCompileFixture.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

using exrtest::Body;
using exrtest::CompiledProgram;
using Words = std::vector<uint16_t>;
using P = CUSBPacket;

std::vector<uint8_t> WithCrc16(std::vector<uint8_t> header, const std::vector<uint8_t>& payload)
{
    const uint16_t crc = exrmem::Crc16(payload);
    header.insert(header.end(), payload.begin(), payload.end());
    header.push_back(static_cast<uint8_t>(crc & 0xFF));
    header.push_back(static_cast<uint8_t>(crc >> 8));
    return header;
}

TEST(ExrCompiler, PacketBitsInBusOrder)
{
    CompiledProgram p;
    CUSBTransaction* t = p.NewTransaction();
    const P* setup = p.Packet(t, P::PidSetup, true, 0, 0);
    // Sync, PID 1101 and check 0010 least significant first, address 0,
    // endpoint 0, CRC5 00010 least significant first.
    EXPECT_EQ(CExrCompiler::PacketBitString(*setup, FALSE), CString("00000001" "10110100" "0000000" "0000" "01000"));
    EXPECT_EQ(CExrCompiler::PacketBitString(*setup, TRUE).GetLength(), 32 + 24);
    const struct
    {
        const char* hex;
        const char* bits;
    } cases[] = {{"A5", "10100101"}, {"01", "10000000"}, {"ABC", "0101000000111101"}, {"", ""}, {"0F1", "0000000010001111"}};
    for (const auto& c : cases)
        EXPECT_EQ(CExrCompiler::HexToBitString(c.hex), CString(c.bits)) << c.hex;
}

TEST(ExrCompiler, EmptyProgramHoldsTheModeWordAndTheEndWords)
{
    for (DWORD mode : {0u, 1u}) {
        for (BYTE speed : {0, 1}) {
            CompiledProgram p(speed);
            p.program.SetMode(mode);
            CExrCompiler compiler(&p.image, &p.list, &p.program, nullptr, FALSE);
            ASSERT_TRUE(compiler.Compile());
            // Two lines of either lane: 8 bytes, not the 20 the sum of the
            // two lanes' indices would give.
            EXPECT_EQ(p.image.GetUsedBytes(), 8);
            const uint16_t flag = mode == 0 ? 1 : 0;
            EXPECT_EQ(p.Lower(), (Words{flag, 0x3E01}));
            EXPECT_EQ(p.Upper(), (Words{flag, 0x3E01}));
        }
    }
}

TEST(ExrCompiler, FullSpeedControlSetupReadsBackAsItsPackets)
{
    // SETUP, DATA0 from the host, ACK from the device, default widths, EOP
    // and bit stuffing; the second payload forces stuffed bits.
    for (const char* payload : {"8006000100004000", "FF7FFFFE3F000080"}) {
        CompiledProgram p;
        CUSBTransaction* t = p.NewTransaction();
        P* setup = p.Packet(t, P::PidSetup, true, 0, 0);
        setup->SetTime(0.001);
        setup->SetLoopStart(TRUE);
        p.Data(t, P::PidData0, true, payload);
        p.Packet(t, P::PidAck, false)->SetLoopEnd(TRUE);
        CExrCompiler compiler(&p.image, &p.list, &p.program, nullptr, FALSE);
        ASSERT_TRUE(compiler.Compile());

        const Words lower = p.Lower();
        // The sync of the first packet: K J K J K J K K, five symbols each.
        ASSERT_GE(lower.size(), 13u);
        EXPECT_EQ(Words(lower.begin() + 5, lower.begin() + 13),
                  (Words{0x02AA, 0x0155, 0x02AA, 0x0155, 0x02AA, 0x0155, 0x02AA, 0x02AA}));
        EXPECT_EQ(lower[1], 0x8000 | 0x2001) << "the loop start marks the token's header";

        const auto records = exrmem::ParseLower(lower, 3, 3);
        ASSERT_EQ(records.size(), 4u) << payload;
        EXPECT_EQ(records[0].header, 0x2001);
        EXPECT_EQ(records[0].words, (Words{0x1B81, 0x0015, 0x0001}));
        const exrmem::FsPacket token = exrmem::DecodeFs(records[0].symbols);
        EXPECT_TRUE(token.ok);
        EXPECT_EQ(token.bytes, exrtest::Bytes("802D0010"));
        EXPECT_EQ(token.se0Symbols, 10);
        EXPECT_EQ(token.trailingJ, 5);

        EXPECT_EQ(records[1].header, 0x2201);
        const exrmem::FsPacket data = exrmem::DecodeFs(records[1].symbols);
        EXPECT_TRUE(data.ok) << payload;
        EXPECT_EQ(data.bytes, WithCrc16(exrtest::Bytes("80C3"), exrtest::Bytes(payload))) << payload;
        EXPECT_EQ(data.se0Symbols, 10);
        EXPECT_GE(data.trailingJ, 5);
        EXPECT_EQ(data.stuffedBits > 0, payload[0] == 'F') << payload;

        EXPECT_EQ(records[2].header, 0x2501);
        EXPECT_EQ(records[3].header, 0x3E01);
        // The device's ACK ends the loop on its own word.
        const size_t ackLine = lower.size() - 2;
        EXPECT_EQ(lower[ackLine], 0x4000 | 0x2501);
        // A full-speed program leaves the high-speed lane empty.
        EXPECT_EQ(Body(p.Upper()), Words{});
    }
}

TEST(ExrCompiler, NarrowedBitsGiveTheirSymbolRuns)
{
    CompiledProgram p;
    CUSBTransaction* t = p.NewTransaction();
    P* setup = p.Packet(t, P::PidSetup, true);
    for (int i = 8; i < 16; ++i)
        setup->SetBitWidthCode(i, 1); // 3 symbols for the PID and its check
    CExrCompiler compiler(&p.image, &p.list, &p.program, nullptr, FALSE);
    ASSERT_TRUE(compiler.Compile());
    const auto records = exrmem::ParseLower(p.Lower(), 3, 3);
    const auto runs = exrmem::Runs(records.at(0).symbols);
    using R = std::pair<int, int>;
    const std::vector<R> expected = {R(2, 5), R(1, 5), R(2, 5), R(1, 5), R(2, 5), R(1, 5),
                                     R(2, 13), R(1, 9), R(2, 6), R(1, 3), R(2, 3), R(1, 5)};
    ASSERT_GE(runs.size(), expected.size());
    EXPECT_EQ(std::vector<R>(runs.begin(), runs.begin() + 12), expected);
}

TEST(ExrCompiler, RetryModeZeroAndSkippedItems)
{
    // Retry marks the first token's header only.
    {
        CompiledProgram p;
        CUSBTransaction* t = p.NewTransaction(0);
        ASSERT_TRUE(t->HasOptionFlag());
        t->SetOptionFlag(TRUE);
        p.Packet(t, P::PidSetup, true);
        p.Data(t, P::PidData0, true, "00");
        p.Packet(t, P::PidAck, false);
        CExrCompiler compiler(&p.image, &p.list, &p.program, nullptr, FALSE);
        ASSERT_TRUE(compiler.Compile());
        const auto records = exrmem::ParseLower(p.Lower(), 3, 3);
        ASSERT_EQ(records.size(), 4u);
        EXPECT_EQ(records[0].header, 0x2005);
        EXPECT_EQ(records[1].header, 0x2201);
    }
    // Mode 0: tokens as field words, a device data packet's PID word, no
    // device handshake.
    {
        CompiledProgram p;
        p.program.SetMode(0);
        CUSBTransaction* t = p.NewTransaction(0);
        p.Packet(t, P::PidIn, true, 0x55, 3);
        p.Data(t, P::PidData1, false, "0102");
        p.Packet(t, P::PidAck, false);
        CExrCompiler compiler(&p.image, &p.list, &p.program, nullptr, FALSE);
        ASSERT_TRUE(compiler.Compile());
        EXPECT_EQ(p.Lower(), (Words{1, 0x2101, 0x0009, 0x0055, 0x0003, 0x2301, 0x000B, 0x3E01}));
    }
    // PID 19 writes nothing and takes no End mark. Splits that are not plain transactions, or hold a
    // PING, stay off the full/low-speed lane.
    {
        CompiledProgram p;
        CUSBTransaction* t = p.NewTransaction(0);
        p.Packet(t, P::PidSetup, true);
        P* none = p.Packet(t, P::PidNoResponse, false);
        none->SetLoopStart(TRUE);
        none->SetLoopEnd(TRUE);
        p.Packet(t, P::PidAck, false);
        CUSBTransaction* ping = p.NewTransaction(0);
        p.Packet(ping, P::PidPing, true);
        CUSBTransaction* split = p.NewTransaction(0, 0);
        p.Packet(split, P::PidSetup, true);
        CExrCompiler compiler(&p.image, &p.list, &p.program, nullptr, FALSE);
        ASSERT_TRUE(compiler.Compile());
        const Words lower = p.Lower();
        const auto records = exrmem::ParseLower(lower, 3, 3);
        ASSERT_EQ(records.size(), 3u) << "the token, the ACK, the end";
        EXPECT_EQ(lower[lower.size() - 2], 0x2501);
        EXPECT_EQ(lower[lower.size() - 3] & 0x4000, 0) << "no End mark for PID 19";
    }
}

TEST(ExrCompiler, HighSpeedPacketsAndTheirEnds)
{
    CompiledProgram p(0);
    CUSBTransaction* sofs = p.NewTransaction(20);
    P* sof = p.Packet(sofs, P::PidSof, true);
    sof->SetFieldValue(P::FieldFrame, 0x710);
    p.builder.SetTokenCRC5(sof);
    const BYTE eop[5] = {0xFF, 0xFF, 0xFF, 0xFF, 0xFE};
    sof->SetRawBytes(eop, 5);
    CUSBTransaction* t = p.NewTransaction(0);
    p.Packet(t, P::PidSetup, true)->SetRawBytes(eop + 4, 1);
    p.Data(t, P::PidData0, true, "8006000100004000")->SetRawBytes(eop + 4, 1);
    p.Packet(t, P::PidAck, false)->SetLoopEnd(TRUE);
    CExrCompiler compiler(&p.image, &p.list, &p.program, nullptr, FALSE);
    ASSERT_TRUE(compiler.Compile());
    const Words upper = p.Upper();

    // SOF: header, time words, 56 packet bits and 40 EOP bits, the raw EOP
    // bytes last to first, each least significant bit first; 12 words, an
    // even count, so no padding; bit 9 three words before the end.
    ASSERT_EQ(upper.at(1), 0x2001);
    exrmem::HsBytes bytes = exrmem::ReadHsData(upper, 5, 12);
    EXPECT_EQ(bytes.bytes, exrtest::Bytes("00000080A5102FFEFFFFFFFF"));
    EXPECT_EQ(bytes.eop, (std::vector<bool>{0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 1}));
    EXPECT_EQ(bytes.endMark, (std::vector<bool>{0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0}));

    // SETUP: 56 bits and 8 EOP bits, 8 words, even; its own header after.
    ASSERT_EQ(upper.at(17), 0x2001);
    bytes = exrmem::ReadHsData(upper, 21, 8);
    EXPECT_EQ(bytes.bytes, exrtest::Bytes("000000802D0010FE"));
    EXPECT_EQ(bytes.endMark, (std::vector<bool>{0, 0, 0, 0, 0, 1, 0, 0}));
    // DATA0: 120 bits and 8 EOP bits, 16 words.
    ASSERT_EQ(upper.at(29), 0x2201);
    bytes = exrmem::ReadHsData(upper, 30, 16);
    ASSERT_EQ(bytes.bytes.size(), 16u);
    EXPECT_EQ(bytes.bytes.back(), 0xFE);
    EXPECT_EQ(std::vector<uint8_t>(bytes.bytes.begin(), bytes.bytes.end() - 1),
              WithCrc16(exrtest::Bytes("00000080C3"), exrtest::Bytes("8006000100004000")));
    EXPECT_TRUE(bytes.endMark[13]);
    EXPECT_EQ(upper.at(46), 0x4000 | 0x2501) << "the device's ACK, with its End mark on its own word";
    EXPECT_EQ(upper.at(47), 0x3E01);

    // An odd count of whole bytes takes a zero word: SETUP without EOP.
    CompiledProgram q(0);
    q.Packet(q.NewTransaction(0), P::PidSetup, true);
    CExrCompiler second(&q.image, &q.list, &q.program, nullptr, FALSE);
    ASSERT_TRUE(second.Compile());
    const Words padded = q.Upper();
    EXPECT_EQ(padded.at(12), 0) << "padding after 7 bytes";
    EXPECT_EQ(padded.at(10) & 0x200, 0x200);
    EXPECT_EQ(padded.at(13), 0x3E01);
}

TEST(ExrCompiler, BusEventsOfEachCompiler)
{
    enum Kind
    {
        Host,
        HostFixedSpeed,
        Otg
    };
    struct Case
    {
        const char* what;
        Kind kind;
        BYTE speed;
        int code;
        double duration;
        bool ok;
        Words words;
        bool hnp = false;
    };
    const Case cases[] = {
        {"disconnect below 2 ms", Host, 1, 11, 0.001, true, {0x3401, 0x023D, 0x1FF5, 0x1FFC}},
        {"disconnect above 47 s", Host, 1, 11, 60.0, true, {0x3401, 0x0AFD, 0x0C41, 0x1F78}},
        {"disconnect on a fixed-speed board", HostFixedSpeed, 1, 11, 0.001, true, {0x2001, 0x023D, 0x1FF4}},
        {"event 14 lasts 2 ms", Host, 1, 14, 5.0, true, {0x3601, 0x023D, 0x1FF5, 0x1FFC}},
        {"resume", Host, 1, 4, 0.02, true, {0x3001, 0x167D, 0x1F89, 0x1FFE, 0x3002, 0x1FF2, 0x1FFE, 0x1FFC}},
        {"resume on a fixed-speed board", HostFixedSpeed, 1, 4, 0.02, true, {0x3001, 0x167D, 0x1F8A, 0x3002}},
        {"OTG resume", Otg, 1, 4, 0.02, true, {0x3001, 0x167D, 0x1F8A, 0x3001, 0x1FED, 0x1FFC}},
        {"OTG HNP idle of 2 s wraps", Otg, 1, 2, 2.0, true, {0x3A01, 0x09FD, 0x1239}, true},
        {"OTG reset of 0.5 ms as given", Otg, 1, 6, 0.0005, true, {0x3001, 0x088D, 0x1FFC}},
        {"end of packet", Host, 1, 1, 0.0, true, {}},
        {"suspend has no rule", Host, 1, 15, 0.01, false, {}},
        {"OTG disconnect has no rule", Otg, 1, 11, 0.01, false, {}},
        {"OTG event 14 has no rule", Otg, 1, 14, 0.01, false, {}},
        {"keep-alive at full speed", Host, 1, 12, 0.0, true, {0x2001, 0x1B81, 0x0015, 0x0001, 0x0000, 0x0000, 0x0155}},
        {"keep-alive in a high-speed program", Host, 0, 12, 0.0, false, {}},
    };
    for (const Case& c : cases) {
        CompiledProgram p(c.speed);
        P* event = p.Event(p.NewTransaction(20), c.code, c.duration);
        event->SetTime(0.001);
        event->SetHNP(c.hnp);
        std::unique_ptr<CExrCompilerBase> compiler;
        if (c.kind == Otg)
            compiler = std::make_unique<COTGExrCompiler>(&p.image, &p.list, &p.program, nullptr);
        else
            compiler = std::make_unique<CExrCompiler>(&p.image, &p.list, &p.program, nullptr, c.kind == HostFixedSpeed);
        EXPECT_EQ(compiler->Compile() != FALSE, c.ok) << c.what;
        const Words lower = p.Lower();
        EXPECT_EQ(Body(lower), c.words) << c.what;
        EXPECT_EQ(lower.back(), 0x3E01) << c.what << ": the image ends with its end word";
        EXPECT_EQ(p.boxes.Count(), 0u) << c.what;
    }
}

TEST(ExrCompiler, PreamblePairs)
{
    CompiledProgram p;
    CUSBTransaction* t = p.NewTransaction(21);
    p.Packet(t, P::PidPre, true);
    p.Packet(t, P::PidIn, true, 5, 1);
    CExrCompiler compiler(&p.image, &p.list, &p.program, nullptr, FALSE);
    ASSERT_TRUE(compiler.Compile());
    const auto records = exrmem::ParseLower(p.Lower(), 3, 3);
    ASSERT_EQ(records.size(), 2u) << "the pair is one timed item";
    EXPECT_EQ(records[0].header, 0x2001);
    const std::vector<int>& symbols = records[0].symbols;
    ASSERT_GT(symbols.size(), 80u + 25u);
    const exrmem::FsPacket pre = exrmem::DecodeFs(std::vector<int>(symbols.begin(), symbols.begin() + 80));
    EXPECT_EQ(pre.bytes, exrtest::Bytes("803C"));
    size_t i = 80;
    while (i < symbols.size() && symbols[i] == exrmem::J)
        ++i;
    EXPECT_EQ(i - 80, 25u) << "25 J symbols after the PRE";
    const exrmem::FsPacket in = exrmem::DecodeFs(std::vector<int>(symbols.begin() + static_cast<long>(i), symbols.end()));
    EXPECT_TRUE(in.ok);
    ASSERT_EQ(in.bytes.size(), 4u);
    EXPECT_EQ(in.bytes[1], 0x69);
    EXPECT_EQ(in.bytes[2], 0x85) << "address 5, endpoint bit 0";

    // A PRE without the packet it announces fails the compile.
    CompiledProgram lone;
    lone.Packet(lone.NewTransaction(21), P::PidPre, true);
    CExrCompiler failing(&lone.image, &lone.list, &lone.program, nullptr, FALSE);
    EXPECT_FALSE(failing.Compile());
    EXPECT_EQ(lone.Lower().back(), 0x3E01);
}

TEST(ExrCompiler, FullMemoryStopsTheCompile)
{
    CompiledProgram p;
    p.image.SetDepth(300);
    for (int i = 0; i < 10; ++i)
        p.Packet(p.NewTransaction(20), P::PidSof, true);
    CExrCompiler compiler(&p.image, &p.list, &p.program, nullptr, FALSE);
    EXPECT_FALSE(compiler.Compile());
    EXPECT_EQ(p.boxes.Count(), 1u);
    // 39 words a full-speed SOF: five fit below line 200, the sixth fails.
    EXPECT_EQ(p.image.GetUsedBytes(), 201 * 4);
    EXPECT_EQ(p.Lower().back(), 0x3E01);
    EXPECT_LE(p.image.GetUsedBytes(), p.image.GetMemorySize());
}

} // namespace
