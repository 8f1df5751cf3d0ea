// The Ethernet transport against a peer on 127.0.0.1: sizes, attach, reads
// that stop or wait, the acknowledgement, time-outs and the HAL object's log;
// then the HAL object against a simulated board on TCP: its identity and
// EEPROM, and a board that sends no more after a full buffer until it is
// acknowledged.
#include "HalTestSupport.h"
#include "NetTestSupport.h"

#include "hal/Vantrel.h"
#include "hal/ZEMTcpDevice.h"
#include "support/boardsim/SimTcpBoard.h"

#include <fstream>
#include <thread>

#include <fcntl.h>

using namespace haltest;

namespace {

// The members are built in their order of declaration before the constructor's body uses them, and
// m_tcp, declared last, goes first, while the peer and the log's folder still exist. The peer's
// port is picked at run time, so the transport has to be told it before attaching.
class TcpTransport : public ::testing::Test
{
protected:
    TcpTransport() : m_adapter("127.0.0.1", "255.0.0.0")
    {
        CZEMLog::SetDataRoot(m_temp.Root().c_str());
        m_tcp.SetPortType(ZEM_PORT_ETHERNET);
        m_tcp.SetBoardPort(m_peer.Port());
        m_tcp.SetPortIdentity(MakePortId(Ip("127.0.0.1")));
    }
    // The log's root is set on the class and outlives this fixture, while the temporary folder
    // does not.
    ~TcpTransport() override { CZEMLog::SetDataRoot(nullptr); }

    testsupport::TempFolder m_temp;
    OneAdapter m_adapter;
    // The tests read here which pauses the transport asked for, in milliseconds and in order.
    PauseRecorder m_pauses;
    LoopbackListener m_peer;
    CZEMTcpDevice m_tcp;
};

struct SizeRow
{
    int speedUp;
    DWORD sendPacket, sendData, recvPacket, recvPacketData, recvBuffer, recvData;
};

TEST_F(TcpTransport, SizesFollowTheSpeedUpMode)
{
    // A packet carries two bytes more than its data: 1408 for 1406, 994 for 992. With the speed-up
    // the receive buffer is 15 packets, 15 x 1402 = 21030 with 15 x 1400 = 21000 bytes of data;
    // without it the buffer is a single packet. Sending is the same in both modes.
    const SizeRow rows[] = {
        {1, 1408, 1406, 1402, 1400, 21030, 21000},
        {0, 1408, 1406, 994, 992, 994, 992},
    };
    // Both rows go through one transport, so the second also shows that switching back replaces
    // every size.
    for (const SizeRow& r : rows) {
        m_tcp.AdjustBufferSize(r.speedUp);
        SCOPED_TRACE(r.speedUp);
        EXPECT_EQ(m_tcp.GetSendPacketSize(), r.sendPacket);
        EXPECT_EQ(m_tcp.GetSendPacketBufferSize(), r.sendPacket);
        EXPECT_EQ(m_tcp.GetSendBufferSize(), r.sendPacket);
        EXPECT_EQ(m_tcp.GetSendPacketDataSize(), r.sendData);
        EXPECT_EQ(m_tcp.GetSendDataSize(), r.sendData);
        EXPECT_EQ(m_tcp.GetRecvPacketSize(), r.recvPacket);
        EXPECT_EQ(m_tcp.GetRecvPacketBufferSize(), r.recvPacket);
        EXPECT_EQ(m_tcp.GetRecvPacketDataSize(), r.recvPacketData);
        EXPECT_EQ(m_tcp.GetRecvBufferSize(), r.recvBuffer);
        EXPECT_EQ(m_tcp.GetRecvDataSize(), r.recvData);
    }
    EXPECT_EQ(CZEMTcpDevice().GetBoardPort(), 2000);
}

TEST_F(TcpTransport, AttachReadsPiecesAndWritesAtOnce)
{
    ASSERT_EQ(m_tcp.Initialize(nullptr, "", 0, 0, ""), 0u);
    ASSERT_EQ(m_tcp.AttachPort(), 0u);
    // The connection is complete once the listening peer's system has queued it, so AttachPort can
    // return before the peer accepts, and one thread is enough for both ends.
    ASSERT_TRUE(m_peer.Accept());
    EXPECT_TRUE(m_tcp.IsAttached());
    EXPECT_TRUE(m_tcp.IsZEMDevice());

    BYTE packet[4] = {0x0B, 0x02, 0xAA, 0x55};
    DWORD done = 0;
    EXPECT_EQ(m_tcp.Write(packet, 4, &done), 0u);
    EXPECT_EQ(done, 4u);
    EXPECT_EQ(m_peer.Received(), (std::vector<BYTE>{0x0B, 0x02, 0xAA, 0x55}));

    // A reply that arrives in two pieces is read whole.
    m_peer.Send({1, 2, 3});
    // Read blocks this thread until five bytes are there, so the second piece has to come from
    // another one. The delay makes Read see three bytes first and go on waiting for two.
    std::thread later([this] {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        m_peer.Send({4, 5});
    });
    BYTE reply[5] = {};
    EXPECT_EQ(m_tcp.Read(reply, 5, &done), 0u);
    // Joined before anything is checked, so the helper is done with m_peer when this thread uses
    // it again.
    later.join();
    EXPECT_EQ(done, 5u);
    EXPECT_EQ(std::vector<BYTE>(reply, reply + 5), (std::vector<BYTE>{1, 2, 3, 4, 5}));

    EXPECT_EQ(m_tcp.ForceAck(), 0u);
    // The acknowledgement is two zero bytes on the same connection.
    EXPECT_EQ(m_peer.Received(), (std::vector<BYTE>{0x00, 0x00}));

    EXPECT_EQ(m_tcp.DetachPort(), 0u);
    EXPECT_FALSE(m_tcp.IsAttached());
    EXPECT_EQ(m_tcp.Write(packet, 4, &done), ZEM_TCP_E_SEND);
}

TEST_F(TcpTransport, ABoardThatClosesIsLostAfterTwentyEmptyReads)
{
    ASSERT_EQ(m_tcp.Initialize(nullptr, "", 0, 0, ""), 0u);
    ASSERT_EQ(m_tcp.AttachPort(), 0u);
    ASSERT_TRUE(m_peer.Accept());
    m_peer.Send({7, 7, 7});
    m_peer.CloseConnection();
    BYTE reply[10];
    // Starts at a value that can't be right, so a Read that fails without setting the count is
    // noticed.
    DWORD done = 99;
    // On a closed connection a receive returns 0 bytes at once instead of waiting. Read takes that
    // as an empty read, pauses and tries again until the twentieth, then gives up, reports the
    // three bytes that came before and drops the connection itself.
    EXPECT_EQ(m_tcp.Read(reply, 10, &done), ZEM_TCP_E_LINK_LOST);
    EXPECT_EQ(done, 3u);
    EXPECT_FALSE(m_tcp.IsAttached());
    // Nineteen pauses of 100 ms between the twenty empty reads.
    EXPECT_EQ(m_pauses.Pauses(), std::vector<DWORD>(19, 100));
}

TEST_F(TcpTransport, TimeOutsNeedASocketAndASlowBoardEndsTheRead)
{
    // The socket is made by AttachPort, so there is nothing to set a time-out on before it.
    EXPECT_EQ(m_tcp.SetRecvTimeOut(1000), ZEM_TCP_E_NO_SOCKET);
    EXPECT_EQ(m_tcp.SetSendTimeOut(1000), ZEM_TCP_E_NO_SOCKET);
    ASSERT_EQ(m_tcp.Initialize(nullptr, "", 0, 0, ""), 0u);
    ASSERT_EQ(m_tcp.AttachPort(), 0u);
    ASSERT_TRUE(m_peer.Accept());
    EXPECT_EQ(m_tcp.SetRecvTimeOut(100), 0u);
    m_peer.Send({1});
    BYTE reply[4];
    DWORD done = 0;
    // One of four bytes arrives, then the receive runs into its 100 ms. Unlike an empty read, a
    // time-out ends the Read at once: no pause is recorded, and the single byte is still counted.
    EXPECT_EQ(m_tcp.Read(reply, 4, &done), ZEM_TCP_E_RECV);
    EXPECT_EQ(done, 1u);
    EXPECT_TRUE(m_pauses.Pauses().empty());
}

TEST_F(TcpTransport, AFailedConnectLeavesNoSocketOpen)
{
    m_peer.Stop();
    ASSERT_EQ(m_tcp.Initialize(nullptr, "", 0, 0, ""), 0u);
    // Counted after Initialize, so that what it may open is not taken for a leak. With three
    // attempts, one descriptor lost per attempt would show as three.
    const int before = OpenDescriptors();
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(m_tcp.AttachPort(), ZEM_TCP_E_CONNECT);
    EXPECT_EQ(OpenDescriptors(), before);
    EXPECT_FALSE(m_tcp.IsAttached());
}

TEST_F(TcpTransport, TheHalObjectLogsSocketErrorsWithTheSystemsNumber)
{
    // The HAL object is not told a port; it takes the class's default, which therefore has to be
    // the peer's before Initialize.
    CZEMTcpDevice::SetDefaultBoardPort(m_peer.Port());
    CVantrel hal;
    ASSERT_EQ(hal.Initialize(ZEM_PORT_ETHERNET, 0), 0u);
    hal.SetLogParameters(1, const_cast<char*>("tcp"), nullptr, 100);
    hal.SetPortIdentity(MakePortId(Ip("127.0.0.1")));
    ASSERT_EQ(hal.AttachPort(), 0u);
    ASSERT_TRUE(m_peer.Accept());
    hal.SetRecvTimeOut(50);
    BYTE reply[2];
    DWORD done = 0;
    // The peer stays silent, so the receive ends after 50 ms with EAGAIN, the system number the
    // log line must show.
    EXPECT_EQ(hal.Read(reply, 2, &done), ZEM_TCP_E_RECV);
    // The default belongs to the class, so it is put back for the objects of later tests.
    CZEMTcpDevice::SetDefaultBoardPort(CZEMTcpDevice::kDefaultBoardPort);
    CString expected;
    // The # flag puts 0X before the number: where EAGAIN is 11, the text reads "Socket Error=0XB".
    expected.Format("HAL::Read (Socket Error=%#0X) --> ErrorCode=0X00000006", static_cast<unsigned>(EAGAIN));
    std::ifstream file(hal.GetLogObject()->GetLogFile().c_str());
    const std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    // Searched for within the whole log, which may have other lines; the text is printed when it
    // isn't found.
    EXPECT_NE(text.find(expected.c_str()), std::string::npos) << text;
    hal.ShutDown();
}

// The HAL object of an Ethernet board attached to a simulated board on
// 127.0.0.1.
class TcpBoard : public ::testing::Test
{
protected:
    TcpBoard() : m_adapter("127.0.0.1", "255.0.0.0")
    {
        CZEMLog::SetDataRoot(m_temp.Root().c_str());
        CZEMTcpDevice::SetDefaultBoardPort(m_front.Port());
    }
    ~TcpBoard() override
    {
        // The HAL object is shut down in the body, while the simulated board's front is still
        // there; the members are destroyed after it.
        m_hal.ShutDown();
        CZEMTcpDevice::SetDefaultBoardPort(CZEMTcpDevice::kDefaultBoardPort);
        CZEMLog::SetDataRoot(nullptr);
    }
    // Returns void because the ASSERT macros need it. A failure in here ends this function, not
    // the test that called it.
    void Attach()
    {
        ASSERT_TRUE(m_front.Listening());
        ASSERT_EQ(m_hal.Initialize(ZEM_PORT_ETHERNET, 0), 0u);
        m_hal.SetPortIdentity(MakePortId(Ip("127.0.0.1")));
        ASSERT_EQ(m_hal.AttachPort(), 0u);
        // What the board sends from now on goes to this connection.
        ASSERT_TRUE(m_front.AwaitConnections(++m_attaches));
    }
    // Multiples of 7 repeat after 256 bytes, and the added i / 256 shifts each block: byte 0 is 0,
    // byte 256 is 1. A lost or doubled block of 256 bytes would therefore show in a comparison.
    static std::vector<BYTE> Numbered(size_t n)
    {
        std::vector<BYTE> bytes(n);
        for (size_t i = 0; i < n; ++i)
            bytes[i] = static_cast<BYTE>(i * 7 + i / 256);
        return bytes;
    }
    // Reads n bytes; true when all came.
    bool ReadAll(std::vector<BYTE>& into, DWORD n)
    {
        std::vector<BYTE> piece(n);
        DWORD done = 0;
        const DWORD r = m_hal.Read(piece.data(), n, &done);
        // Appends just the bytes that came, so a short read leaves its part in the result and a
        // failed one with nothing leaves it unchanged.
        into.insert(into.end(), piece.begin(), piece.begin() + done);
        return r == 0 && done == n;
    }

    testsupport::TempFolder m_temp;
    OneAdapter m_adapter;
    PauseRecorder m_pauses;
    std::shared_ptr<SimBoard> m_board = std::make_shared<SimBoard>(Fx2Board(true));
    // Needs m_board, so it stands after it; both work on the same simulated board, which the tests
    // change and inspect through m_board.
    boardsim::SimTcpBoard m_front{m_board};
    CVantrel m_hal;
    // Connections the board should have seen so far. The count runs on across repeated attaches,
    // so a second Attach waits for the second connection and can't be satisfied by the first.
    int m_attaches = 0;
};

TEST_F(TcpBoard, IdentityEepromAndTheSpeedUpModeComeFromTheBoard)
{
    const struct
    {
        BYTE featureByte;
        int speedUp;
    } rows[] = {{0, 0}, {1, 1}};
    for (const auto& r : rows) {
        SCOPED_TRACE(r.featureByte);
        // Changed before attaching, since this test expects the identity read on the new
        // connection to show it.
        m_board->Edit([&](BoardSpec& spec) {
            spec.featureByte = r.featureByte;
            spec.eeprom[121] = 0xFF;  // no board id in the EEPROM: the identity's
        });
        Attach();
        EXPECT_EQ(m_hal.GetBoardId(), 0x21);
        EXPECT_EQ(m_hal.IsSpeedupEthernetEnable(), r.speedUp);
        BYTE mac[6] = {};
        ASSERT_EQ(m_hal.GetMacAddress(mac), 1);
        const auto expected = m_board->Mac();
        EXPECT_EQ(std::vector<BYTE>(mac, mac + 6), std::vector<BYTE>(expected.begin(), expected.end()));
        BYTE image[128] = {};
        ASSERT_EQ(m_hal.GetSEEPROM(image, 128), 1);
        EXPECT_EQ(image[100], 100);
        EXPECT_EQ(m_hal.DetachPort(), 0u);
        m_hal.ShutDown();
    }
    EXPECT_EQ(m_front.Connections(), 2);
    EXPECT_EQ(m_board->ProtocolErrors(), std::vector<std::string>());
    // Compared with an empty list instead of testing for emptiness, so that a failure prints the
    // messages.
    EXPECT_EQ(m_front.Errors(), std::vector<std::string>());
}

TEST_F(TcpBoard, AFullBufferWaitsForItsAcknowledgement)
{
    Attach();
    // Bounds the read below that is meant to get nothing, which would otherwise keep waiting.
    ASSERT_EQ(m_hal.SetRecvTimeOut(150), 0u);
    // Two full buffers of 994 and a rest of 12. The two full ones need an acknowledgement and the
    // rest does not, hence the count of 2 at the end.
    const std::vector<BYTE> sent = Numbered(2000);
    m_board->SendData(sent);
    std::vector<BYTE> got;
    ASSERT_TRUE(ReadAll(got, 994));
    // Not acknowledged: the board sends nothing more.
    EXPECT_FALSE(ReadAll(got, 994));
    EXPECT_EQ(got.size(), 994u);
    EXPECT_TRUE(m_front.AwaitingAcknowledgement());
    ASSERT_EQ(m_hal.ForceAck(), 0u);
    ASSERT_TRUE(ReadAll(got, 994));
    ASSERT_EQ(m_hal.ForceAck(), 0u);
    // The rest of a reply is not acknowledged.
    ASSERT_TRUE(ReadAll(got, 12));
    EXPECT_EQ(got, sent);
    EXPECT_EQ(m_front.Acknowledgements(), 2);
    EXPECT_EQ(m_front.Errors(), std::vector<std::string>());

    // A command where the acknowledgement is due, an acknowledgement where
    // none is: both seen by the board.
    m_board->SendData(Numbered(994));
    got.clear();
    ASSERT_TRUE(ReadAll(got, 994));
    BYTE status[2] = {0x0B, 0x02};
    DWORD done = 0;
    // Sent in place of the acknowledgement. The board notes the error but answers the command, and
    // the acknowledgement is no longer due afterwards, so the ForceAck that follows is the second
    // error.
    ASSERT_EQ(m_hal.Write(status, 2, &done), 0u);
    got.clear();
    ASSERT_TRUE(ReadAll(got, 4));
    EXPECT_EQ(got, (std::vector<BYTE>{0x0B, 0x00, 0x02, 0x00}));
    ASSERT_EQ(m_hal.ForceAck(), 0u);
    // ForceAck returns once its bytes are sent, and the board handles them in its own time, so the
    // test polls for up to 100 x 5 ms.
    for (int i = 0; i < 100 && m_front.Errors().size() < 2; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_EQ(m_front.Errors(), (std::vector<std::string>{"packet of 0x0B while an acknowledgement is due",
                                                          "acknowledgement without a full buffer"}));
}

} // namespace
