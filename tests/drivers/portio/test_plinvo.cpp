// The port I/O library as the system loads it by name, over simulated
// parallel ports.
#include "drivers/portio/Plinvo.h"

#include "support/boardsim/SimParallelPort.h"

#include <gtest/gtest.h>

#include <dlfcn.h>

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
};

class Plinvo : public ::testing::Test
{
protected:
    Plinvo() : m_scope(m_ports), m_library(dlopen(OSTRELVA_DRIVER_DIR "/libplinvo.so", RTLD_NOW)), p(m_library)
    {
        EXPECT_EQ(p.Open(&m_port, 1), 1);
        EXPECT_EQ(p.Attach(m_port), 1);
    }
    ~Plinvo() override
    {
        p.Close(m_port);
        dlclose(m_library);
    }

    size_t Accesses() const { return m_ports.Log().size(); }

    SimParallelPort m_ports;
    boardsim::PortSimulatorScope m_scope;
    void* m_library;
    Api p;
    void* m_port = nullptr;
};

TEST_F(Plinvo, WritesWaitForAFullBatch)
{
    EXPECT_EQ(p.GetBatchSize(m_port), 1024u);
    EXPECT_EQ(p.SetBatchSize(m_port, 1025), 0);
    EXPECT_EQ(p.GetBatchSize(m_port), 1024u);
    for (int i = 0; i < 1023; ++i)
        ASSERT_EQ(p.Write(m_port, 0, static_cast<BYTE>(i)), 1);
    EXPECT_EQ(Accesses(), 0u);
    ASSERT_EQ(p.Write(m_port, 0, 0xFF), 1);
    const auto writes = m_ports.DataWrites(1);
    ASSERT_EQ(writes.size(), 1024u);
    EXPECT_EQ(writes[0], 0);
    EXPECT_EQ(writes[1022], static_cast<BYTE>(1022));
    EXPECT_EQ(writes[1023], 0xFF);

    // Size 0 acts as 1: every write goes out at once.
    ASSERT_EQ(p.SetBatchSize(m_port, 0), 1);
    m_ports.ClearLog();
    p.Write(m_port, 2, 0x04);
    EXPECT_EQ(m_ports.ControlWrites(1), std::vector<std::uint8_t>({0x04}));
}

TEST_F(Plinvo, ASingleReadSendsTheQueuedWritesFirst)
{
    p.Write(m_port, 2, 0x20);  // the lines turned round to the board
    p.Write(m_port, 0, 0x55);
    m_ports.QueueBoardBytes(1, {0x9A});
    BYTE value = 0;
    ASSERT_EQ(p.Read(m_port, 0, &value), 1);
    EXPECT_EQ(value, 0x9A);
    const auto log = m_ports.Log();
    ASSERT_EQ(log.size(), 3u);
    EXPECT_TRUE(log[0].write && log[0].offset == 2);
    EXPECT_TRUE(log[1].write && log[1].offset == 0);
    EXPECT_FALSE(log[2].write);
}

TEST_F(Plinvo, ABatchCollectsItsReadsInOrder)
{
    BYTE results[4] = {0, 0, 0, 0};
    ASSERT_EQ(p.StartBatchedIo(m_port, results, sizeof results), 1);
    m_ports.QueueBoardBytes(1, {0x11, 0x22});
    BYTE value = 0;
    p.Write(m_port, 2, 0x20);
    p.Read(m_port, 0, &value);
    p.Read(m_port, 0, &value);
    p.Write(m_port, 2, 0x00);
    EXPECT_EQ(Accesses(), 0u);
    DWORD count = 0;
    ASSERT_EQ(p.FinishBatchedIo(m_port, &count), 1);
    EXPECT_EQ(count, 2u);
    EXPECT_EQ(results[0], 0x11);
    EXPECT_EQ(results[1], 0x22);
    EXPECT_EQ(Accesses(), 4u);
}

TEST_F(Plinvo, OffsetsBeyondThePortAreRefused)
{
    BYTE value = 0x42;
    EXPECT_EQ(p.Read(m_port, 5, &value), 0);
    EXPECT_EQ(value, 0x42);
    EXPECT_EQ(p.Write(m_port, 5, 1), 0);
    EXPECT_EQ(p.Write(m_port, 0x85, 1), 0);
    EXPECT_EQ(p.Flush(m_port), 1);
    EXPECT_EQ(Accesses(), 0u);
    ULONGLONG physical = 0;
    EXPECT_EQ(p.PhysicalAddress(0x1000, &physical), 0);
}

TEST_F(Plinvo, APortHeldElsewhereCannotBeOpened)
{
    m_ports.HoldElsewhere(2, true);
    void* port = nullptr;
    EXPECT_EQ(p.Open(&port, 2), 0);
    ASSERT_NE(port, nullptr);  // the record is the caller's to close
    EXPECT_EQ(p.Attach(port), 0);
    EXPECT_EQ(p.Close(port), 1);
    // The open port is this process's alone.
    void* second = nullptr;
    EXPECT_EQ(p.Open(&second, 1), 0);
    p.Close(second);
}

} // namespace
