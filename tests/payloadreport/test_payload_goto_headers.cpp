// The go-to header list's texts: a column per shown parameter, a row per
// group as the shown parameters group the payloads.
#include "payloadreport/PayLoadGotoHeaders.h"

#include "PayLoadReportFixture.h"

#include <gtest/gtest.h>

using tallyratest::CReportUnderTest;
using tallyratest::PatternBytes;

TEST(PayLoadGotoHeaders, ShownParametersGiveTheColumnsAndGroupTheRows)
{
    // Type (named), address, endpoint: endpoints 1 and 2 of address 5.
    CReportUnderTest report({{{0, 5, 1}, {1, 1}, PatternBytes(1, 8)},
                             {{0, 5, 2}, {2, 2}, PatternBytes(2, 8)},
                             {{1, 5, 1}, {3, 3}, PatternBytes(3, 8)}});
    CTallyraDoc& doc = report.Doc();
    doc.SetParamCaption(0, "Transaction Type");
    doc.SetParamCaption(1, "Device Address");
    doc.SetParamCaption(2, "Endpoint");
    doc.AddParamIDTypeName(0, "IN", 0);
    doc.AddParamIDTypeName(0, "OUT", 1);
    CTallyraSetting setting;
    setting.m_nHexBytesPerRow = 16;
    for (BYTE shown : {1, 1, 0})
        setting.m_paramFlags.Add(shown);
    CPayLoadRowBuilder builder;
    builder.Attach(&doc);
    builder.Setup(setting, 1);
    builder.CountRows(FALSE);

    EXPECT_EQ(payloadgoto::Columns(doc, setting), (std::vector<std::string>{"Transaction Type", "Device Address"}));
    const auto rows = payloadgoto::Rows(doc, setting, builder.GetGroupHeaders());
    // Without the endpoint, IN 5 holds both endpoints' payloads.
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0], (std::vector<std::string>{"IN", "5"}));
    EXPECT_EQ(rows[1], (std::vector<std::string>{"OUT", "5"}));
}
