#include "common/StreamString.h"

#include "support/FailingStream.h"

#include <gtest/gtest.h>

namespace {

using Bytes = std::vector<BYTE>;

TEST(StreamString, RecordIsLengthThenCharacters)
{
    CMemoryStream s;
    EXPECT_EQ(S_OK, AfxAtlWriteString(&s, "abc"));
    EXPECT_EQ(S_OK, AfxAtlWriteString(&s, ""));
    EXPECT_EQ((Bytes{3, 0, 0, 0, 'a', 'b', 'c', 0, 0, 0, 0}), s.GetBytes());

    s.SeekToBegin();
    CString first("old"), second("kept");
    EXPECT_EQ(S_OK, AfxAtlReadString(&s, first));
    EXPECT_EQ(S_OK, AfxAtlReadString(&s, second));
    EXPECT_STREQ("abc", first);
    EXPECT_STREQ("kept", second);  // a record of length 0 leaves the string as it was
}

TEST(StreamString, FailuresAreReturnedAndLeaveTheStringUnchanged)
{
    CFailingStream w(2, STG_E_MEDIUMFULL);
    EXPECT_EQ(STG_E_MEDIUMFULL, AfxAtlWriteString(&w, "abc"));
    CFailingStream w2(5, STG_E_WRITEFAULT);
    EXPECT_EQ(STG_E_WRITEFAULT, AfxAtlWriteString(&w2, "abc"));

    CString text("unchanged");
    CMemoryStream shortLength(Bytes{3, 0});
    EXPECT_NE(S_OK, AfxAtlReadString(&shortLength, text));
    CMemoryStream truncated(Bytes{5, 0, 0, 0, 'a', 'b'});
    EXPECT_NE(S_OK, AfxAtlReadString(&truncated, text));
    // A damaged length claiming gigabytes fails at the end of the data.
    CMemoryStream huge(Bytes{0xFF, 0xFF, 0xFF, 0x7F, 'x'});
    EXPECT_NE(S_OK, AfxAtlReadString(&huge, text));
    CFailingStream failing(Bytes{3, 0, 0, 0, 'a', 'b', 'c'}, 5, STG_E_READFAULT);
    EXPECT_EQ(STG_E_READFAULT, AfxAtlReadString(&failing, text));
    EXPECT_STREQ("unchanged", text);
}

} // namespace
