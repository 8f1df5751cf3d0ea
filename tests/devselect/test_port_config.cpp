/*
 * Checks how CZEMPortSelect keeps the last port choice in a binary file and how it reconnects from
 * that choice. StoredChoice, GroupChoice and LastChoice spell out files field by field; the
 * PortConfig fixture puts them on disk, loads them and returns what WriteCFG wrote, for comparison
 * byte by byte or through a separate Python reader. The reconnection tests go on from a loaded
 * file to the device manager, a single instance that is killed between cases. The path and the
 * group mode have to be set before reading or writing, because the mode decides whether a device
 * entry takes 8 bytes or 9.
 */
#include "devselect/IpDefinitionList.h"
#include "devselect/ZEMPortSelect.h"
#include "platform/MessageBox.h"

#include "SelectionLab.h"
#include "support/ArchiveBytes.h"
#include "support/ChildProcess.h"
#include "support/UserDataFolder.h"

#include <sys/stat.h>
#include <unistd.h>

namespace {

using namespace devtest;
using testsupport::Bytes;
using testsupport::Concat;
using testsupport::Le32;
using testsupport::ShortString;

// The four MACs differ only in the last byte, and none equals the chosen board's MAC in
// StoredChoice, which ends in 0x0A. A record found under the wrong key therefore shows up as a
// wrong index or address.
const BYTE kMacA[6] = {0x00, 0x0A, 0x00, 0x00, 0x00, 0x20};
const BYTE kMacB[6] = {0x00, 0x0A, 0x00, 0x00, 0x00, 0x30};
const BYTE kMacC[6] = {0x00, 0x0A, 0x00, 0x00, 0x00, 0x40};
const BYTE kMacD[6] = {0x00, 0x0A, 0x00, 0x00, 0x00, 0x50};

// 10.0.0.n: the first number is the lowest byte.
DWORD Net(BYTE n)
{
    // The cast comes before the shift because a BYTE would be promoted to a signed int, which 24
    // places overflow from n = 128 on. Net(5) is 0x0500000A, stored little-endian as 0A 00 00 05,
    // the same four bytes the file builders write by hand.
    return 0x0A | (DWORD(n) << 24);
}

Bytes MacBytes(const BYTE* mac)
{
    // Takes a bare pointer, so the caller must pass at least six bytes; the length is not checked.
    return Bytes(mac, mac + 6);
}

// A file of the non-group mode: an Ethernet board chosen last, two address
// records, the server by address with a remembered code, two devices of
// the last connection with their multilink orders.
Bytes StoredChoice()
{
    // Other tests patch and cut this file by offset: kind at 0, MAC at 1, method at 7, reserved at
    // 11, record count at 15, records from 19 at 14 bytes apiece (MAC 6, two addresses of 4). The
    // server part starts at 47, the security code at 73, the device count at 80 and the entries at
    // 84, 102 bytes in all. A field added or resized here moves those offsets. A device id is
    // stored as its high 32 bits first, then its low 32 bits, with both halves little-endian.
    return Concat({
        {0x04},                                        // port kind
        {0x00, 0x0A, 0x00, 0x00, 0x00, 0x0A},          // MAC
        Le32(0), Le32(0x11223344), Le32(2),            // method, reserved, records
        MacBytes(kMacA), {0x0A, 0, 0, 5}, {0x0A, 0, 0, 6},
        MacBytes(kMacB), {0x0A, 0, 0, 7}, Le32(0),
        Le32(0),                                       // server given by address
        ShortString("192.0.2.9"), Le32(9000),          // server, port
        Le32(1), Le32(1),                              // remember, Internet
        ShortString("s3cret"),                         // security code
        Le32(2),                                       // devices
        {0x0A, 0x00, 0x04, 0x00}, {0x20, 0, 0, 0}, {1}, // id 0x0004000A00000020, order 1
        {0x0A, 0x00, 0x04, 0x00}, {0x30, 0, 0, 0}, {2},
    });
}

// Ties the tests to one Port.cfg in the temporary folder: Put sets its bytes, Load reads it into a
// port selection, Written fetches what is there now.
class PortConfig : public SelectionLab
{
protected:
    // The same file that Put names relative to the folder, so that Put, Load and Written meet on
    // one path.
    PortConfig() { m_path = m_temp.Path("Port.cfg"); }

    // The string is built from a range, not from a C string, so the many zero bytes of the format
    // survive.
    void Put(const Bytes& bytes) { m_temp.Write("Port.cfg", std::string(bytes.begin(), bytes.end())); }
    Bytes Written() const
    {
        const std::string s = testsupport::ReadFile(m_path);
        return Bytes(s.begin(), s.end());
    }
    void Load(CZEMPortSelect& ps, bool groupMode = false)
    {
        // The mode goes in before ReadCFG because it tells the reader which device entry size to
        // try first.
        ps.SetCfgFileName(m_path.c_str());
        ps.SetGroupMode(groupMode);
        ps.ReadCFG();
    }

    std::string m_path;
};

TEST_F(PortConfig, AStoredChoiceIsReadFieldByField)
{
    Put(StoredChoice());
    CZEMPortSelect ps;
    Load(ps);
    const auto& s = ps.Stored();
    EXPECT_EQ(ps.GetPortType(), 0x04);
    EXPECT_TRUE(ps.IsMacAddressEqual("000A0000000A"));
    // The comparison is case-sensitive: hex digits have to be given in upper case.
    EXPECT_FALSE(ps.IsMacAddressEqual("000a0000000a"));
    EXPECT_EQ(s.addresses.GetMethod(), 0u);
    EXPECT_EQ(s.addresses.GetReserved(), 0x11223344u);
    ASSERT_EQ(s.addresses.GetCount(), 2);
    // Both start with values the record does not hold, so the checks below prove that Find filled
    // them in, the zero second address included.
    DWORD first = 0, second = 1;
    EXPECT_EQ(s.addresses.Find(kMacB, &first, &second), 1);
    EXPECT_EQ(CZEMPortSelect::IpToString(first), "10.0.0.7");
    EXPECT_EQ(second, 0u);
    EXPECT_EQ(s.serverByHostName, 0);
    EXPECT_EQ(s.server, "192.0.2.9");
    EXPECT_EQ(s.serverPort, 9000);
    EXPECT_EQ(s.rememberCode, 1);
    EXPECT_EQ(s.internet, 1);
    EXPECT_EQ(s.securityCode, "s3cret");
    ASSERT_EQ(s.lastIds.GetSize(), 2);
    EXPECT_EQ(s.lastIds[0], 0x0004000A00000020LL);
    EXPECT_EQ(s.lastIds[1], 0x0004000A00000030LL);
    ASSERT_EQ(s.lastOrders.GetSize(), 2);
    EXPECT_EQ(s.lastOrders[0], 1);
    EXPECT_EQ(s.lastOrders[1], 2);
}

// Records appended after loading: one holds only addresses earlier records
// hold (written 0), one repeats its own first address (kept: only earlier
// records count). Without the remember flag the code is not written.
TEST_F(PortConfig, RepeatedAddressesAreWrittenZeroAndTheCodeOnlyWhenRemembered)
{
    Put(StoredChoice());
    CZEMPortSelect ps;
    Load(ps);
    auto& s = ps.Stored();
    // Net(6) is the second address of record A and Net(7) the first of record B, so both are
    // repeats in the file. The return value 1 means a record was added rather than changed.
    EXPECT_EQ(s.addresses.SetAddresses(kMacC, Net(6), Net(7)), 1);
    EXPECT_EQ(s.addresses.SetAddresses(kMacD, Net(8), Net(8)), 1);
    ps.WriteCFG();
    Bytes expected = StoredChoice();
    const Bytes more = Concat({MacBytes(kMacC), Le32(0), Le32(0), MacBytes(kMacD), {0x0A, 0, 0, 8}, {0x0A, 0, 0, 8}});
    // Byte 15 is the low byte of the little-endian count, which goes from 2 to 4.
    expected[15] = 4;  // record count
    // 19 + 2 * 14 = 47 is the end of the two loaded records, so the new 28 bytes land between them
    // and the server part.
    expected.insert(expected.begin() + 19 + 2 * 14, more.begin(), more.end());
    EXPECT_EQ(Written(), expected);
    // The loaded records themselves still hold their addresses.
    DWORD first = 0, second = 0;
    EXPECT_EQ(s.addresses.Find(kMacC, &first, &second), 2);
    EXPECT_EQ(first, Net(6));

    s.rememberCode = 0;
    ps.WriteCFG();
    const Bytes withoutCode = Written();
    const Bytes code = ShortString("s3cret");
    // Exactly 7 bytes must go: the length byte and the six characters. An empty string written in
    // place of the code would leave one byte too many.
    ASSERT_EQ(withoutCode.size(), expected.size() - code.size());
    const Bytes tail = Concat({Le32(0), Le32(1), Le32(2)});  // remember 0, Internet 1, devices
    // Finding these 12 bytes in one run shows that the device count directly follows the Internet
    // flag, with nothing left of the code between them.
    EXPECT_TRUE(std::search(withoutCode.begin(), withoutCode.end(), tail.begin(), tail.end()) != withoutCode.end());
}

// Group mode: 8-byte device entries; a server name of 300 characters takes
// the 0xFF prefix with a 16-bit length.
Bytes GroupChoice(const std::string& server)
{
    // The length 300 is 0x012C, written low byte first as 2C 01 after the 0xFF. The two device
    // entries at the end take 16 bytes, which is how they can be told from two plain entries of
    // 18.
    return Concat({
        {0xFF}, Bytes(6, 0),                           // nothing chosen yet
        Le32(1), Le32(0), Le32(0),                     // automatic, no records
        Le32(1), {0xFF, 0x2C, 0x01}, Bytes(server.begin(), server.end()), Le32(8080),
        Le32(0), Le32(0),                              // no code, not Internet
        Le32(2),
        {0x0A, 0x00, 0x02, 0x00}, {0x20, 0, 0, 0},
        {0x0A, 0x00, 0x02, 0x00}, {0x21, 0, 0, 0},
    });
}

// Starts from an object that has loaded nothing, so the fields left unset, such as the port 8080
// and the by-name flag 1, reach the file as their defaults.
TEST_F(PortConfig, GroupModeWritesEightByteEntriesAndLongStringsTakeTheLongPrefix)
{
    const std::string server(300, 'h');
    CZEMPortSelect ps;
    ps.SetCfgFileName(m_path.c_str());
    ps.SetGroupMode(true);
    auto& s = ps.Stored();
    s.addresses.SetMethod(1);
    s.server = server.c_str();
    // The remember flag stays 0, so this text must not appear in the written bytes.
    s.securityCode = "not kept";
    s.lastIds.Add(0x0002000A00000020LL);
    s.lastIds.Add(0x0002000A00000021LL);
    ps.WriteCFG();
    EXPECT_EQ(Written(), GroupChoice(server));
}

// An independent reader of the file, given the mode that wrote it.
const char* kReader = R"PY(
import struct, sys
data = open(sys.argv[1], 'rb').read()
group = sys.argv[2] == '1'
pos = 0
def take(n):
    global pos
    b = data[pos:pos + n]
    if len(b) != n:
        raise SystemExit('short')
    pos += n
    return b
def u32():
    return struct.unpack('<I', take(4))[0]
def text():
    n = take(1)[0]
    if n == 0xFF:
        n = struct.unpack('<H', take(2))[0]
        if n == 0xFFFF:
            n = u32()
    return take(n).decode('latin-1')
def ip(v):
    return '.'.join(str((v >> s) & 0xFF) for s in (0, 8, 16, 24))
out = ['kind=%02X' % take(1)[0], 'mac=' + take(6).hex().upper()]
out.append('method=%d reserved=%08X' % (u32(), u32()))
for _ in range(u32()):
    mac = take(6).hex().upper()
    out.append('record %s %s %s' % (mac, ip(u32()), ip(u32())))
out.append('byname=%d' % u32())
out.append('server=%s port=%d' % (text(), u32()))
remember, internet = u32(), u32()
out.append('remember=%d internet=%d' % (remember, internet))
if remember:
    out.append('code=' + text())
for _ in range(u32()):
    high, low = u32(), u32()
    order = '' if group else ' order=%d' % take(1)[0]
    out.append('device %08X%08X%s' % (high, low, order))
out.append('rest=%d' % (len(data) - pos))
print('\n'.join(out))
)PY";

// Runs the script on the file and hands back its report. A file that ends too soon makes the
// script exit with an error, and the prefix then turns the comparison in the test into a readable
// failure instead of a partial match.
std::string ReadWithPython(const std::string& path, bool group)
{
    std::string out;
    // With -c, Python puts "-c" itself in sys.argv[0], so the path is argv[1] and the mode
    // argv[2], as the script expects.
    const int rc = testsupport::RunProgram({"/usr/bin/python3", "-c", kReader, path, group ? "1" : "0"}, out);
    return rc == 0 ? out : "reader failed: " + out;
}

TEST_F(PortConfig, WhatIsWrittenReadsBackWithAnIndependentReader)
{
    CZEMPortSelect ps;
    ps.SetCfgFileName(m_path.c_str());
    auto& s = ps.Stored();
    s.addresses.SetAddresses(kMacA, Net(5), Net(6));
    s.addresses.SetAddresses(kMacB, Net(5), 0);
    s.server = "analyzers.example";
    s.serverPort = 8443;
    s.rememberCode = 1;
    s.securityCode = "k9";
    s.lastIds.Add(0x0004000A00000020LL);
    s.lastOrders.Add(3);
    ps.WriteCFG();
    EXPECT_EQ(ReadWithPython(m_path, false), "kind=FF\nmac=000000000000\nmethod=0 reserved=00000000\n"
                                             "record 000A00000020 10.0.0.5 10.0.0.6\n"
                                             "record 000A00000030 0.0.0.0 0.0.0.0\n"
                                             "byname=1\nserver=analyzers.example port=8443\n"
                                             "remember=1 internet=0\ncode=k9\n"
                                             "device 0004000A00000020 order=3\nrest=0\n");

    // A fresh object writes over the file of the first one without loading it. The rest=0 in its
    // report would fail if bytes of the longer old file stayed behind.
    CZEMPortSelect group;
    group.SetCfgFileName(m_path.c_str());
    group.SetGroupMode(true);
    group.Stored().lastIds.Add(0x0002000A00000021LL);
    group.WriteCFG();
    EXPECT_EQ(ReadWithPython(m_path, true), "kind=FF\nmac=000000000000\nmethod=0 reserved=00000000\n"
                                            "byname=1\nserver=localhost port=8080\n"
                                            "remember=0 internet=0\n"
                                            "device 0002000A00000021\nrest=0\n");
}

// Each way a file can be damaged, and what loading then keeps.
TEST_F(PortConfig, ADamagedFileKeepsWhatWasReadAndPutsTheServerBack)
{
    const Bytes whole = StoredChoice();
    const size_t afterRecords = 19 + 2 * 14;
    // Counted back from the end: 4 bytes of device count and two 9-byte entries, then the 7 bytes
    // of the code, so 102 - 22 - 7 = 73.
    const size_t atCode = whole.size() - (4 + 2 * 9) - ShortString("s3cret").size();
    const size_t atDevices = whole.size() - 2 * 9;
    struct Case
    {
        const char* what;
        Bytes bytes;
        BYTE kind;
        int records;
        int remember;
        int ids;
    };
    Bytes hugeRecordCount = whole;
    // 255 records would need 255 * 14 = 3570 bytes. The count is refused as a whole: not even the
    // two records that are present are kept.
    hugeRecordCount[15] = 0xFF;  // 255 records in a file of far fewer
    Bytes hugeDeviceCount = whole;
    // The count sits in the four bytes before the entries; setting its third byte adds 0x10000 to
    // the 2 already there.
    hugeDeviceCount[atDevices - 4 + 2] = 0x01;  // 65538 devices
    const Case cases[] = {
        {"empty file", {}, 0xFF, 0, 0, 0},
        {"ends in the MAC", Bytes(whole.begin(), whole.begin() + 4), 0x04, 0, 0, 0},
        {"ends in a record", Bytes(whole.begin(), whole.begin() + 30), 0x04, 0, 0, 0},
        {"record count beyond the file", hugeRecordCount, 0x04, 0, 0, 0},
        {"ends after the records", Bytes(whole.begin(), whole.begin() + afterRecords), 0x04, 2, 0, 0},
        {"ends in the security code", Bytes(whole.begin(), whole.begin() + atCode + 3), 0x04, 2, 1, 0},
        {"ends in a device entry", Bytes(whole.begin(), whole.end() - 3), 0x04, 2, 1, 0},
        {"device count beyond the file", hugeDeviceCount, 0x04, 2, 1, 0},
    };
    // Kind, MAC, records and the remember flag survive if they were read before the damage, while
    // the server fields, the code and the Internet flag go back to defaults. Device entries are
    // all or nothing: a file cut 3 bytes short still holds one whole entry, yet no id is kept.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Put(c.bytes);
        CZEMPortSelect ps;
        Load(ps);
        const auto& s = ps.Stored();
        EXPECT_EQ(ps.GetPortType(), c.kind);
        // The MAC counts only when all six of its bytes were there. The file cut after 4 bytes has
        // three of them and must leave the MAC at zero.
        EXPECT_EQ(ps.IsMacAddressEqual(c.kind == 0x04 && c.bytes.size() > 7 ? "000A0000000A" : "000000000000"), TRUE);
        EXPECT_EQ(s.addresses.GetCount(), c.records);
        EXPECT_EQ(s.rememberCode, c.remember);
        EXPECT_EQ(s.lastIds.GetSize(), c.ids);
        // The server is at its defaults whenever the file ended early.
        EXPECT_EQ(s.serverByHostName, 1);
        EXPECT_EQ(s.server, "localhost");
        EXPECT_EQ(s.serverPort, 8080);
        EXPECT_EQ(s.securityCode, "");
        EXPECT_EQ(s.internet, 0);
    }

    // No file at all: every default, nothing chosen yet.
    ::unlink(m_path.c_str());
    CZEMPortSelect ps;
    Load(ps);
    EXPECT_EQ(ps.GetPortType(), 0xFF);
    EXPECT_EQ(ps.Stored().server, "localhost");
    // The two masks start out differently: the default visibility has bits set, but no port is
    // enabled until the caller says so. That is why the reconnection tests set the enability
    // themselves.
    EXPECT_EQ(ps.GetPortVisibility(), 0x00EF);
    EXPECT_EQ(ps.GetPortEnability(), 0x0000);
    EXPECT_EQ(ps.GetScanDuration(), 3000u);
}

// The file carries no mark of the mode that wrote it: device entries that
// do not fill the rest of the file in the reader's mode are read in the
// size that does.
TEST_F(PortConfig, DeviceEntriesOfTheOtherModeAreReadInTheSizeThatFits)
{
    const std::string server(300, 'h');
    struct Case
    {
        const char* what;
        Bytes bytes;
        bool readInGroupMode;
        // The second id is the telling one: the first entry starts at the same place in either
        // size, but with the wrong size the second is read one byte off.
        LONGLONG secondId;
        std::vector<BYTE> orders;  // one per id outside group mode
        int port;                  // a field before the devices
    };
    const Case cases[] = {
        {"group file, plain reader", GroupChoice(server), false, 0x0002000A00000021LL, {0, 0}, 8080},
        {"plain file, group reader", StoredChoice(), true, 0x0004000A00000030LL, {}, 9000},
        {"group file, group reader", GroupChoice(server), true, 0x0002000A00000021LL, {}, 8080},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Put(c.bytes);
        CZEMPortSelect ps;
        Load(ps, c.readInGroupMode);
        const auto& s = ps.Stored();
        ASSERT_EQ(s.lastIds.GetSize(), 2);
        EXPECT_EQ(s.lastIds[1], c.secondId);
        // Ids from 8-byte entries read outside group mode get order 0, and in group mode the
        // orders of 9-byte entries are dropped, which leaves an empty list.
        EXPECT_EQ(std::vector<BYTE>(s.lastOrders.GetData(), s.lastOrders.GetData() + s.lastOrders.GetSize()),
                  c.orders);
        EXPECT_EQ(s.serverPort, c.port);
    }
}

TEST_F(PortConfig, TheFileIsOwnerOnlyAndAFailedSaveIsShown)
{
    Put(StoredChoice());
    // The file is first opened up to other users, so the check on 0600 proves that saving narrows
    // the rights of a file that already exists.
    ASSERT_EQ(::chmod(m_path.c_str(), 0644), 0);
    CZEMPortSelect ps;
    Load(ps);
    ps.WriteCFG();
    struct stat st {};
    ASSERT_EQ(::stat(m_path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    // Loading and saving without a change gives the same bytes, the reserved value 0x11223344
    // included.
    EXPECT_EQ(Written(), StoredChoice());

    Manager(ZEM_PORT_USB);
    platform::ScriptedMessageBoxes boxes;
    // The folder "missing" is not created by the test, so the file cannot be opened for writing.
    ps.SetCfgFileName(m_temp.Path("missing/Port.cfg").c_str());
    ps.WriteCFG();
    ASSERT_EQ(boxes.Requests().size(), 1u);
    EXPECT_EQ(boxes.Last().text, "The port choice could not be saved.");
    EXPECT_EQ(boxes.Last().icon(), static_cast<UINT>(MB_ICONEXCLAMATION));
}

TEST(IpDefinitionList, RecordsByMacAndTheSearchModeOfTheMethod)
{
    CIpDefinitionList list;
    EXPECT_EQ(list.GetMethod(), 0u);
    DWORD first = 7, second = 7;
    // A MAC that is not listed gives -1 and leaves the caller's variables alone, hence the 7
    // below.
    EXPECT_EQ(list.Find(kMacA, &first, &second), -1);
    EXPECT_EQ(first, 7u);
    EXPECT_EQ(list.SetAddresses(kMacA, Net(1), Net(2)), 1);
    EXPECT_EQ(list.SetAddresses(kMacB, Net(3), 0), 1);
    // A known MAC gives 0: its record is overwritten in place, so the count stays 2 and the index
    // 0.
    EXPECT_EQ(list.SetAddresses(kMacA, Net(4), Net(5)), 0);
    ASSERT_EQ(list.GetCount(), 2);
    EXPECT_EQ(list.Find(kMacA, &first, &second), 0);
    EXPECT_EQ(first, Net(4));
    EXPECT_EQ(second, Net(5));
    // Only the first n records are asked.
    EXPECT_FALSE(list.IsAddressListed(0, Net(4)));
    EXPECT_TRUE(list.IsAddressListed(1, Net(5)));
    EXPECT_FALSE(list.IsAddressListed(1, Net(3)));
    EXPECT_TRUE(list.IsAddressListed(2, Net(3)));
}

TEST_F(PortConfig, TheMethodSetsTheSearchModeAndTheManagerAnswersForAvailableIds)
{
    PlugSingles();
    CZEMDeviceManager* dm = Scanned(ZEM_PORT_USB);
    CIpDefinitionList list;
    // Method 1 comes first so that 0 has to take the mode back from 8. Method 8 shows that the
    // number is not passed through: it gives mode 0 like the others.
    for (DWORD method : {1u, 0u, 2u, 8u}) {
        list.SetMethod(method);
        list.ApplySearchMode(*dm);
        EXPECT_EQ(dm->GetEthernetSearchMode(), method == 1 ? 8 : 0) << method;
    }
    CZEMPortSelect ps;
    EXPECT_TRUE(ps.IsDeviceIdIsAvailable(Id(ZEM_PORT_USB, kMacFree)));
    EXPECT_FALSE(ps.IsDeviceIdIsAvailable(Id(ZEM_PORT_USB, kMacHeld)));  // in use elsewhere
    // The same MAC under another port kind is a different id, and the USB scan did not find it.
    EXPECT_FALSE(ps.IsDeviceIdIsAvailable(Id(ZEM_PORT_ETHERNET, kMacFree)));
}

// The file of a run that chose the board of kind and mac.
Bytes LastChoice(BYTE kind, const BYTE* mac, std::initializer_list<LONGLONG> ids)
{
    Bytes b = Concat({{kind}, MacBytes(mac), Le32(0), Le32(0), Le32(0), Le32(1), ShortString("localhost"), Le32(8080),
                      Le32(0), Le32(0), Le32(static_cast<DWORD>(ids.size()))});
    // An id is split into its high and low halves, high first, with an order byte of 0 after it,
    // as in the 9-byte entries of the non-group mode. The shift is done on the unsigned value so
    // that no sign bits come in.
    for (LONGLONG id : ids)
        b = Concat({b, Le32(static_cast<DWORD>(static_cast<ULONGLONG>(id) >> 32)), Le32(static_cast<DWORD>(id)), {0}});
    return b;
}

TEST_F(PortConfig, TheOneBoardOfTheLastChoiceIsReconnectedOnlyWhenItIsAllThatIsFound)
{
    PlugSingles();  // a free board, and one in use elsewhere
    const LONGLONG freeId = Id(ZEM_PORT_USB, kMacFree);
    struct Case
    {
        const char* what;
        Bytes file;
        WORD enabled;
        bool anotherFreeBoard;
        int result;
    };
    // One thing is changed per case against the first. The mask 0x0D is 1101 in binary and lacks
    // only the USB bit 0x02 of the low four. "Another board" keeps the matching id but changes the
    // MAC, so a match of the id alone is not enough.
    const Case cases[] = {
        {"the same board alone", LastChoice(ZEM_PORT_USB, kMacFree.data(), {freeId}), 0x02, false, 1},
        {"USB not enabled", LastChoice(ZEM_PORT_USB, kMacFree.data(), {freeId}), 0x0D, false, -1},
        {"two boards stored", LastChoice(ZEM_PORT_USB, kMacFree.data(), {freeId, freeId + 1}), 0x02, false, -1},
        {"another board", LastChoice(ZEM_PORT_USB, kMacDual1.data(), {freeId}), 0x02, false, -1},
        {"two boards found", LastChoice(ZEM_PORT_USB, kMacFree.data(), {freeId}), 0x02, true, -1},
        {"simulation is never reconnected", LastChoice(0x01, kMacFree.data(), {freeId}), 0xFF, false, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The loop does not unplug this board again, so a new case that needs a single free board
        // belongs before this one.
        if (c.anotherFreeBoard)
            Plug("1-3", haltest::ScanBoard(haltest::kAnalyzer, kMacDual2));
        Put(c.file);
        platform::ScriptedMessageBoxes boxes;
        CZEMPortSelect ps;
        Load(ps);
        ps.SetPortVisibility(0xEF);
        ps.SetPortEnability(c.enabled);
        Manager(ZEM_PORT_USB);
        // 1 means reconnected and -1 that no reconnection was made; neither may show a message
        // box.
        EXPECT_EQ(ps.QuickReconnect(), c.result);
        EXPECT_TRUE(boxes.Requests().empty());
        if (c.result == 1) {
            CByteArray chosen;
            ASSERT_EQ(ps.GetDeviceIndex(chosen), 1);
            EXPECT_EQ(chosen[0], ps.GetDeviceIndex());
            EXPECT_EQ(ps.GetDeviceId(), freeId);
        }
        // The attempt leaves the stored file untouched, whether it succeeds or not.
        EXPECT_EQ(Written(), c.file);
        // Ends the shared manager so that the next case does not start with the boards and the
        // selection of this one.
        CZEMDeviceManager::KillInstance();
    }
}

TEST_F(PortConfig, ADualBoardWithoutItsSecondBoardEndsTheReconnection)
{
    Plug("2-5", haltest::ScanBoard(haltest::kDualBoard, kMacDualAlone));
    Put(LastChoice(ZEM_PORT_USB, kMacDualAlone.data(), {Id(ZEM_PORT_USB, kMacDualAlone)}));
    platform::ScriptedMessageBoxes boxes;
    CZEMPortSelect ps;
    Load(ps);
    ps.SetPortEnability(0x02);
    Manager(ZEM_PORT_USB);
    // The third result, 0: the board matched the stored choice, but the reconnection ended with a
    // message to the user, unlike the silent -1.
    EXPECT_EQ(ps.QuickReconnect(), 0);
    ASSERT_EQ(boxes.Requests().size(), 1u);
    EXPECT_EQ(boxes.Last().text, "The second board was not found.");
}

TEST_F(PortConfig, AParallelPortBoardIsReconnectedOnlyWithTheLptBitInBothMasks)
{
    ConnectParallelBoard();
    CZEMDeviceManager* dm = Scanned(ZEM_PORT_EPP);
    CByteArray found;
    ASSERT_EQ(dm->GetAvailableDevicesIndexes(found), 1);
    BYTE mac[6];
    // The MAC and id are taken from a real scan, so the stored file names exactly the board that
    // the reconnection will find. The manager is then ended to let each pass start with a new one.
    dm->GetMacAddress(static_cast<int>(found[0]), mac);
    const LONGLONG id = dm->GetDeviceId(static_cast<int>(found[0]));
    CZEMDeviceManager::KillInstance();
    Put(LastChoice(ZEM_PORT_EPP, mac, {id}));
    // 0xEE and 0xEF differ only in bit 0x01, the parallel port. Since that bit is enabled in both
    // passes, visibility alone decides the result.
    for (WORD visible : {0xEE, 0xEF}) {
        CZEMPortSelect ps;
        Load(ps);
        ps.SetPortVisibility(visible);
        ps.SetPortEnability(0x01);
        Manager(ZEM_PORT_EPP);
        EXPECT_EQ(ps.QuickReconnect(), visible == 0xEF ? 1 : -1) << visible;
        CZEMDeviceManager::KillInstance();
    }
}

} // namespace
