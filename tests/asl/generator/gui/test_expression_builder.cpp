// The expression builder as the user works it: items chosen in its lists
// and tree by real clicks go into the expression in the order chosen; OK
// gives the text, Cancel gives nothing.
#include "asl/generator/ExpressionBuilderDlg.h"
#include "asl/generator/ScriptEditCtrl.h"
#include "support/DialogTestSupport.h"
#include "support/FrameCommands.h"

#include <gtest/gtest.h>

#include <wx/button.h>
#include <wx/listbox.h>
#include <wx/treectrl.h>
#include <wx/uiaction.h>

namespace {

using testsupport::ClickAtScreen;
using testsupport::ClickControl;
using testsupport::PumpFor;

// A real click on a list box's row (rows of equal height from the top).
void ClickRow(wxListBox* list, int row)
{
    const int height = list->GetClientSize().y / std::max(1, list->GetCountPerPage());
    ClickAtScreen(list->ClientToScreen(wxPoint(20, row * height + height / 2)));
}

void ClickTreeItem(wxTreeCtrl* tree, const wxTreeItemId& item, bool twice = false)
{
    wxRect rect;
    ASSERT_TRUE(tree->GetBoundingRect(item, rect, true));
    const wxPoint at = testsupport::ScreenCentre(tree, rect);
    wxUIActionSimulator sim;
    sim.MouseMove(at);
    PumpFor(40);
    if (twice)
        sim.MouseDblClick();
    else
        sim.MouseClick();
    PumpFor(200);
}

wxTreeItemId Child(wxTreeCtrl* tree, const wxTreeItemId& parent, const wxString& text)
{
    wxTreeItemIdValue cookie;
    for (wxTreeItemId c = tree->GetFirstChild(parent, cookie); c.IsOk(); c = tree->GetNextChild(parent, cookie))
        if (tree->GetItemText(c) == text)
            return c;
    return wxTreeItemId();
}

TEST(ExpressionBuilderDialog, ChosenItemsMakeTheExpressionAndOnlyOkKeepsIt)
{
    CExpressionBuilderDlg dialog(nullptr);
    dialog.SetFieldIdentifiers({"Op", "Length"});
    EXPECT_EQ(dialog.GetTitle(), "Define Experssions");
    auto* functions = testsupport::FindChild<wxListBox>(&dialog, CExpressionBuilderDlg::IdFunctions);
    auto* fields = testsupport::FindChild<wxListBox>(&dialog, CExpressionBuilderDlg::IdFields);
    auto* tree = testsupport::FindChild<wxTreeCtrl>(&dialog, CExpressionBuilderDlg::IdOperators);
    auto* addFunction = dialog.FindWindow(CExpressionBuilderDlg::IdAddFunction);
    auto* addField = dialog.FindWindow(CExpressionBuilderDlg::IdAddField);
    auto* addOperation = dialog.FindWindow(CExpressionBuilderDlg::IdAddOperation);

    const bool ran = testsupport::WithModalDialog<CExpressionBuilderDlg>(
        [&](CExpressionBuilderDlg& shown) {
            EXPECT_FALSE(addFunction->IsEnabled());
            EXPECT_FALSE(addField->IsEnabled());
            EXPECT_FALSE(addOperation->IsEnabled());
            // The caret stands at the start; items still follow each other.
            ClickRow(functions, 3);  // Find
            ASSERT_EQ(functions->GetStringSelection(), "Find");
            ASSERT_TRUE(addFunction->IsEnabled());
            ClickControl(addFunction);
            const wxTreeItemId comparison = Child(tree, tree->GetRootItem(), "Comparison");
            ClickTreeItem(tree, comparison);
            EXPECT_FALSE(addOperation->IsEnabled()) << "a group is no operator";
            tree->Expand(comparison);
            PumpFor(100);
            ClickTreeItem(tree, Child(tree, comparison, "<>"), true);
            EXPECT_TRUE(addOperation->IsEnabled());
            ClickRow(fields, 1);
            ClickControl(addField);
            shown.GetExpression()->GotoPos(0);
            ClickRow(functions, 1);  // ValueOf, by a double click
            wxUIActionSimulator().MouseDblClick();
            PumpFor(150);
            EXPECT_EQ(shown.GetExpression()->GetScriptText(), "Find( , ) <> Length ValueOf( ) ");
            ClickControl(shown.FindWindow(wxID_OK));
        },
        [&] { dialog.ShowModal(); });
    ASSERT_TRUE(ran);
    EXPECT_EQ(dialog.GetResultExpression(), "Find( , ) <> Length ValueOf( ) ");

    CExpressionBuilderDlg cancelled(nullptr);
    cancelled.SetFieldIdentifiers({"Op"});
    ASSERT_TRUE(testsupport::WithModalDialog<CExpressionBuilderDlg>(
        [&](CExpressionBuilderDlg& shown) {
            ClickRow(testsupport::FindChild<wxListBox>(&shown, CExpressionBuilderDlg::IdFields), 0);
            ClickControl(shown.FindWindow(CExpressionBuilderDlg::IdAddField));
            EXPECT_EQ(shown.GetExpression()->GetScriptText(), "Op ");
            ClickControl(shown.FindWindow(wxID_CANCEL));
        },
        [&] { cancelled.ShowModal(); }));
    EXPECT_EQ(cancelled.GetResultExpression(), "");
}

} // namespace
