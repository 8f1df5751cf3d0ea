/*
 * Checks the EEPROM record a HAL object hands out against a simulated USB board: where each field
 * sits in the 128-byte image, when a save reaches the board, and how a failed read or write is
 * made good later. The fixture plugs in a board with a chosen image, names it to the HAL object
 * and takes the record from there. Tests then work through the record and look at the board itself
 * for the outcome.
 */
#include "hal/ZEMEEPROM.h"

#include "hal/Vantrel.h"

#include "HalTestSupport.h"

#include <functional>

namespace {

using namespace haltest;
using boardsim::kDataOut;
using Bytes = std::vector<std::uint8_t>;

class EepromRecord : public UsbFixture
{
protected:
    // A HAL object of a board whose EEPROM image is `image`.
    void Start(const std::array<std::uint8_t, 128>& image)
    {
        BoardSpec spec = Fx2Board(true);
        spec.eeprom = image;
        m_board = Plug("5-1", spec);
        ASSERT_EQ(m_hal.Initialize(ZEM_PORT_USB, 0), 0u);
        m_hal.SetDeviceFileName("5-1");
        m_record = m_hal.GetEEPROM();
        ASSERT_NE(m_record, nullptr);
    }
    // After ShutDown the HAL object has no record to give, so m_record must not be used past this
    // point.
    void TearDown() override { m_hal.ShutDown(); }

    size_t EepromWrites() const
    {
        // A save is recognised by data-out writes that start with 0x17. The tests compare the
        // count only with zero, so the number of transfers a save takes does not matter.
        size_t writes = 0;
        for (const Bytes& w : m_board->Writes(kDataOut))
            writes += w[0] == 0x17;
        return writes;
    }

    std::shared_ptr<SimBoard> m_board;
    CVantrel m_hal;
    CZEMEEPROM* m_record = nullptr;
};

TEST_F(EepromRecord, FieldsSitAtTheirOffsetsSixteenBitOnesBigEndian)
{
    // Each byte holds its own index, so an expected value spells out its offsets. The product id
    // at 118 and 119 (0x76, 0x77) reads 0x7677, high byte first, while the gateway at 76 to 79
    // reads 0x4F4E4D4C, low byte first.
    std::array<std::uint8_t, 128> image{};
    for (int i = 0; i < 128; ++i)
        image[static_cast<size_t>(i)] = static_cast<std::uint8_t>(i);
    Start(image);
    struct
    {
        const char* name;
        // The lambdas widen each result to DWORD, so one loop can compare fields of one, two and
        // four bytes.
        std::function<DWORD(CZEMEEPROM&)> get;
        DWORD expected;
    } fields[] = {
        {"default gateway", [](CZEMEEPROM& r) { return r.GetDefaultGateway(); }, 0x4F4E4D4C},
        {"subnet mask", [](CZEMEEPROM& r) { return r.GetSubnetMask(); }, 0x53525150},
        {"IP address", [](CZEMEEPROM& r) { return r.GetIPAddress(); }, 0x57565554},
        {"PHY id", [](CZEMEEPROM& r) { return DWORD(r.GetPhyId()); }, 0x5859},
        {"database version", [](CZEMEEPROM& r) { return DWORD(r.GetVelDbVersion()); }, 0x6E6F},
        {"TCP ports", [](CZEMEEPROM& r) { return DWORD(r.GetTcpPorts()); }, 0x7071},
        {"UDP ports", [](CZEMEEPROM& r) { return DWORD(r.GetUdpPorts()); }, 0x7273},
        {"MCS version", [](CZEMEEPROM& r) { return DWORD(r.GetMcsVersion()); }, 0x7475},
        {"product id", [](CZEMEEPROM& r) { return DWORD(r.GetProductId()); }, 0x7677},
        {"memory banks", [](CZEMEEPROM& r) { return DWORD(r.GetMemoryBankNumbers()); }, 0x78},
        {"board id", [](CZEMEEPROM& r) { return DWORD(r.GetBoardId()); }, 0x79},
    };
    for (const auto& field : fields)
        EXPECT_EQ(field.get(*m_record), field.expected) << field.name;
    BYTE mac[6];
    m_record->GetMacAddress(mac);
    EXPECT_EQ(Bytes(mac, mac + 6), Bytes({0x7A, 0x7B, 0x7C, 0x7D, 0x7E, 0x7F}));
    // The alias is exactly 20 bytes: the byte after it is not touched.
    BYTE alias[21];
    alias[20] = 0xEE;
    m_record->GetAliasName(alias);
    // The alias fills offsets 90 to 109 of the image.
    EXPECT_EQ(alias[0], 90);
    EXPECT_EQ(alias[19], 109);
    EXPECT_EQ(alias[20], 0xEE);
}

TEST_F(EepromRecord, OnlyChangedFieldsAreWrittenBack)
{
    std::array<std::uint8_t, 128> image{};
    image[118] = 0x01;
    image[119] = 0x20;
    Start(image);
    EXPECT_EQ(m_record->GetProductId(), 0x0120);

    // The same value: nothing to write.
    m_record->SetProductId(0x0120);
    EXPECT_EQ(m_record->IsModified(), 0);
    EXPECT_EQ(m_record->SaveEEPROM(0), 1);
    // A save with nothing to do also returns 1, so only the write count shows that the board was
    // left alone.
    EXPECT_EQ(EepromWrites(), 0u);

    // A network field changes the image but only a forced save writes it.
    m_record->SetIPAddress(0x0A00A8C0);
    EXPECT_EQ(m_record->IsModified(), 0);
    EXPECT_EQ(m_record->SaveEEPROM(0), 1);
    EXPECT_EQ(EepromWrites(), 0u);
    EXPECT_EQ(m_record->SaveEEPROM(1), 1);
    EXPECT_GT(EepromWrites(), 0u);
    const auto written = m_board->Eeprom();
    // The address is stored low byte first: 0x0A00A8C0 becomes C0 A8 00 0A at offsets 84 to 87.
    EXPECT_EQ(Bytes(written.begin() + 84, written.begin() + 88), Bytes({0xC0, 0xA8, 0x00, 0x0A}));

    // Another value is written high byte first.
    m_record->SetProductId(0x0210);
    EXPECT_EQ(m_record->IsModified(), 1);
    EXPECT_EQ(m_record->SaveEEPROM(0), 1);
    EXPECT_EQ(m_board->Eeprom()[118], 0x02);
    EXPECT_EQ(m_board->Eeprom()[119], 0x10);
    EXPECT_EQ(m_record->IsModified(), 0);
}

TEST_F(EepromRecord, AFailedReadLeavesZerosAndIsTriedAgain)
{
    std::array<std::uint8_t, 128> image{};
    image[121] = 0x33;
    Start(image);
    // Start reads no field, so the first getter below is what loads the image, and it meets a
    // silent board. It returns 0 rather than an error; IsLoaded tells that from a stored zero.
    m_board->GoSilent(true);
    EXPECT_EQ(m_record->GetBoardId(), 0);
    EXPECT_EQ(m_record->IsLoaded(), 0);
    m_board->GoSilent(false);
    EXPECT_EQ(m_record->GetBoardId(), 0x33);
    EXPECT_EQ(m_record->IsLoaded(), 1);

    // A failed write keeps the record modified for the next save.
    m_record->SetBoardId(0x44);
    m_board->FailTransfer(1);
    m_board->GoSilent(true);
    EXPECT_EQ(m_record->SaveEEPROM(0), 0);
    EXPECT_EQ(m_record->IsModified(), 1);
    m_board->GoSilent(false);
    // The new value stayed in the record, so this save sends 0x44 without a second SetBoardId.
    EXPECT_EQ(m_record->SaveEEPROM(0), 1);
    EXPECT_EQ(m_board->Eeprom()[121], 0x44);
}

// With no HAL object behind it, a record reports 1 for load and save, so that result alone does
// not prove a board was reached.
TEST(EepromRecordWithoutHal, AnswersZerosAndSucceeds)
{
    CZEMEEPROM record(nullptr);
    EXPECT_EQ(record.LoadEEPROM(1), 1);
    EXPECT_EQ(record.GetProductId(), 0);
    EXPECT_EQ(record.GetIPAddress(), 0u);
    EXPECT_EQ(record.GetBoardId(), 0);
    record.SetProductId(0x0120);
    EXPECT_EQ(record.SaveEEPROM(1), 1);
}

} // namespace
