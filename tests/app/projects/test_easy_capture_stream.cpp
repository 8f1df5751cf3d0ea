// The easy data-capture project's settings stream, byte by byte. Streams of
// every stored version are laid out here group by group from the format's
// table, with values unlike the defaults, and read; version 13 is also
// what a store writes. The embedded records of other classes (the common
// project record, the scanner, the custom transaction) are their own and
// are taken from new objects.
#include "app/projects/capture/AnalCapSettings.h"
#include "platform/Archive.h"
#include "platform/Exceptions.h"
#include "support/ArchiveBytes.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace {

using testsupport::Bytes;
using testsupport::Concat;
using testsupport::Le32;
using testsupport::LoadBytes;
using testsupport::ShortString;
using testsupport::StoreBytes;

// Checks how CAnalCapSettings loads and stores its project stream, against byte streams built here
// independently of that class. An SEasy holds the values of one stream and Stream turns it into
// the bytes of a given version. Defaults supplies the embedded records, which must be in place
// before Stream runs, and Distinct then changes the plain values. Load and Store pass these bytes
// through an archive, and the tests compare members after a load or whole byte sequences after a
// store. The tests share no objects, so each one sets up its own environment, settings and
// expected values.
const char* const kRoot = "/home/user/.local/share/ostrelva/";
constexpr std::time_t kEasyCaptureStreamCreated = 1600000000;

// Board types 0 and 1 are marked as fixed-speed boards. The default, 2, is a board that chooses
// its speed, so tests that don't name a board run without that restriction.
SProjectEnvironment Environment(int boardType = 2)
{
    SProjectEnvironment e;
    e.analyzerSpeed = 1;
    e.fixedSpeedBoard = boardType < 2 ? TRUE : FALSE;
    e.boardType = boardType;
    // Stored paths such as ..\UserData\Run.smp are expected to load as this root plus
    // UserData/Run.smp. The root must therefore keep its trailing slash, here and in the
    // concatenation for userDataDir.
    e.userDataRoot = kRoot;
    e.userDataDir = std::string(kRoot) + "UserData/";
    return e;
}

// Copies the float's bit pattern instead of converting its value: 5.0f is 0x40A00000, while a
// numeric conversion to DWORD would give 5. Going through memcpy also avoids reading a float
// through a DWORD pointer, which the language doesn't allow.
Bytes F32(float f)
{
    DWORD d = 0;
    std::memcpy(&d, &f, 4);
    return Le32(d);
}

Bytes Text(const std::string& s)
{
    return ShortString(s.c_str());
}

Bytes Byte(BYTE b)
{
    // The braces make a sequence holding the one value b. Parentheses could be taken as a length
    // of b zero bytes instead.
    return Bytes{b};
}

// An event expression: word 1, then 128 code bytes.
Bytes Expr(std::initializer_list<BYTE> codes)
{
    // The given codes come first and zeros fill the rest, so Expr({130, 255}) is 4 + 128 = 132
    // bytes. A list longer than 128 codes would be cut by the resize.
    Bytes bytes(codes);
    bytes.resize(128, 0);
    return Concat({Le32(1), bytes});
}

// The values of one stream. The defaults are those of a new project on a
// board that chooses its speed.
struct SEasy
{
    // Stream writes this only from version 12 on. If it is left empty there, no placeholder is
    // written and all later groups move forward.
    Bytes base; // the common record (group 2), filled by the test
    DWORD options = 4, wholeMemory = 0, sampleCount = 1000;
    std::string sampleOutput = "..\\UserData\\Out.smp";
    DWORD preTrigger = 50, reservedA = 1, loopCounter = 0, reservedB = 0;
    std::string clockText = "1000000";
    DWORD nakRetryOption = 1, externalClock = 0;
    BYTE clockChoice = 0;
    DWORD secondPort = 0, timingAnalyzer = 0, externalA = 0, externalB = 0;
    std::string note;
    // This time is loaded into the same member as the creation time in the common record. The
    // default is equal to the time the tests give to a new project, so the two copies agree.
    DWORD noteTime = kEasyCaptureStreamCreated;
    std::string dataBlockFile;
    DWORD projectWord = 0;
    DWORD autoRun = 0, autoRunCount = 20, runExerciser = 0;
    std::vector<std::string> endpoints{"XXXX", "XXXX", "XXXX", "XXXX"};
    std::vector<std::string> addresses{"XXXXXXX", "XXXXXXX", "XXXXXXX", "XXXXXXX"};
    std::vector<DWORD> captureTypes{1, 0, 0};
    DWORD trigger = 0;
    std::vector<DWORD> captureOn{1, 0, 0};
    DWORD excludeNak = 0, excludeNyet = 0, manual = 0;
    BYTE listSpeed = 0;
    DWORD listStartMode = 0;
    // Written in every version, between the command list and the second port condition. Like the
    // other embedded records it starts empty and is filled by Defaults.
    Bytes scanner;
    Bytes secondPortCondition = Expr({130, 255});
    DWORD excludeKeepAlive = 0, excludeSof = 0;
    // dataBlock is kept unsigned for writing, but its sign matters: a value that is negative as an
    // int is followed by the pattern text in the stream.
    DWORD dataPid = 16, dataBlock = 0;
    std::string pattern;
    DWORD highSpeedTestMode = 0, protocolAnalyzer = 1, timingOption = 0;
    std::vector<std::string> timingPatterns{"XXXXXXXX", "XXXXXXXX", "XXXXXXXX"};
    std::string timingOutput = "..\\UserData\\Out.tas";
    // One byte, written from version 6 on. In older streams the speed of the command list,
    // listSpeed, takes its place on loading.
    BYTE analyzerSpeed = 3;
    std::vector<std::string> highSpeedPatterns{"XXXX", "XXXX"};
    DWORD vbus = 0;
    float vbusValue = 5.0f;
    DWORD current = 0;
    float currentValue = 5.0f;
    DWORD keepAliveAtEnd = 0;
    BYTE busSpeedCode = 1;
    // Four pairs of address radix and endpoint radix, then the radix of the data pattern. Bytes 0,
    // 2, 4 and 6 belong to the addresses, bytes 1, 3, 5 and 7 to the endpoints, and byte 8 to the
    // pattern.
    Bytes radixes{5, 5, 5, 5, 5, 5, 5, 5, 3};
    DWORD dataKind = 2, multiple = 0, lengthCondition = 4, lengthValue = 0, option1 = 1, option2 = 4;
    std::string secondEndpoint = "0000", secondAddress = "0000000";
    BYTE secondEndpointRadix = 4, secondAddressRadix = 4;
    Bytes customTransaction;
    DWORD excludeCustom = 0;
    // Only version 12 writes this text. In version 13 a value set here has no effect on the bytes.
    std::string outputBits = "00000000";
    DWORD triggerSource = 0, partial = 0, partialIndex = 1;
    std::string partialAddress = "XX", partialEndpoint = "XXXX";
    DWORD partialCount = 0, partialOffset = 0, nakRetry = 0, errorRetry = 4;
    DWORD customExcludeSof = 0, customExcludeKeepAlive = 0;
};

// The stream of version v: each group when v reaches the version that
// brought it, in the order of the format's table.
Bytes Stream(const SEasy& f, DWORD v)
{
    // The version word is always first, because the reader needs it to know which groups follow.
    Bytes r = Le32(v);
    if (v >= 12)
        r = Concat({r, f.base});
    // These values are in every version, from 1 on. The stream has no tags or group lengths, so a
    // field added, dropped or resized here shifts the position of everything behind it.
    r = Concat({r, Le32(f.options), Le32(f.wholeMemory), Le32(f.sampleCount), Text(f.sampleOutput),
                Le32(f.preTrigger), Le32(f.reservedA), Le32(f.loopCounter), Le32(f.reservedB), Text(f.clockText),
                Le32(f.nakRetryOption), Le32(f.externalClock), Byte(f.clockChoice), Le32(f.secondPort),
                Le32(f.timingAnalyzer), Le32(f.externalA), Le32(f.externalB), Text(f.note), Le32(f.noteTime),
                Text(f.dataBlockFile), Le32(f.projectWord), Le32(f.autoRun), Le32(f.autoRunCount),
                Le32(f.runExerciser)});
    // No count is written before the endpoints or the addresses. Both vectors must keep four
    // entries, since a fifth would be read as the start of the next field.
    for (const std::string& e : f.endpoints)
        r = Concat({r, Text(e)});
    for (const std::string& a : f.addresses)
        r = Concat({r, Text(a)});
    // As with the endpoints, no count is written: three capture types, then the trigger, then
    // three on/off words.
    for (DWORD c : f.captureTypes)
        r = Concat({r, Le32(c)});
    r = Concat({r, Le32(f.trigger)});
    for (DWORD on : f.captureOn)
        r = Concat({r, Le32(on)});
    r = Concat({r, Le32(f.excludeNak), Le32(f.excludeNyet), Le32(f.manual)});
    // The command list: version 2, speed, no commands, start mode.
    r = Concat({r, Byte(2), Byte(f.listSpeed), Byte(0), Le32(f.listStartMode), f.scanner, f.secondPortCondition});
    if (v >= 2)
        r = Concat({r, Le32(f.excludeKeepAlive), Le32(f.excludeSof)});
    if (v >= 3) {
        r = Concat({r, Le32(f.dataPid), Le32(f.dataBlock)});
        // With dataBlock 0xFFFFFFFF the cast gives -1 and the pattern text follows. With 5 nothing
        // is written here, not even an empty text, so the next group starts right after the block
        // word.
        if (static_cast<int>(f.dataBlock) < 0)
            r = Concat({r, Text(f.pattern)});
    }
    if (v >= 4)
        r = Concat({r, Le32(f.highSpeedTestMode)});
    if (v >= 5)
        r = Concat({r, Le32(f.protocolAnalyzer), Le32(f.timingOption), Text(f.timingPatterns[0]),
                    Text(f.timingPatterns[1]), Text(f.timingPatterns[2]), Text(f.timingOutput)});
    if (v >= 6)
        r = Concat({r, Byte(f.analyzerSpeed)});
    if (v >= 7)
        r = Concat({r, Text(f.highSpeedPatterns[0]), Text(f.highSpeedPatterns[1])});
    if (v >= 8)
        r = Concat({r, Le32(f.vbus), F32(f.vbusValue)});
    // The version 10 group stands before the version 9 group. A version 9 stream goes straight
    // from the VBus value to the radixes, while later ones have these 13 bytes in between. Sorting
    // the two blocks by version number would break every stream from version 10 on.
    if (v >= 10)
        r = Concat({r, Le32(f.current), F32(f.currentValue), Le32(f.keepAliveAtEnd), Byte(f.busSpeedCode)});
    if (v >= 9)
        r = Concat({r, f.radixes});
    if (v >= 11)
        r = Concat({r, Le32(f.dataKind), Le32(f.multiple), Le32(f.lengthCondition), Le32(f.lengthValue),
                    Le32(f.option1), Le32(f.option2), Text(f.secondEndpoint), Text(f.secondAddress),
                    Byte(f.secondEndpointRadix), Byte(f.secondAddressRadix)});
    if (v >= 12) {
        // The custom transaction and its exclude word come before the output bits, and the trigger
        // source comes after them. The version 12 text therefore sits in the middle of the group
        // and can't be moved to its end.
        r = Concat({r, f.customTransaction, Le32(f.excludeCustom)});
        if (v == 12)
            r = Concat({r, Text(f.outputBits)});
        r = Concat({r, Le32(f.triggerSource), Le32(f.partial), Le32(f.partialIndex), Text(f.partialAddress),
                    Text(f.partialEndpoint), Le32(f.partialCount), Le32(f.partialOffset), Le32(f.nakRetry),
                    Le32(f.errorRetry)});
    }
    // Version 13 adds these two words at the very end and also drops the output bits text above,
    // so it is not simply version 12 with more data appended.
    if (v >= 13)
        r = Concat({r, Le32(f.customExcludeSof), Le32(f.customExcludeKeepAlive)});
    return r;
}

Bytes NewRecordOf(const std::function<void(CArchive&)>& write)
{
    return StoreBytes(write);
}

// The defaults with the embedded records of new objects.
SEasy Defaults(const SProjectEnvironment& environment, DWORD version = 13)
{
    SEasy f;
    // Built from the caller's environment, so that the common record belongs to the same board as
    // the settings it is compared with.
    CAnalPrjSettings base(environment);
    // A fixed time keeps the expected bytes the same from run to run. Tests that compare a store
    // with them give the same time to their settings object.
    base.m_creationTime = CTime(kEasyCaptureStreamCreated);
    f.base = NewRecordOf([&](CArchive& ar) { base.Serialize(ar); });
    // The scanner is told the file version before it is serialized. Distinct passes its own
    // version through, so the embedded record is made for the stream that will hold it.
    f.scanner = NewRecordOf([&](CArchive& ar) {
        CUSBDevScanner scanner;
        scanner.SetFileVersion(static_cast<int>(version));
        scanner.Serialize(ar);
    });
    f.customTransaction = NewRecordOf([](CArchive& ar) { CUSBTransaction().Serialize(ar); });
    return f;
}

// The settings are taken by non-const reference because storing can change them: short addresses
// are padded in the object itself, not just in the bytes written.
Bytes Store(CAnalCapSettings& s)
{
    return StoreBytes([&](CArchive& ar) { s.Serialize(ar); });
}

// Returns the result of LoadBytes. Tests that load a complete stream require it to be 0, and a
// stream that ends too early throws CArchiveException instead.
ULONGLONG Load(CAnalCapSettings& s, const Bytes& bytes)
{
    return LoadBytes(bytes, [&](CArchive& ar) { s.Serialize(ar); });
}

// Compares the whole byte sequence, so a changed default, a changed field order or a changed width
// in the class makes this fail. The defaults of SEasy have to be kept in step with those of a new
// project.
TEST(EasyCaptureStream, ANewProjectWritesTheGoldenBytesOfVersion13)
{
    CAnalCapSettings s(Environment());
    s.m_creationTime = CTime(kEasyCaptureStreamCreated);
    EXPECT_EQ(Store(s), Stream(Defaults(Environment()), 13));
}

// Values unlike every default, in the form a stream of version v holds
// them (hexadecimal addresses and pattern before version 9).
SEasy Distinct(DWORD v)
{
    // Only the three embedded records and the empty dataBlockFile stay as Defaults made them. All
    // other fields are replaced below.
    SEasy f = Defaults(Environment(), v);
    f.options = 5;
    f.wholeMemory = 1;
    f.sampleCount = 4321;
    f.sampleOutput = "..\\UserData\\Run.smp";
    f.preTrigger = 20;
    f.reservedA = 7;
    f.loopCounter = 9;
    f.reservedB = 3;
    f.clockText = "2500000";
    f.nakRetryOption = 0;
    f.externalClock = 1;
    f.clockChoice = 2;
    f.secondPort = 1;
    f.timingAnalyzer = 1;
    f.externalA = 3;
    f.externalB = 4;
    f.note = "bench note";
    // Differs from the 1600000000 inside the common record. From version 12 on both are in the
    // stream, and the test expects this later one to remain.
    f.noteTime = 1234567890;
    f.projectWord = 6;
    f.autoRun = 1;
    f.autoRunCount = 7;
    f.runExerciser = 1;
    f.endpoints = {"0001", "0010", "0011", "01X1"};
    // Both forms stand for the same addresses: hexadecimal 1F is 31, or 0011111 in seven binary
    // digits, and 2 is 0000010. The expected members are therefore the same for all versions.
    f.addresses = v < 9 ? std::vector<std::string>{"1F", "2", "7F", "0"}
                        : std::vector<std::string>{"0011111", "0000010", "1111111", "0000000"};
    f.captureTypes = {9, 18, 19};
    // Any value but 31 will do here, because 31 is changed to 23 on loading and has a test of its
    // own.
    f.trigger = 13;
    f.captureOn = {0, 1, 1};
    f.excludeNak = 1;
    f.excludeNyet = 1;
    f.manual = 1;
    // Must differ from analyzerSpeed, which is 0 below. Versions 1 to 5 are expected to report 2
    // and later ones 0, which shows where the speed came from.
    f.listSpeed = 2;
    f.listStartMode = 1;
    f.secondPortCondition = Expr({3, 255});
    f.excludeKeepAlive = 1;
    f.excludeSof = 1;
    f.dataPid = 11;
    // A negative block is needed for the pattern to be in the stream at all.
    f.dataBlock = static_cast<DWORD>(-1);
    // Hexadecimal A5 is 1010 0101, so the old and the new form load as the same eight binary
    // digits.
    f.pattern = v < 9 ? "A5" : "10100101";
    f.highSpeedTestMode = 1;
    f.protocolAnalyzer = 0;
    f.timingOption = 2;
    f.timingPatterns = {"1XXXXXX0", "X1XXXXXX", "XX0XXXXX"};
    f.timingOutput = "..\\UserData\\Run.tas";
    f.analyzerSpeed = 0;
    f.highSpeedPatterns = {"1XX0", "X01X"};
    f.vbus = 1;
    // 4.5, like 120 below, has an exact binary form, so the test can compare the loaded floats for
    // equality without a tolerance.
    f.vbusValue = 4.5f;
    f.current = 1;
    f.currentValue = 120.0f;
    f.keepAliveAtEnd = 1;
    // Differs from both speeds above. Versions 6 to 9 lack this byte and are expected to give the
    // analyzer speed 0, versions 1 to 5 give 2, and from version 10 on the result is 4.
    f.busSpeedCode = 4;
    // Nine different values, so that a swapped pair or an offset of one byte shows. Addresses
    // should receive 1, 3, 6, 8, endpoints 2, 4, 7, 9, and the pattern 10.
    f.radixes = {1, 2, 3, 4, 6, 7, 8, 9, 10};
    f.dataKind = 1;
    f.multiple = 1;
    f.lengthCondition = 3;
    f.lengthValue = 64;
    f.option1 = 5;
    f.option2 = 6;
    f.secondEndpoint = "0110";
    f.secondAddress = "0001111";
    f.secondEndpointRadix = 5;
    f.secondAddressRadix = 5;
    f.excludeCustom = 1;
    f.outputBits = "10100000";
    f.triggerSource = 1;
    f.partial = 1;
    f.partialIndex = 3;
    f.partialAddress = "1A";
    f.partialEndpoint = "0011";
    f.partialCount = 12;
    f.partialOffset = 8;
    f.nakRetry = 5;
    f.errorRetry = 6;
    f.customExcludeSof = 1;
    f.customExcludeKeepAlive = 1;
    return f;
}

// Adds nothing to the base but the parameter type: the parameter is the stream version, and each
// version runs as a separate test.
class EasyCaptureVersions : public ::testing::TestWithParam<DWORD>
{
};

// Each version's stream is read whole, every group it holds lands in its
// member, and the groups it lacks keep the defaults or take the older
// meaning.
TEST_P(EasyCaptureVersions, ReadsEveryGroupOfItsVersion)
{
    const DWORD v = GetParam();
    CAnalCapSettings s(Environment());
    // Stops the test at once when the load leaves a result other than 0, as the member checks
    // would only report follow-up errors.
    ASSERT_EQ(Load(s, Stream(Distinct(v), v)), 0u);
    // A settings object that never loads anything. It supplies the expected defaults where no
    // literal is written out, such as the timing output path and the radixes.
    const CAnalCapSettings d(Environment());

    EXPECT_EQ(s.GetStoredVersion(), static_cast<int>(v));
    EXPECT_EQ(s.GetOptions(), 5u);
    EXPECT_EQ(s.m_bWholeMemory, 1u);
    EXPECT_EQ(s.m_dwSampleCount, 4321u);
    // The stored relative path with backslashes comes back as a full path under the user data
    // root, with forward slashes.
    EXPECT_EQ(s.m_strSampleOutput, CString((std::string(kRoot) + "UserData/Run.smp").c_str()));
    EXPECT_EQ(s.m_dwPreTrigger, 20u);
    EXPECT_EQ(s.m_dwReservedA, 7u);
    EXPECT_EQ(s.m_dwLoopCounter, 9u);
    EXPECT_EQ(s.m_dwReservedB, 3u);
    EXPECT_EQ(s.m_strNonStandardClock, "2500000");
    EXPECT_EQ(s.m_dwNakRetryOption, 0u);
    EXPECT_EQ(s.m_bExternalClock, 1u);
    EXPECT_EQ(s.m_nClockChoice, 2);
    EXPECT_EQ(s.m_bSecondPort, 1u);
    EXPECT_EQ(s.m_bTimingAnalyzer, 1u);
    EXPECT_EQ(s.m_externalTriggerModes[0], 3u);
    EXPECT_EQ(s.m_externalTriggerModes[1], 4u);
    EXPECT_EQ(s.m_strProjectName, "bench note");
    EXPECT_EQ(s.m_creationTime.GetTime(), 1234567890);
    EXPECT_EQ(s.m_dwProjectWord, 6u);
    EXPECT_EQ(s.m_bAutoRun, 1u);
    EXPECT_EQ(s.m_nAutoRunCount, 7u);
    EXPECT_EQ(s.m_bRunExerciser, 1u);
    EXPECT_EQ(s.m_strEndpoint[3], "01X1");
    // Hexadecimal addresses of old streams become seven binary digits.
    EXPECT_EQ(s.m_strAddress[0], "0011111");
    EXPECT_EQ(s.m_strAddress[1], "0000010");
    EXPECT_EQ(s.m_strAddress[2], "1111111");
    EXPECT_EQ(s.m_strAddress[3], "0000000");
    EXPECT_EQ(s.m_nDataCaptureType, (std::array<int, 3>{9, 18, 19}));
    EXPECT_EQ(s.m_nTriggerType, 13);
    EXPECT_EQ(s.m_bDataCaptureOn, (std::array<DWORD, 3>{0, 1, 1}));
    EXPECT_EQ(s.m_bExcludeNAK, 1u);
    EXPECT_EQ(s.m_bExcludeNYET, 1u);
    EXPECT_EQ(s.m_bManualTrig, 1u);
    EXPECT_EQ(s.m_ExrCommandList.GetSpeed(), 2);
    EXPECT_EQ(s.m_ExrCommandList.GetStartMode(), 1u);
    EXPECT_EQ(s.m_secondPortCondition.GetCode(0), 3);

    // From here on the expected value depends on the version: the left choice is the value from
    // Distinct, the right one the default or the older meaning.
    EXPECT_EQ(s.m_bExcludeKeepAlive, v >= 2 ? 1u : 0u);
    EXPECT_EQ(s.m_bExcludeSOF, v >= 2 ? 1u : 0u);
    EXPECT_EQ(s.m_nTriggerDataPid, v >= 3 ? 11 : 16);
    EXPECT_EQ(s.m_nTriggerDataBlock, v >= 3 ? -1 : 0);
    // An old hexadecimal pattern becomes binary text of its own width.
    EXPECT_EQ(s.m_strTriggerDataPattern, v >= 3 ? "10100101" : "");
    EXPECT_EQ(s.m_bHighSpeedTestMode, v >= 4 ? 1u : 0u);
    EXPECT_EQ(s.m_bProtocolAnalyzer, v >= 5 ? 0u : 1u);
    EXPECT_EQ(s.m_dwTimingOption, v >= 5 ? 2u : 0u);
    EXPECT_EQ(s.m_timingPatterns[2], v >= 5 ? "XX0XXXXX" : "XXXXXXXX");
    EXPECT_EQ(s.m_strTimingOutput, v >= 5 ? CString((std::string(kRoot) + "UserData/Run.tas").c_str())
                                          : d.m_strTimingOutput);
    // Without the speed byte the analyzer runs at the exerciser list's speed.
    EXPECT_EQ(s.GetAnalyzerSpeed(), v >= 6 ? 0 : 2);
    EXPECT_EQ(s.m_highSpeedTimingPatterns[1], v >= 7 ? "X01X" : "XXXX");
    EXPECT_EQ(s.m_bVBusMeasurement, v >= 8 ? 1u : 0u);
    EXPECT_EQ(s.m_fVBusThreshold, v >= 8 ? 4.5f : 5.0f);
    // The four address radixes are every second byte of the stored nine, starting with the first;
    // the endpoint radixes are the bytes between them.
    EXPECT_EQ(s.m_nAddressRadix, v >= 9 ? (std::array<BYTE, 4>{1, 3, 6, 8}) : d.m_nAddressRadix);
    EXPECT_EQ(s.m_nEndpointRadix, v >= 9 ? (std::array<BYTE, 4>{2, 4, 7, 9}) : d.m_nEndpointRadix);
    EXPECT_EQ(s.m_nPatternRadix, v >= 9 ? 10 : 3);
    EXPECT_EQ(s.m_bCurrentMeasurement, v >= 10 ? 1u : 0u);
    EXPECT_EQ(s.m_fCurrentThreshold, v >= 10 ? 120.0f : 5.0f);
    EXPECT_EQ(s.m_bKeepAliveAtEnd, v >= 10 ? 1u : 0u);
    // Without its own byte the bus speed code is the analyzer speed.
    EXPECT_EQ(s.m_nBusSpeedCode, v >= 10 ? 4 : s.GetAnalyzerSpeed());
    EXPECT_EQ(s.m_nDataTriggerKind, v >= 11 ? 1u : 2u);
    EXPECT_EQ(s.m_bMultipleTransaction, v >= 11 ? 1u : 0u);
    EXPECT_EQ(s.m_nLengthCondition, v >= 11 ? 3 : 4);
    EXPECT_EQ(s.m_nLengthValue, v >= 11 ? 64 : 0);
    EXPECT_EQ(s.m_nDataOption1, v >= 11 ? 5 : 1);
    EXPECT_EQ(s.m_nDataOption2, v >= 11 ? 6 : 4);
    EXPECT_EQ(s.m_strSecondEndpoint, v >= 11 ? "0110" : "0000");
    EXPECT_EQ(s.m_strSecondAddress, v >= 11 ? "0001111" : "0000000");
    EXPECT_EQ(s.m_nSecondEndpointRadix, v >= 11 ? 5 : 4);
    EXPECT_EQ(s.m_nSecondAddressRadix, v >= 11 ? 5 : 4);
    EXPECT_EQ(s.m_bExcludeCustom, v >= 12 ? 1u : 0u);
    // Version 12 alone carries the output bits after the custom choice.
    EXPECT_EQ(s.m_strCustomPattern, v == 12 ? "10100000" : "00000000");
    EXPECT_EQ(s.m_nTriggerSource, v >= 12 ? 1 : 0);
    EXPECT_EQ(s.m_bPartialPayload, v >= 12 ? 1u : 0u);
    EXPECT_EQ(s.m_dwPartialListIndex, v >= 12 ? 3u : 1u);
    EXPECT_EQ(s.m_strPartialAddress, v >= 12 ? "1A" : "XX");
    EXPECT_EQ(s.m_strPartialEndpoint, v >= 12 ? "0011" : "XXXX");
    EXPECT_EQ(s.m_dwPartialByteCount, v >= 12 ? 12u : 0u);
    EXPECT_EQ(s.m_dwPartialOffset, v >= 12 ? 8u : 0u);
    EXPECT_EQ(s.m_dwNakRetry, v >= 12 ? 5u : 0u);
    EXPECT_EQ(s.m_dwErrorRetry, v >= 12 ? 6u : 4u);
    EXPECT_EQ(s.m_bCustomExcludeSOF, v >= 13 ? 1u : 0u);
    EXPECT_EQ(s.m_bCustomExcludeKeepAlive, v >= 13 ? 1u : 0u);
}

// Range leaves out its end value, so 14 gives versions 1 to 13. A new version needs a higher end
// here as well as a new group in Stream.
INSTANTIATE_TEST_SUITE_P(EveryVersion, EasyCaptureVersions, ::testing::Range<DWORD>(1, 14));

// Streams before version 12 carry no common record: groups 3 to 17 are
// the only copy of those values. From 12 on the common record comes first
// and the copies after it win.
TEST(EasyCaptureStream, TheCommonRecordIsReadFromVersion12Only)
{
    // The last version without the common record and the first one with it.
    for (DWORD v : {11u, 12u}) {
        SEasy f = Distinct(v);
        CAnalPrjSettings base(Environment());
        base.m_creationTime = CTime(kEasyCaptureStreamCreated);
        base.m_dwTimeInterval = 777; // only the common record holds it
        // Replaces the record that Defaults made. For version 11 Stream leaves it out, so the 777
        // never reaches the settings and the interval stays at 1000000.
        f.base = StoreBytes([&](CArchive& ar) { base.Serialize(ar); });
        CAnalCapSettings s(Environment());
        ASSERT_EQ(Load(s, Stream(f, v)), 0u) << v;
        EXPECT_EQ(s.m_dwTimeInterval, v >= 12 ? 777u : 1000000u) << v;
        EXPECT_EQ(s.m_dwSampleCount, 4321u) << v;
    }
}

TEST(EasyCaptureStream, ATriggerOf31LoadsAsTheDataTrigger)
{
    // The change from 31 to 23 is checked in the first, a middle and the newest version, since it
    // doesn't depend on the version.
    for (DWORD v : {1u, 8u, 13u}) {
        SEasy f = Distinct(v);
        f.trigger = 31;
        CAnalCapSettings s(Environment());
        ASSERT_EQ(Load(s, Stream(f, v)), 0u);
        EXPECT_EQ(s.m_nTriggerType, 23) << v;
    }
}

TEST(EasyCaptureStream, APatternIsStoredOnlyForANegativeBlock)
{
    CAnalCapSettings s(Environment());
    s.m_creationTime = CTime(kEasyCaptureStreamCreated);
    s.m_strTriggerDataPattern = "1X01";
    // The settings hold a pattern, but block 5 is not negative. The expected stream has no text
    // after the block word, and the pattern in the object must not show up in the bytes.
    s.m_nTriggerDataBlock = 5;
    SEasy f = Defaults(Environment());
    f.dataBlock = 5;
    EXPECT_EQ(Store(s), Stream(f, 13));
    // The same object with a negative block now writes its pattern, which shows that the earlier
    // store left the pattern in place.
    s.m_nTriggerDataBlock = -1;
    f.dataBlock = static_cast<DWORD>(-1);
    f.pattern = "1X01";
    EXPECT_EQ(Store(s), Stream(f, 13));
}

TEST(EasyCaptureStream, StoringPadsAddressesAndEndpoints)
{
    CAnalCapSettings s(Environment());
    s.m_creationTime = CTime(kEasyCaptureStreamCreated);
    // Addresses are filled with zeros on the left to seven digits and endpoints to four: 101
    // becomes 0000101 and 1 becomes 0001. A text that already has the full width, like 0101, is
    // unchanged.
    s.m_strAddress[1] = "101";
    s.m_strEndpoint[2] = "1";
    s.m_strEndpoint[3] = "0101";
    s.m_strAddress[3] = "111100001"; // longer texts stay
    SEasy f = Defaults(Environment());
    f.addresses[1] = "0000101";
    f.endpoints[2] = "0001";
    f.endpoints[3] = "0101";
    f.addresses[3] = "111100001";
    EXPECT_EQ(Store(s), Stream(f, 13));
    // The padded text is also in the object afterwards, so storing is not a read-only operation.
    EXPECT_EQ(s.m_strAddress[1], "0000101");
}

// A board of type 0 or 1 has only the plain packet trigger: the kind read
// counts as 2 there, but the stored kind is written back as it was.
TEST(EasyCaptureStream, AnOlderBoardReadsTheDataKindAsAPacketTriggerAndKeepsIt)
{
    struct SCase
    {
        int board;
        DWORD stored;
        DWORD loaded;
    };
    // Boards 0 and 1 give 2 for each stored kind. Boards 2 and 3 keep 0 and 1 as they are, and on
    // board 2 the stored 7 also loads as 2.
    for (const SCase c : {SCase{0, 0, 2}, SCase{1, 1, 2}, SCase{1, 2, 2}, SCase{2, 0, 0}, SCase{3, 1, 1},
                          SCase{2, 7, 2}}) {
        SEasy f = Defaults(Environment(c.board));
        f.base = StoreBytes([&](CArchive& ar) {
            CAnalPrjSettings base(Environment(c.board));
            base.m_creationTime = CTime(kEasyCaptureStreamCreated);
            base.Serialize(ar);
        });
        f.dataKind = c.stored;
        // Both speeds are set to the environment's analyzerSpeed of 1, which is also the default
        // busSpeedCode. The speeds in the stream then agree with the fixed speed of the older
        // boards.
        f.listSpeed = 1;
        f.analyzerSpeed = 1;
        const Bytes bytes = Stream(f, 13);
        CAnalCapSettings s(Environment(c.board));
        ASSERT_EQ(Load(s, bytes), 0u);
        EXPECT_EQ(s.m_nDataTriggerKind, c.loaded) << c.board << " " << c.stored;
        // On board 1 a stored 1 loads as 2, yet the store must write 1 again. Code that wrote the
        // visible member back would fail here.
        if (c.board < 2) {
            EXPECT_EQ(Store(s), bytes) << c.board << " " << c.stored;
        }
    }
}

TEST(EasyCaptureStream, Version13RoundTripsEqual)
{
    CAnalCapSettings s(Environment());
    const SEasy f = Distinct(13);
    ASSERT_EQ(Load(s, Stream(f, 13)), 0u);
    // This first store is the reference for the second one. It is not compared with the stream
    // that was loaded.
    const Bytes once = Store(s);
    CAnalCapSettings t(Environment());
    ASSERT_EQ(Load(t, once), 0u);
    EXPECT_EQ(Store(t), once);
    EXPECT_EQ(t.m_bDataCaptureOn, (std::array<DWORD, 3>{0, 1, 1}));
}

// A stream cut anywhere ends in the archive's error; what was read before
// keeps its values, and nothing is read past the end.
TEST(EasyCaptureStream, AShortStreamFailsWithTheArchiveError)
{
    const Bytes whole = Stream(Distinct(13), 13);
    // Starts with an empty stream and then cuts every seventh byte, so cuts fall both between
    // fields and inside them. The cut is always below the full size, so no part is complete.
    for (size_t cut = 0; cut < whole.size(); cut += 7) {
        const Bytes part(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(cut));
        CAnalCapSettings s(Environment());
        EXPECT_THROW(Load(s, part), CArchiveException) << cut;
    }
    // Cut inside the trigger's endpoint texts: the groups before are read.
    SEasy f = Distinct(9);
    // Version 9 has no common record, so the first group follows directly after the version word
    // and the offset below can be counted from there.
    const Bytes v9 = Stream(f, 9);
    const Bytes head = Stream(f, 1);
    // Adds up the fields in the order Stream writes them. The last terms are 4 for projectWord, 12
    // for the three auto-run and exerciser words, and 2 to land inside the first endpoint text. A
    // change to the first groups in Stream must be repeated here.
    const size_t insideEndpoints = 4 + 4 * 3 + Text(f.sampleOutput).size() + 4 * 4 + Text(f.clockText).size() + 4 +
                                   4 + 1 + 4 * 4 + Text(f.note).size() + 4 + Text(f.dataBlockFile).size() + 4 + 12 + 2;
    // Guards the sum: the cut must fall within the groups that even a version 1 stream has.
    ASSERT_LT(insideEndpoints, head.size());
    CAnalCapSettings s(Environment());
    EXPECT_THROW(Load(s, Bytes(v9.begin(), v9.begin() + static_cast<std::ptrdiff_t>(insideEndpoints))),
                 CArchiveException);
    // The auto-run count is the next to last word before the endpoints, so its value of 7 shows
    // that loading got as far as the cut and didn't undo what it had read.
    EXPECT_EQ(s.m_nAutoRunCount, 7u);
    EXPECT_EQ(s.m_dwSampleCount, 4321u);
}

} // namespace
