/*
 * Checks the EPP transport on a simulated parallel port: how attaching identifies the board by its
 * handshake, which bytes go to the control and data registers, and how transfers and control lines
 * behave afterwards. Open sets the port type, initializes the device and gives it its port, but
 * leaves AttachPort to the tests, which first connect a board or hold the port. The simulated port
 * logs register writes, and a test clears that log when only the next call matters.
 */
#include "hal/ZEMEppDevice.h"

#include "HalTestSupport.h"

#include <optional>

namespace {

using namespace haltest;
using boardsim::EppBoardSpec;
using boardsim::Handshake;
using Bytes = std::vector<std::uint8_t>;

class EppTransport : public PortFixture
{
protected:
    std::unique_ptr<CZEMEppDevice> Open(int lpt)
    {
        auto epp = std::make_unique<CZEMEppDevice>();
        epp->SetPortType(ZEM_PORT_EPP);
        // EXPECT rather than ASSERT, because a failing ASSERT returns without a value and cannot
        // be used in a function that returns one.
        EXPECT_EQ(epp->Initialize(nullptr, "", 0, 0, ""), 0u);
        epp->SetPortIdentity(MakePortId(static_cast<DWORD>(lpt)));
        return epp;
    }
};

struct IdentityCase
{
    const char* name;
    // No value means that nothing is connected to the port.
    std::optional<EppBoardSpec> board;
    int ownBoard;
    WORD productId;
};

class EppIdentity : public EppTransport, public ::testing::WithParamInterface<IdentityCase>
{
};

TEST_P(EppIdentity, TheHandshakeTellsTheProduct)
{
    const IdentityCase& c = GetParam();
    if (c.board)
        m_ports.Connect(2, *c.board);
    auto epp = Open(2);
    // Attaching succeeds in each row, even for the unknown id 0x42 and for an empty port. Success
    // therefore says only that the port was taken; IsZEMDevice and the product id tell whether a
    // known board is there.
    ASSERT_EQ(epp->AttachPort(), 0u);
    EXPECT_EQ(epp->IsAttached(), 1);
    EXPECT_EQ(epp->IsZEMDevice(), c.ownBoard);
    EXPECT_EQ(epp->GetProductId(), c.productId);
    EXPECT_EQ(epp->GetProductVersionNo(), 0);
    // With no board the id reads as 0xFF.
    EXPECT_EQ(epp->GetBoardId(), c.board ? c.board->boardId : 0xFF);
    EXPECT_EQ(epp->DetachPort(), 0u);
    EXPECT_FALSE(m_ports.IsOpen(2));
}

// GoogleTest builds the test names from each row's name, so the names must be unique and hold only
// letters and digits.
INSTANTIATE_TEST_SUITE_P(
    Boards, EppIdentity,
    ::testing::Values(IdentityCase{"A6", EppBoardSpec{0xA6, Handshake::First}, 1, 0x110},
                      IdentityCase{"AE", EppBoardSpec{0xAE, Handshake::First}, 1, 0x110},
                      IdentityCase{"A8", EppBoardSpec{0xA8, Handshake::First}, 1, 0x120},
                      IdentityCase{"65", EppBoardSpec{0x65, Handshake::Second}, 1, 0x210},
                      // 0x6D stands with 0x65 and 0x75 in the board table.
                      IdentityCase{"6D", EppBoardSpec{0x6D, Handshake::Second}, 1, 0x210},
                      IdentityCase{"75", EppBoardSpec{0x75, Handshake::Second}, 1, 0x210},
                      IdentityCase{"67", EppBoardSpec{0x67, Handshake::Second}, 1, 0x220},
                      IdentityCase{"6F", EppBoardSpec{0x6F, Handshake::Second}, 1, 0x220},
                      IdentityCase{"77", EppBoardSpec{0x77, Handshake::Second}, 1, 0x220},
                      IdentityCase{"Unknown", EppBoardSpec{0x42, Handshake::First}, 0, 0},
                      IdentityCase{"NoBoard", std::nullopt, 0, 0}),
    [](const ::testing::TestParamInfo<IdentityCase>& info) { return std::string(info.param.name); });

TEST_F(EppTransport, TheHandshakeDrivesTheControlLinesInOrder)
{
    m_ports.Connect(1, EppBoardSpec{0x6D, Handshake::Second});
    auto epp = Open(1);
    // What the port had been given when the pulse's pause began.
    std::vector<Bytes> atPause;
    // The handler copies the control log at each pause. The single entry expected at the end also
    // shows that attaching pauses just once.
    const auto previous = vantrel::SetPauseHandler([&](DWORD) { atPause.push_back(m_ports.ControlWrites(1)); });
    ASSERT_EQ(epp->AttachPort(), 0u);
    // The handler refers to locals of this test, so the earlier one is put back before they go.
    vantrel::SetPauseHandler(previous);
    // A pulse on bit 2 around the 20 ms pause, 0xFB and 0xFF for a board of
    // the first kind, then the lines of the second handshake from the
    // control shadow 0x2D.
    EXPECT_EQ(m_ports.ControlWrites(1),
              Bytes({0x08, 0x0C, 0xFB, 0xFF, 0x2F, 0x2F, 0x2B, 0x2B, 0x0A, 0x0E, 0x0A, 0x2B}));
    EXPECT_EQ(m_ports.DataWrites(1), Bytes({0xE1}));
    // The pulse's first edge reached the port before the 20 ms pause, not
    // batched with the writes after it.
    EXPECT_EQ(atPause, std::vector<Bytes>({Bytes({0x08})}));
}

TEST_F(EppTransport, DataMovesOneByteAtATime)
{
    m_ports.Connect(1, EppBoardSpec{0xA6, Handshake::First});
    auto epp = Open(1);
    ASSERT_EQ(epp->AttachPort(), 0u);
    m_ports.QueueBoardBytes(1, {0x5A, 0x77});
    BYTE buffer[100] = {};
    DWORD done = 0;
    // Two bytes are queued and 100 are asked for, yet one arrives and the result is still 0. A
    // caller has to go by done and repeat the call for more; Write below behaves the same way.
    EXPECT_EQ(epp->Read(buffer, 100, &done), 0u);
    EXPECT_EQ(buffer[0], 0x5A);
    EXPECT_EQ(buffer[1], 0);
    EXPECT_EQ(done, 1u);

    m_ports.ClearLog();
    BYTE out[3] = {0x33, 0x44, 0x55};
    EXPECT_EQ(epp->Write(out, 3, &done), 0u);
    EXPECT_EQ(done, 1u);
    EXPECT_EQ(m_ports.DataWrites(1), Bytes({0x33}));
}

TEST_F(EppTransport, ControlLinesChangeTheShadowByTheirTable)
{
    m_ports.Connect(3, EppBoardSpec{0xA6, Handshake::First});
    auto epp = Open(3);
    ASSERT_EQ(epp->AttachPort(), 0u);
    struct
    {
        bool set;
        int line;
        std::uint8_t written;
    } steps[] = {{true, 3, 0x2D}, {false, 0, 0x25}, {true, 0, 0x2D}, {false, 1, 0x2D}, {true, 1, 0x2F},
                 {false, 2, 0x0E}, {true, 2, 0x2F}, {false, 4, 0x2F}, {true, 4, 0x2B}, {true, 7, 0x2B}};
    for (const auto& step : steps) {
        m_ports.ClearLog();
        if (step.set)
            epp->SetControlLine(step.line);
        else
            epp->ClearControlLine(step.line);
        // Each call writes the register exactly once, even when the value does not change.
        EXPECT_EQ(m_ports.ControlWrites(3), Bytes({step.written})) << (step.set ? "set " : "clear ") << step.line;
    }
}

TEST_F(EppTransport, TheEepromImageIsNotReadOnThisPort)
{
    m_ports.Connect(1, EppBoardSpec{0xA6, Handshake::First});
    auto epp = Open(1);
    BYTE image[128] = {};
    // AttachPort has not been called, so this call attaches the port itself. It returns 1 with the
    // buffer full of 0xFF, so the result does not show that no image was read.
    ASSERT_EQ(epp->GetSEEPROM(image, 128), 1);
    EXPECT_EQ(epp->IsAttached(), 1);
    EXPECT_TRUE(std::all_of(image, image + 128, [](BYTE b) { return b == 0xFF; }));
    // Nothing went to the data register but the handshake's.
    EXPECT_EQ(m_ports.DataWrites(1), Bytes());
}

TEST_F(EppTransport, APortHeldElsewhereFailsAndCanBeTakenLater)
{
    CZEMEppDevice idle;
    EXPECT_EQ(idle.DetachPort(), ZEM_EPP_E_DETACH);

    m_ports.Connect(2, EppBoardSpec{0xA8, Handshake::First});
    m_ports.HoldElsewhere(2, true);
    auto epp = Open(2);
    EXPECT_EQ(epp->AttachPort(), ZEM_EPP_E_ATTACH);
    EXPECT_EQ(epp->IsAttached(), 0);
    m_ports.HoldElsewhere(2, false);
    // The failed attach did not spoil the device: the same object attaches without a second
    // Initialize.
    EXPECT_EQ(epp->AttachPort(), 0u);
    EXPECT_EQ(epp->GetProductId(), 0x120);

    CZEMEppDevice::SetDriverLibraryName("libplinvo-missing.so");
    CZEMEppDevice missing;
    EXPECT_EQ(missing.Initialize(nullptr, "", 0, 0, ""), ZEM_EPP_E_LIBRARY);
    // The library name is static and shared by all devices, so it is restored for the tests that
    // follow.
    CZEMEppDevice::SetDriverLibraryName("libplinvo.so");
}

} // namespace
