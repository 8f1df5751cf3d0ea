// An outside check of the request fields that transfer rows decode: the
// setup packets go into a pcap file of USB 2.0 packets (SETUP token, DATA0
// with the eight bytes, ACK), tshark dissects each request, and what it
// reads must be what the rows show: the program editor's setup cells
// (direction, type, recipient, request, wValue or descriptor type and index,
// wIndex, wLength) and the trace viewer's decoded fields (feature, interface,
// endpoint, new address, configuration, alternate setting).
#include "RowTestSupport.h"

#include "app/model/CRC.h"
#include "app/model/PidFieldTable.h"
#include "app/model/RowNameTables.h"
#include "app/model/USBTransfer.h"
#include "app/render/TransferRowRenderer.h"
#include "support/ChildProcess.h"
#include "support/TempFolder.h"
#include "support/TransferFixtures.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

namespace {

using namespace rowtest;
using testsupport::ByteVector;

const ByteVector kSetups[] = {
    {0x80, 0x06, 0x00, 0x01, 0x00, 0x00, 0x12, 0x00},  // device descriptor
    {0x80, 0x06, 0x00, 0x02, 0x00, 0x00, 0xFF, 0x00},  // configuration descriptor
    {0x80, 0x06, 0x02, 0x03, 0x09, 0x04, 0xFF, 0x00},  // string 2, language 0x0409
    {0x80, 0x06, 0x00, 0x06, 0x00, 0x00, 0x0A, 0x00},  // device qualifier
    {0x00, 0x05, 0x1A, 0x00, 0x00, 0x00, 0x00, 0x00},  // set address 26
    {0x00, 0x09, 0x02, 0x00, 0x00, 0x00, 0x00, 0x00},  // set configuration 2
    {0x80, 0x08, 0x00, 0x00, 0x00, 0x00, 0x01, 0x00},  // get configuration
    {0x01, 0x0B, 0x01, 0x00, 0x03, 0x00, 0x00, 0x00},  // set interface 3, alternate 1
    {0x81, 0x0A, 0x00, 0x00, 0x02, 0x00, 0x01, 0x00},  // get interface 2
    {0x02, 0x01, 0x00, 0x00, 0x81, 0x00, 0x00, 0x00},  // clear halt of endpoint 0x81
    {0x00, 0x03, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00},  // set remote wakeup
    {0x01, 0x03, 0x00, 0x00, 0x04, 0x00, 0x00, 0x00},  // set feature of interface 4
    {0x80, 0x00, 0x00, 0x00, 0x00, 0x00, 0x02, 0x00},  // device status
    {0x82, 0x00, 0x00, 0x00, 0x02, 0x00, 0x02, 0x00},  // status of endpoint 2 OUT
    {0x82, 0x0C, 0x00, 0x00, 0x83, 0x00, 0x02, 0x00},  // synch frame of endpoint 0x83
};

const char* const kFields[] = {"usb.bmRequestType",        "usb.setup.bRequest",   "usb.setup.wValue",
                               "usb.setup.wIndex",         "usb.setup.wLength",    "usb.bDescriptorType",
                               "usb.DescriptorIndex",      "usb.setup.wFeatureSelector", "usb.setup.wInterface",
                               "usb.setup.wEndpoint",      "usb.device_address",   "usb.bConfigurationValue",
                               "usb.bAlternateSetting",    "usb.LanguageId"};
enum Column
{
    CRequestType,
    CRequest,
    CValue,
    CIndex,
    CLength,
    CDescType,
    CDescIndex,
    CFeature,
    CInterface,
    CEndpoint,
    CAddress,
    CConfiguration,
    CAlternate,
    CLanguage,
    CCount
};

void putLE(std::string& out, unsigned long value, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        out += static_cast<char>((value >> (8 * i)) & 0xFF);
}

// A pcap file of link type 288 (USB 2.0 packets): each setup as SETUP to
// address 1 endpoint 0, DATA0 and ACK.
std::string SetupCapture()
{
    std::string out;
    putLE(out, 0xA1B2C3D4u, 4);
    putLE(out, 2, 2);
    putLE(out, 4, 2);
    putLE(out, 0, 4);
    putLE(out, 0, 4);
    putLE(out, 65535, 4);
    putLE(out, 288, 4);
    const CCRC crc5(5);
    const CCRC crc16(0x8005);
    // The five CRC bits follow the 11 token bits, the first CRC bit on the
    // wire in bit 11.
    BYTE c = crc5.GetCRC5(1u, 11);
    BYTE reversed = 0;
    for (int i = 0; i < 5; ++i)
        reversed |= ((c >> i) & 1) << (4 - i);
    const unsigned token = 1u | (static_cast<unsigned>(reversed) << 11);
    unsigned long micros = 0;
    auto packet = [&](const std::string& bytes) {
        micros += 10;
        putLE(out, 0, 4);
        putLE(out, micros, 4);
        putLE(out, bytes.size(), 4);
        putLE(out, bytes.size(), 4);
        out += bytes;
    };
    for (const ByteVector& setup : kSetups) {
        std::string setupToken = "\x2D";
        putLE(setupToken, token, 2);
        packet(setupToken);
        std::string data = "\xC3";
        data.append(setup.begin(), setup.end());
        putLE(data, crc16.GetCRC16(setup.data(), static_cast<UINT>(setup.size())), 2);
        packet(data);
        packet("\xD2");
    }
    return out;
}

// tshark's fields of each DATA0 packet, one row per setup.
std::vector<std::vector<std::string>> Dissect(const std::string& tshark, const std::string& pcap)
{
    std::vector<std::string> args = {tshark, "-n", "-r", pcap, "-Y", "usbll.pid == 0xc3", "-T", "fields", "-E",
                                     "separator=,", "-E", "occurrence=f", "-E", "header=n"};
    for (const char* f : kFields) {
        args.push_back("-e");
        args.push_back(f);
    }
    std::string raw;
    std::vector<std::vector<std::string>> rows;
    if (testsupport::RunProgram(args, raw) != 0)
        return rows;
    std::stringstream lines(raw);
    std::string line;
    while (std::getline(lines, line)) {
        std::vector<std::string> row;
        std::stringstream cells(line);
        std::string cell;
        while (std::getline(cells, cell, ','))
            row.push_back(cell);
        row.resize(CCount);
        rows.push_back(row);
    }
    return rows;
}

long Number(const std::string& text)
{
    return std::strtol(text.c_str(), nullptr, 0);
}

long Hex(const CString& text)
{
    return std::strtol(text.c_str(), nullptr, 16);
}

int CodeOf(std::span<const CodeText> table, const CString& name)
{
    for (const CodeText& row : table)
        if (name == row.text)
            return row.code;
    return -1;
}

class TransferRequestTshark : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_tshark = testsupport::FindProgram("tshark");
        if (m_tshark.empty())
            GTEST_SKIP() << "tshark is not installed";
        table.Build();
    }

    // The value of a Transfer Fields cell of a row bound in a viewer kind.
    struct Row
    {
        Row(CUSBTransfer& t, CPidFieldTable& table, int kind)
        {
            SetUpSettings(settings, kind);
            row.SetDisplaySettings(&settings);
            row.SetPidFieldTable(&table);
            row.SetTransfer(&t);
        }
        ~Row() { row.SetTransfer(nullptr); }
        const CCellEditor* cell(int id) const { return row.FindCell(id, CDisplayCell::TransferFieldFlag); }
        CDisplaySettings settings;
        CTransferRowRenderer row;
    };

    std::string m_tshark;
    CPidFieldTable table;
};

TEST_F(TransferRequestTshark, RowsReadTheSetupAsTsharkDoes)
{
    testsupport::TempFolder folder;
    ASSERT_TRUE(folder.IsOk());
    const std::string pcap = folder.Write("setups.pcap", SetupCapture());
    const auto dissected = Dissect(m_tshark, pcap);
    ASSERT_EQ(dissected.size(), std::size(kSetups));

    for (size_t i = 0; i < dissected.size(); ++i) {
        const std::vector<std::string>& d = dissected[i];
        SCOPED_TRACE("setup " + std::to_string(i));
        ASSERT_FALSE(d[CRequestType].empty()) << "tshark decoded the request";
        auto transfer = testsupport::MakeControlTransfer(kSetups[i]);
        const long requestType = Number(d[CRequestType]);
        const long request = Number(d[CRequest]);
        // tshark splits wValue and wIndex into the request's own fields.
        long value = d[CValue].empty() ? -1 : Number(d[CValue]);
        if (value < 0 && !d[CDescType].empty())
            value = (Number(d[CDescType]) << 8) | Number(d[CDescIndex]);
        for (int c : {CFeature, CAddress, CConfiguration, CAlternate})
            if (value < 0 && !d[c].empty())
                value = Number(d[c]);
        long index = d[CIndex].empty() ? -1 : Number(d[CIndex]);
        for (int c : {CInterface, CEndpoint, CLanguage})
            if (index < 0 && !d[c].empty())
                index = Number(d[c]);
        ASSERT_GE(value, 0);
        ASSERT_GE(index, 0);

        // The program editor's setup cells, in hexadecimal.
        {
            Row editor(*transfer, table, 101);
            EXPECT_EQ(CodeOf(RequestDirectionNames(), editor.cell(33)->GetValueText()), (requestType >> 7) & 1);
            EXPECT_EQ(CodeOf(RequestTypeNames(), editor.cell(34)->GetValueText()), (requestType >> 5) & 3);
            EXPECT_EQ(CodeOf(RequestRecipientNames(), editor.cell(35)->GetValueText()), requestType & 0x1F);
            EXPECT_EQ(CodeOf(StandardRequestNames(), editor.cell(36)->GetValueText()), request);
            if (request == 6) {
                EXPECT_EQ(editor.cell(37), nullptr);
                EXPECT_EQ(CodeOf(DescriptorTypeNames(), editor.cell(38)->GetValueText()), Number(d[CDescType]));
                EXPECT_EQ(Hex(editor.cell(39)->GetValueText()), Number(d[CDescIndex]));
            } else {
                EXPECT_EQ(Hex(editor.cell(37)->GetValueText()), value);
            }
            EXPECT_EQ(Hex(editor.cell(40)->GetValueText()), index);
            EXPECT_EQ(Hex(editor.cell(41)->GetValueText()), Number(d[CLength]));
        }

        // The trace viewer's decoded fields.
        Row viewer(*transfer, table, 100);
        auto text = [&](int id) { return viewer.cell(id) ? viewer.cell(id)->GetValueText() : CString("(none)"); };
        if (!d[CDescType].empty()) {
            EXPECT_EQ(CodeOf(DescriptorTypeNames(), text(2)), Number(d[CDescType]));
            EXPECT_EQ(Hex(text(3)), Number(d[CDescIndex]));
        }
        if (!d[CFeature].empty()) {
            static const char* const selectors[] = {"Endpoint Halt", "Device Remote Wakeup", "Test Mode"};
            EXPECT_EQ(text(1), selectors[Number(d[CFeature])]);
        }
        if (!d[CInterface].empty()) {
            EXPECT_EQ(Hex(text(4)), Number(d[CInterface]));
        }
        if (!d[CEndpoint].empty()) {
            const long endpoint = Number(d[CEndpoint]);
            EXPECT_EQ(text(8), FormatString("%s Endpoint %lX", endpoint & 0x80 ? "IN" : "OUT", endpoint & 0x0F));
        }
        if (!d[CAddress].empty()) {
            EXPECT_EQ(Hex(text(5)), Number(d[CAddress]));
        }
        if (!d[CConfiguration].empty()) {
            EXPECT_EQ(Hex(text(6)), Number(d[CConfiguration]));
        }
        if (!d[CAlternate].empty()) {
            EXPECT_EQ(Hex(text(7)), Number(d[CAlternate]));
        }
    }
}

} // namespace
