// What the easy capture settings write, read by a reader of the version-13
// layout written separately in Python. The records embedded from other
// classes (the common project record, the scanner, the custom transaction)
// are skipped by their lengths; everything else the reader takes from the
// layout alone, and it must end exactly at the end of the file.
#include "app/projects/capture/AnalCapSettings.h"
#include "platform/Archive.h"
#include "support/ArchiveBytes.h"
#include "support/ChildProcess.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>

namespace {

// Stores one settings object, lets a Python script take the bytes apart in a process of its own,
// and compares the printed fields with a fixed text. The layout has no field names or tags, so the
// script depends on order and width alone, and a field that is added, dropped or resized shifts
// what follows. The test measures the three embedded records by storing each of them separately
// and passes their lengths to the script. The script stops with an error when the data runs short
// and reports leftover bytes in its last line.
const char* const kReader = R"PY(
import struct, sys
data = open(sys.argv[1], 'rb').read()
skip_base, skip_scanner, skip_transaction = (int(a) for a in sys.argv[2:5])
pos = 0
out = []
def take(n):
    global pos
    if pos + n > len(data):
        raise SystemExit('short at %d' % pos)
    b = data[pos:pos + n]
    pos += n
    return b
def u32(): return struct.unpack('<I', take(4))[0]
def i32(): return struct.unpack('<i', take(4))[0]
def u8(): return take(1)[0]
def f32(): return struct.unpack('<f', take(4))[0]
def text():
    n = u8()
    if n == 0xFF:
        n = struct.unpack('<H', take(2))[0]
        if n == 0xFFFF:
            n = u32()
    return take(n).decode('latin-1')
def put(name, value): out.append('%s=%s' % (name, value))
put('version', u32())
take(skip_base)
put('options', u32()); put('whole', u32()); put('samples', u32()); put('output', text())
put('pretrigger', u32()); put('numbers', [u32(), u32(), u32()]); put('clock', text()); put('nakoption', u32())
put('extclock', u32()); put('clockchoice', u8()); put('secondport', u32()); put('timing', u32())
put('external', [u32(), u32()]); put('note', text()); put('notetime', u32()); put('blocks', text())
put('projectword', u32())
put('autorun', [u32(), u32(), u32()])
put('endpoints', [text() for _ in range(4)]); put('addresses', [text() for _ in range(4)])
put('captures', [i32() for _ in range(3)]); put('trigger', i32()); put('on', [u32() for _ in range(3)])
put('excludes', [u32(), u32(), u32()])
lv, ls, lc = u8(), u8(), u8()
if lc != 0: raise SystemExit('commands not expected')
put('list', [lv, ls, lc, u32()])
take(skip_scanner)
put('secondportexpr', [u32()] + list(take(128)[:2]))
put('keepalive_sof', [u32(), u32()])
pid, block = i32(), i32()
put('datatrigger', [pid, block] + ([text()] if block < 0 else []))
put('hstest', u32())
put('protocol', [u32(), u32(), text(), text(), text(), text()])
put('speed', u8())
put('hspatterns', [text(), text()])
put('vbus', [u32(), f32()])
put('current', [u32(), f32(), u32(), u8()])
put('radixes', list(take(9)))
put('kind', u32())
put('data', [u32(), i32(), i32(), i32(), i32(), text(), text(), u8(), u8()])
take(skip_transaction)
put('custom', u32()); put('source', i32())
put('partial', [u32(), u32(), text(), text(), u32(), u32(), u32(), u32()])
put('customexcludes', [u32(), u32()])
put('end', 'ok' if pos == len(data) else 'left %d' % (len(data) - pos))
print('\n'.join(out))
)PY";

TEST(EasyCaptureReader, AnIndependentReaderReadsWhatIsWritten)
{
    SProjectEnvironment environment;
    environment.userDataRoot = "/home/u/";
    // The expected text holds "..\UserData\Out.smp" and no trace of this folder, so the default
    // paths are written relative and with backslashes.
    environment.userDataDir = "/home/u/UserData/";
    CAnalCapSettings s(environment);
    // A fixed time keeps the output the same from run to run; it comes back as notetime.
    s.m_creationTime = CTime(static_cast<std::time_t>(1500000000));
    s.m_strProjectName = "lab run";
    s.m_dwSampleCount = 2048;
    s.m_nAutoRunCount = 5;
    s.m_bRunExerciser = 1;
    // The short texts test the padding on the way out: "1" is read back as "0001" and the address
    // "101" as "0000101".
    s.m_strEndpoint = {"1", "0010", "X1X1", "0000"};
    s.m_strAddress = {"101", "0000001", "XXXXXXX", "1111111"};
    s.m_nDataCaptureType = {9, 18, 0};
    s.m_nTriggerType = 23;
    s.m_bDataCaptureOn = {1, 0, 1};
    s.m_bExcludeNAK = 1;
    s.m_nTriggerDataPid = 7;
    // The pattern text is in the stream only when the block number is negative. With 0 or more,
    // the reader expects the next field right after the number.
    s.m_nTriggerDataBlock = -1;
    s.m_strTriggerDataPattern = "1X0";
    // 4.25 and 99.5 are exact in a 32-bit float, so Python prints them without rounding digits.
    s.m_fVBusThreshold = 4.25f;
    s.m_fCurrentThreshold = 99.5f;
    // The nine radixes are written in pairs, address then endpoint, with the pattern's at the end:
    // 1, 5, 2, 6, 3, 7, 4, 8, 9.
    s.m_nAddressRadix = {1, 2, 3, 4};
    s.m_nEndpointRadix = {5, 6, 7, 8};
    s.m_nPatternRadix = 9;
    s.m_nDataTriggerKind = 1;
    s.m_nLengthCondition = 6;
    s.m_nLengthValue = 512;
    s.m_strSecondAddress = "0101010";
    s.m_bExcludeCustom = 1;
    s.m_nTriggerSource = 1;
    s.m_bCustomExcludeSOF = 1;

    // The qualified call stores the base part alone. It has to come after the fields are set,
    // because the length of the record changes with its texts.
    const auto base = testsupport::StoreBytes([&](CArchive& ar) { s.CAnalPrjSettings::Serialize(ar); });
    const auto scanner = testsupport::StoreBytes([&](CArchive& ar) {
        // The version must be set before storing, so that the measured length belongs to the
        // version-13 layout that the reader skips.
        s.m_DevScanner.SetFileVersion(13);
        s.m_DevScanner.Serialize(ar);
    });
    const auto transaction = testsupport::StoreBytes([&](CArchive& ar) { s.m_CustomTransaction.Serialize(ar); });
    const auto bytes = testsupport::StoreBytes([&](CArchive& ar) { s.Serialize(ar); });

    testsupport::TempFolder folder;
    const std::string path = folder.Path("settings.bin");
    // The stream is a temporary and closes at the end of this statement, so the file is complete
    // before the child process opens it.
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                static_cast<std::streamsize>(bytes.size()));
    std::string out;
    // The three lengths must stay in this order, since the script takes them by position as base,
    // scanner and transaction.
    const int rc = testsupport::RunProgram({"/usr/bin/python3", "-c", kReader, path, std::to_string(base.size()),
                                            std::to_string(scanner.size()), std::to_string(transaction.size())},
                                           out);
    ASSERT_EQ(rc, 0) << out;
    // The path inside the protocol list has twice as many backslashes as the one after output=,
    // because Python doubles them when it prints a text within a list.
    EXPECT_EQ(out, "version=13\n"
                   "options=4\nwhole=0\nsamples=2048\noutput=..\\UserData\\Out.smp\npretrigger=50\n"
                   "numbers=[1, 0, 0]\nclock=1000000\nnakoption=1\nextclock=0\nclockchoice=0\nsecondport=0\n"
                   "timing=0\nexternal=[0, 0]\nnote=lab run\nnotetime=1500000000\nblocks=\nprojectword=0\n"
                   "autorun=[0, 5, 1]\n"
                   "endpoints=['0001', '0010', 'X1X1', '0000']\n"
                   "addresses=['0000101', '0000001', 'XXXXXXX', '1111111']\n"
                   "captures=[9, 18, 0]\ntrigger=23\non=[1, 0, 1]\nexcludes=[1, 0, 0]\n"
                   "list=[2, 0, 0, 0]\n"
                   "secondportexpr=[1, 130, 255]\n"
                   "keepalive_sof=[0, 0]\n"
                   "datatrigger=[7, -1, '1X0']\n"
                   "hstest=0\n"
                   "protocol=[1, 0, 'XXXXXXXX', 'XXXXXXXX', 'XXXXXXXX', '..\\\\UserData\\\\Out.tas']\n"
                   "speed=3\nhspatterns=['XXXX', 'XXXX']\nvbus=[0, 4.25]\ncurrent=[0, 99.5, 0, 1]\n"
                   "radixes=[1, 5, 2, 6, 3, 7, 4, 8, 9]\n"
                   "kind=1\n"
                   "data=[0, 6, 512, 1, 4, '0000', '0101010', 4, 4]\n"
                   "custom=1\nsource=1\n"
                   "partial=[0, 1, 'XX', 'XXXX', 0, 0, 0, 4]\n"
                   "customexcludes=[1, 0]\n"
                   "end=ok\n");
}

} // namespace
