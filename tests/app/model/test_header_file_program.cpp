#include "app/model/HeaderFile.h"

#include "common/HeaderFile.h"
#include "platform/Archive.h"
#include "platform/File.h"
#include "platform/MessageBox.h"
#include "support/TestHosts.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

using Bytes = std::vector<BYTE>;

Bytes store(::CHeaderFile& header)
{
    CMemFile file;
    CArchive ar(&file, CArchive::store);
    EXPECT_TRUE(header.Serialize(ar));
    ar.Close();
    return Bytes(file.GetData(), file.GetData() + file.GetLength());
}

bool load(::CHeaderFile& header, const Bytes& bytes)
{
    CMemFile file;
    if (!bytes.empty())
        file.Write(bytes.data(), static_cast<UINT>(bytes.size()));
    file.SeekToBegin();
    CArchive ar(&file, CArchive::load);
    return header.Serialize(ar);
}

TEST(ProgramHeaderFile, FamilyIsAlwaysUsbAndFilesMatchTheLibrarys)
{
    ostrelva::CHeaderFile program;
    EXPECT_STREQ("USB", program.GetFamily());
    program.Initialize("Project", "5");
    ::CHeaderFile library("USB");
    library.Initialize("Project", "5");
    const Bytes bytes = store(program);
    EXPECT_EQ(208u, bytes.size());
    EXPECT_EQ(store(library), bytes);

    ostrelva::CHeaderFile reader;
    ASSERT_TRUE(load(reader, bytes));
    EXPECT_TRUE(reader.Check("Project", "5"));
    EXPECT_FALSE(reader.Check("Project", "4"));

    ::CHeaderFile otherFamily("ABC");
    otherFamily.Initialize("Project", "5");
    ASSERT_TRUE(load(reader, store(otherFamily)));
    EXPECT_FALSE(reader.Check("Project", "5"));
}

TEST(ProgramHeaderFile, ShowsMessagesWhenNotQuiet)
{
    platform::ScriptedMessageBoxes boxes;
    ostrelva::CHeaderFile written;
    written.Initialize("Trace", "3");
    const Bytes bytes = store(written);

    // No host counts as not quiet; so does one that is not.
    for (bool withHost : {false, true}) {
        boxes.Clear();
        std::unique_ptr<testsupport::CModelHost> host;
        if (withHost)
            host = std::make_unique<testsupport::CModelHost>();
        ostrelva::CHeaderFile reader;
        ASSERT_TRUE(load(reader, bytes));
        EXPECT_FALSE(reader.CheckAndShowMessage("Trace", "2"));
        EXPECT_FALSE(reader.CheckAndShowMessage("Curve", "3"));
        EXPECT_FALSE(load(reader, Bytes(bytes.begin(), bytes.begin() + 100)));
        const auto requests = boxes.Requests();
        ASSERT_EQ(3u, requests.size());
        EXPECT_EQ("Invalid file version.", requests[0].text);
        EXPECT_EQ("Invalid file format.", requests[1].text);
        EXPECT_EQ("Invalid file format.", requests[2].text);
        EXPECT_EQ("Error", requests[2].caption);
        if (host) {
            EXPECT_EQ(host->headerFailures, 0);
        }
    }
}

TEST(ProgramHeaderFile, QuietProgramGetsNoBoxesButTheFailureNoted)
{
    platform::ScriptedMessageBoxes boxes;
    testsupport::CModelHost host;
    host.quiet = true;
    ostrelva::CHeaderFile written;
    written.Initialize("Trace", "3");
    const Bytes bytes = store(written);

    ostrelva::CHeaderFile reader;
    ASSERT_TRUE(load(reader, bytes));
    EXPECT_TRUE(reader.CheckAndShowMessage("Trace", "3"));
    EXPECT_FALSE(reader.CheckAndShowMessage("Trace", "2"));
    EXPECT_FALSE(reader.CheckAndShowMessage("trace", "3"));
    EXPECT_EQ(host.headerFailures, 0);  // only a header that comes short is noted

    for (size_t size : {size_t{20}, size_t{100}}) {
        host.headerFailures = 0;
        EXPECT_FALSE(load(reader, Bytes(bytes.begin(), bytes.begin() + static_cast<long>(size))));
        EXPECT_EQ(host.headerFailures, 1) << size;
    }
    EXPECT_EQ(0u, boxes.Count());

    // The library's own class knows no quiet mode.
    ::CHeaderFile library("USB");
    EXPECT_FALSE(load(library, Bytes(bytes.begin(), bytes.begin() + 20)));
    EXPECT_EQ(1u, boxes.Count());
}

} // namespace
