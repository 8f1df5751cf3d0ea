// The file dialog's filters, flags, texts and paths, without a display.
#include "common/XFileDialog.h"

#include "platform/MessageBox.h"

#include <gtest/gtest.h>

#include <cstring>
#include <wx/filedlg.h>

namespace {

TEST(FileDialogFilters, BarSeparatedFiltersBecomeWildcardsWithTheirPatterns)
{
    struct Case
    {
        const char* filter;
        const char* wildcard;
    };
    // The closing bars are dropped, whether there is one or two. A description without a pattern
    // gives no wildcard at all.
    const Case cases[] = {
        {"PCX files(*.pcx) |*.pcx||", "PCX files(*.pcx) |*.pcx"},
        {"Samples (*.smp)|*.smp|All Files (*.*)|*.*||", "Samples (*.smp)|*.smp|All Files (*.*)|*.*"},
        {"Scripts|*.asl;*.inc|", "Scripts|*.asl;*.inc"},
        {"Lonely description", ""},
        {"", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CXFileDialog::ToWxWildcard(c.filter), c.wildcard) << c.filter;
    EXPECT_EQ(CXFileDialog::ToWxWildcard(nullptr), "");

    // The outer list has one entry per filter in the given order, the inner one its patterns split
    // at semicolons with the blanks removed.
    const auto patterns = CXFileDialog::WildcardPatterns("Scripts|*.asl; *.inc|All (*.*)|*.*");
    EXPECT_EQ(patterns, (std::vector<std::vector<std::string>>{{"*.asl", "*.inc"}, {"*.*"}}));
    EXPECT_TRUE(CXFileDialog::WildcardPatterns("").empty());
}

TEST(FileDialogFilters, PatternsMatchWithoutRegardToCase)
{
    EXPECT_EQ(CXFileDialog::CaseInsensitivePattern("*.smp"), "*.[sS][mM][pP]");
    // Each letter becomes a pair of both cases, while '_', '?' and '.' stay as they are.
    EXPECT_EQ(CXFileDialog::CaseInsensitivePattern("trace_?.Bin"), "[tT][rR][aA][cC][eE]_?.[bB][iI][nN]");
    EXPECT_EQ(CXFileDialog::CaseInsensitivePattern("*.[ch]"), "*.[ch]") << "bracket expressions stay";
    EXPECT_EQ(CXFileDialog::CaseInsensitivePattern("*.1"), "*.1");
}

TEST(FileDialogPaths, DefaultExtensionIsAddedOnlyToANameWithoutOneAndCaseIsKept)
{
    struct Case
    {
        const char* path;
        const char* ext;
        const char* result;
    };
    // The extension may come with or without its dot. Only a dot in the last path part counts, so
    // "Dir.v2/Name" still gets one. A path ending in a slash has no name to extend, and an
    // extension with a wildcard is not appended.
    const Case cases[] = {
        {"/home/u/Capture", ".pcx", "/home/u/Capture.pcx"},
        {"/home/u/Capture", "pcx", "/home/u/Capture.pcx"},
        {"/home/u/Capture.PCX", ".pcx", "/home/u/Capture.PCX"},
        {"/home/u/Trace.Smp", "smp", "/home/u/Trace.Smp"},
        {"/home/u/Report.txt", "pcx", "/home/u/Report.txt"},
        {"/home/u/Dir.v2/Name", "smp", "/home/u/Dir.v2/Name.smp"},
        {"/home/u/Name", nullptr, "/home/u/Name"},
        {"/home/u/Name", "", "/home/u/Name"},
        {"/home/u/", "smp", "/home/u/"},
        {"/home/u/abc", "*.txt", "/home/u/abc"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CXFileDialog::WithDefaultExtension(c.path, c.ext), c.result) << c.path;
}

TEST(FileDialogFlags, OpenAndSaveFlagsMapToTheChooserStyle)
{
    // OFN_HIDEREADONLY adds nothing to the style.
    EXPECT_EQ(CXFileDialog::DialogStyle(TRUE, OFN_HIDEREADONLY), wxFD_OPEN);
    EXPECT_EQ(CXFileDialog::DialogStyle(TRUE, OFN_FILEMUSTEXIST | OFN_ALLOWMULTISELECT),
              wxFD_OPEN | wxFD_FILE_MUST_EXIST | wxFD_MULTIPLE);
    // The must-exist flag is dropped when saving, since a new file's name has to be allowed.
    EXPECT_EQ(CXFileDialog::DialogStyle(FALSE, OFN_OVERWRITEPROMPT | OFN_FILEMUSTEXIST),
              wxFD_SAVE | wxFD_OVERWRITE_PROMPT);
    EXPECT_EQ(CXFileDialog::DialogStyle(FALSE, 0), wxFD_SAVE);
}

TEST(FileDialogTexts, MnemonicsTakeTheSystemsForm)
{
    EXPECT_EQ(CXFileDialog::MnemonicText("&Export"), "_Export");
    EXPECT_EQ(CXFileDialog::MnemonicText("Save && Close"), "Save & Close");
    // A literal underscore is doubled because a single one would now mark the mnemonic; a '&' with
    // nothing after it is dropped.
    EXPECT_EQ(CXFileDialog::MnemonicText("My_File&"), "My__File");
    EXPECT_EQ(CXFileDialog::MnemonicText(nullptr), "");
}

TEST(FileDialogTexts, CallersTextsAreCopiedAndMissingOnesStayMissing)
{
    char ok[16];
    std::strcpy(ok, "&Export");
    char look[16];
    std::strcpy(look, "Folder:");
    // The texts are given in local arrays so that they can be overwritten while the dialog still
    // exists.
    CXFileDialog dialog(FALSE, "smp", "Trace", OFN_EXPLORER, "Samples (*.smp)|*.smp||", nullptr, 4711, "/tmp",
                        "Export", ok, nullptr, look, nullptr, nullptr, 2);
    // The caller's buffers may change or go before the dialog opens.
    std::strcpy(ok, "changed");
    std::strcpy(look, "changed");
    EXPECT_EQ(dialog.GetLabelText(IDOK), std::optional<CString>("&Export"));
    EXPECT_EQ(dialog.GetLabelText(CXFileDialog::kLookInLabel), std::optional<CString>("Folder:"));
    // A null argument stays an empty optional, which keeps it apart from a text that is empty.
    EXPECT_FALSE(dialog.GetLabelText(IDCANCEL).has_value());
    EXPECT_FALSE(dialog.GetLabelText(CXFileDialog::kFileNameLabel).has_value());
    EXPECT_EQ(dialog.GetSelectedFilter(), 2u);
    EXPECT_TRUE(dialog.IsKindOf(RUNTIME_CLASS(CXFileDialog)));
}

TEST(FileDialogTemplates, ExplorerDialogWithoutItsTemplateReturnsMinusOneAndShowsNothing)
{
    CXFileDialog missing(TRUE, nullptr, nullptr, OFN_EXPLORER | OFN_FILEMUSTEXIST, "All (*.*)|*.*||", nullptr, 31999);
    // This has to run before the template is registered below, because the same number is used for
    // both dialogs.
    EXPECT_EQ(missing.DoModal(), -1);
    EXPECT_EQ(missing.GetFlags(), DWORD(OFN_EXPLORER | OFN_FILEMUSTEXIST)) << "flags untouched when it fails";

    // A registered template is found; without a display nothing is chosen.
    CXFileDialog::RegisterTemplate(31999, nullptr);
    CXFileDialog found(TRUE, nullptr, nullptr, OFN_EXPLORER, "All (*.*)|*.*||", nullptr, 31999);
    EXPECT_EQ(found.DoModal(), IDCANCEL);
    // The flag was not passed to the constructor, so the dialog has set it itself after finding
    // the template.
    EXPECT_TRUE(found.GetFlags() & OFN_ENABLETEMPLATE);
    EXPECT_TRUE(found.GetPathName().IsEmpty());
    // The registration outlives the dialog, so it is undone here to keep later tests from finding
    // it.
    CXFileDialog::UnregisterTemplate(31999);
}

} // namespace
