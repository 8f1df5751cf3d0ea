// The "Runtime Error" dialog of a script's decoding on screen: the run-time
// errors with their script lines, or a packet's protocol errors with the
// fields concerned, in columns as wide as their shares of the list, and
// "Close" clicked to end it.
#include "app/hld/UDDRuntimeErrorDlg.h"
#include "asl/ErrorHandler.h"
#include "asl/UDDPacket.h"
#include "support/FrameCommands.h"
#include "support/WxTestSupport.h"

#include <gtest/gtest.h>

#include <wx/listctrl.h>

namespace {

// Joins the first two columns of each row with a bar, so one string carries both the description
// and its line or field. A row whose second column is 7 ends in "|7", which lets the checks below
// match the end without knowing the message text.
std::vector<std::string> Rows(wxListCtrl& list)
{
    std::vector<std::string> rows;
    for (long i = 0; i < list.GetItemCount(); ++i)
        rows.push_back((list.GetItemText(i, 0) + "|" + list.GetItemText(i, 1)).ToStdString());
    return rows;
}

TEST(RuntimeErrorDialog, ScriptErrorsWithTheirLinesAndProtocolErrorsWithTheirFields)
{
    CErrorHandler errors;
    errors.AddError(15778, 7);
    errors.AddError(15759, 11);
    errors.AddError(15779, 12);
    struct SSeen
    {
        // The readings are plain copies because the dialog has been closed by the time they are
        // checked; a pointer to its list would no longer do.
        std::string title;
        std::vector<std::string> columns;
        std::vector<int> widths;
        int listWidth = 0;
        std::vector<std::string> rows;
        bool closed = false;
    };
    const auto run = [](CUDDRuntimeErrorDlg& dialog) {
        SSeen seen;
        const bool ran = testsupport::WithModalDialog<CUDDRuntimeErrorDlg>(
            [&](CUDDRuntimeErrorDlg& shown) {
                // Everything is read before the Close click, while the list still exists. The
                // click is then followed by a wait until no dialog of this type is shown, and that
                // result becomes closed.
                wxListCtrl& list = *shown.GetList();
                seen.title = shown.GetTitle().ToStdString();
                seen.listWidth = list.GetSize().GetWidth();
                for (int c = 0; c < list.GetColumnCount(); ++c) {
                    wxListItem column;
                    column.SetMask(wxLIST_MASK_TEXT);
                    list.GetColumn(c, column);
                    seen.columns.push_back(column.GetText().ToStdString());
                    seen.widths.push_back(list.GetColumnWidth(c));
                }
                seen.rows = Rows(list);
                testsupport::ClickControl(shown.FindWindow(wxID_CANCEL));
                seen.closed = testsupport::PumpUntil([] { return !testsupport::ShownModal<CUDDRuntimeErrorDlg>(); });
            },
            [&] { dialog.DoModal(); });
        EXPECT_TRUE(ran);
        return seen;
    };

    CUDDRuntimeErrorDlg scriptErrors(1);
    scriptErrors.SetErrorHandler(&errors);
    const SSeen a = run(scriptErrors);
    EXPECT_EQ(a.title, "Runtime Error");
    EXPECT_EQ(a.columns, (std::vector<std::string>{"Description", "Line"}));
    ASSERT_EQ(a.widths.size(), 2u);
    // The products are divided as integers, so the expected widths are rounded down. A list 555
    // pixels wide gives 493 for 89 percent and 55 for 10 percent, and the two columns stay within
    // the list.
    EXPECT_EQ(a.widths[0], a.listWidth * 89 / 100);
    EXPECT_EQ(a.widths[1], a.listWidth * 10 / 100);
    ASSERT_EQ(a.rows.size(), 3u);
    EXPECT_EQ(a.rows[0], std::string(errors.GetErrorString(0).c_str()) + "|7");
    // The last three characters are the bar and a two-digit line number. The size check above has
    // to come first, as these rows are indexed directly.
    EXPECT_EQ(a.rows[1].substr(a.rows[1].size() - 3), "|11");
    EXPECT_EQ(a.rows[2].substr(a.rows[2].size() - 3), "|12");
    EXPECT_TRUE(a.closed) << "Close ends the dialog";

    // Any other mode: the packet's protocol errors.
    CUDDPacket packet;
    packet.AddProtocolError(15716, "Length");
    CUDDRuntimeErrorDlg protocolErrors(0);
    protocolErrors.SetPacket(&packet);
    const SSeen b = run(protocolErrors);
    EXPECT_EQ(b.title, "Protocol Error");
    EXPECT_EQ(b.columns, (std::vector<std::string>{"Description", "FieldName"}));
    ASSERT_EQ(b.widths.size(), 2u);
    // The field names get a larger share than line numbers do: a list 500 pixels wide is split
    // into 345 and 150.
    EXPECT_EQ(b.widths[0], b.listWidth * 69 / 100);
    EXPECT_EQ(b.widths[1], b.listWidth * 30 / 100);
    ASSERT_EQ(b.rows.size(), 1u);
    EXPECT_EQ(b.rows[0], std::string(packet.GetProtocolErrorDescription(0).c_str()) + "|Length");
    EXPECT_TRUE(b.closed);
}

} // namespace
