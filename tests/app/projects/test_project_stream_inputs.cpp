// Hostile project settings streams: cut short, or carrying counts and text
// lengths beyond what the file holds. Each is refused with the archive's
// error before anything is allocated for it, and what was read before
// keeps its values; the fuzz target's kept inputs replay under the same
// rules.
#include "tests/app/projects/ProjectStreamChecks.h"
#include "tests/support/ArchiveBytes.h"
#include "tests/support/KeptInputs.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using testsupport::Bytes;
using testsupport::Concat;
using testsupport::Le32;

// A new project's easy stream written at an older version.
Bytes EasyStreamOfVersion(int version)
{
    CAnalCapSettings s;
    s.m_nVersion = version;
    s.m_nAutoRunCount = 11;
    return testsupport::StoreBytes([&](CArchive& ar) { s.Serialize(ar); });
}

size_t TailOfVersion1()
{
    CUSBDevScanner scanner;
    scanner.SetFileVersion(1);
    const Bytes scannerBytes = testsupport::StoreBytes([&](CArchive& ar) { scanner.Serialize(ar); });
    // command list (3 bytes, start mode), scanner, second-port expression.
    return 3 + 4 + scannerBytes.size() + 4 + 128;
}

TEST(ProjectStreamInputs, CountsAndLengthsBeyondTheFileAreRefused)
{
    const Bytes v1 = EasyStreamOfVersion(1);
    const Bytes beforeList(v1.begin(), v1.end() - static_cast<std::ptrdiff_t>(TailOfVersion1()));
    struct SCase
    {
        const char* what;
        Bytes bytes;
        bool readsAutoRun; // the groups before the fault were read
    };
    const SCase cases[] = {
        {"255 commands, none there", Concat({beforeList, {2, 0, 255}, Le32(0)}), true},
        {"text of 2 GB", Concat({Le32(13), {0xFF, 0xFF, 0xFF, 0xF0, 0xFF, 0xFF, 0x7F}}), false},
        {"text of 60000 bytes", Concat({Le32(1), Le32(4), Le32(0), Le32(1000), {0xFF, 0x60, 0xEA}}), false},
        {"version only", Le32(13), false},
        {"the list cut", Concat({beforeList, {2, 0}}), true},
    };
    for (const SCase& c : cases) {
        CAnalCapSettings s;
        EXPECT_THROW(testsupport::LoadBytes(c.bytes, [&](CArchive& ar) { s.Serialize(ar); }), CArchiveException)
            << c.what;
        EXPECT_EQ(s.m_nAutoRunCount, c.readsAutoRun ? 11u : 20u) << c.what;
    }
}

// Every older version a new project can be written at reads back whole.
TEST(ProjectStreamInputs, OlderVersionsWrittenReadWhole)
{
    for (int v = 1; v <= 13; ++v) {
        const Bytes bytes = EasyStreamOfVersion(v);
        CAnalCapSettings s;
        EXPECT_EQ(testsupport::LoadBytes(bytes, [&](CArchive& ar) { s.Serialize(ar); }), 0u) << v;
        EXPECT_EQ(s.m_nAutoRunCount, 11u) << v;
    }
}

TEST(ProjectStreamInputs, KeptInputsReplay)
{
    const int inputs = testsupport::ForEachKeptInput(
        "project-stream-regressions", [](const std::filesystem::path& path, const std::vector<BYTE>& bytes) {
            EXPECT_NO_THROW(projectchecks::CheckInput(bytes.data(), bytes.size())) << path;
        });
    ASSERT_GT(inputs, 0) << "the kept inputs are missing";
}

} // namespace
