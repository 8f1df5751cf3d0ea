// The device-emulation script compiler: the tree a script becomes (token
// ids, value texts and types, type words, positions), the errors that name
// line and column, the bounds a stranger's script meets, the file reading,
// the example script of the examples folder, and the kept inputs of its
// fuzz target.
#include "app/emulation/EmulationScript.h"

#include "tests/app/emulation/DevEmScriptChecks.h"
#include "tests/support/KeptInputs.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/stat.h>

namespace {

// Hands over pointer and length, so a byte such as 0x01 or 0xFF, or text without a terminator,
// goes in as it stands. Comparing with FALSE turns the BOOL into the bool the gtest macros want.
bool ScriptLanguageCompile(CScriptInterface& script, const std::string& text)
{
    return script.CompileText(text.data(), text.size()) != FALSE;
}

// Reads in binary mode so line ends, and with them lines and columns, stay as stored. A file that
// cannot be opened raises nothing here: the result is an empty string, which the caller has to
// check for.
std::string ScriptLanguageExample()
{
    // Without the variable the path is relative to the working directory, so the tests must then
    // be started where a "resources" folder lies.
    const char* resources = std::getenv("OSTRELVA_RESOURCES");
    std::ifstream in(std::string(resources ? resources : "resources") + "/examples/Device Emulation Script.txt",
                     std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// One script carries each kind of value, and the lookups walk down from the root by numeric token
// id. Those ids, value types and type numbers are written out here as plain numbers, so a
// renumbering in the compiler shows up as a failure.
TEST(DevEmScriptLanguage, TreeHoldsIdsValuesTypesAndTypeWords)
{
    CScriptInterface script;
    ASSERT_TRUE(ScriptLanguageCompile(script, "project\n"
                                              "title \"A \\\"quoted\\\" name\"\n"
                                              "devices { device {\n"
                                              "  speed high_full   // a keyword value\n"
                                              "  address 0x1f\n"
                                              "  configuration 0b0101 { }\n"
                                              "} }\n"
                                              "clock { rate 7.5 }\n"
                                              "commands { command_list { command { transaction setup {\n"
                                              "  token setup { endpoint 0b00XX } data_packet 11 { payload \"Blk\" }\n"
                                              "} } } }\n"))
        << script.GetErrorString(0);
    EXPECT_EQ(script.GetErrorsNo(), 0);
    const CTreeItemData* root = script.GetTreeItemData();
    ASSERT_NE(root, nullptr);
    // The five top-level items are project, title, devices, clock and commands; whatever they
    // enclose counts under them, not here.
    EXPECT_EQ(root->GetChildNums(), 5);

    int position = -1;
    // The search reports through its last argument where among its siblings the item was found.
    // Starting at -1 makes sure the 1 was written by this call: project is at 0, title at 1.
    const CTreeItemData* title = root->GetTreeItemData(2, nullptr, position);
    ASSERT_NE(title, nullptr);
    EXPECT_EQ(position, 1);
    EXPECT_EQ(title->GetValue().str(), "A \"quoted\" name");
    EXPECT_EQ(title->GetValType(), ScriptValueName);

    const CTreeItemData* devices = root->GetTreeItemData(4);
    // The second argument names the parent to search under, so each nested item is reached by
    // first finding the block that holds it.
    const CTreeItemData* device = root->GetTreeItemData(5, devices);
    ASSERT_NE(device, nullptr);
    struct
    {
        int id;
        const char* value;
        int type;
    } const rows[] = {{22, "high_full", ScriptValueWord}, {21, "1f", ScriptValueHex}, {23, "0101", ScriptValueBinary}};
    // Numbers are kept as text without their prefix: 0x1f is stored as "1f" and 0b0101 as "0101",
    // leading zero included. The value type is therefore what tells a reader which base the digits
    // have.
    for (const auto& row : rows) {
        const CTreeItemData* node = device->GetTreeItemData(row.id, device);
        ASSERT_NE(node, nullptr) << row.id;
        EXPECT_EQ(node->GetValue().str(), row.value) << row.id;
        EXPECT_EQ(node->GetValType(), row.type) << row.id;
    }
    const CTreeItemData* rate = root->GetTreeItemData(100, root->GetTreeItemData(99));
    ASSERT_NE(rate, nullptr);
    EXPECT_EQ(rate->GetValue().str(), "7.5");
    EXPECT_EQ(rate->GetValType(), ScriptValueDecimal);

    // Follows the nesting one level a call: commands, command_list, command, transaction. Only the
    // last result is checked, as it cannot be right unless the steps before it were.
    const CTreeItemData* commands = root->GetTreeItemData(82);
    const CTreeItemData* list = root->GetTreeItemData(84, commands);
    const CTreeItemData* command = root->GetTreeItemData(85, list);
    const CTreeItemData* transaction = root->GetTreeItemData(88, command);
    ASSERT_NE(transaction, nullptr);
    EXPECT_EQ(transaction->GetType(), 4); // the setup transaction type
    const CTreeItemData* token = root->GetTreeItemData(89, transaction);
    const CTreeItemData* data = root->GetTreeItemData(93, transaction);
    ASSERT_NE(token, nullptr);
    ASSERT_NE(data, nullptr);
    // The word setup gives 13 on a token but 4 on a transaction, so a type word is looked up by
    // the keyword it follows. The 11 of data_packet was written as a number and comes through
    // unchanged.
    EXPECT_EQ(token->GetType(), 13);
    EXPECT_EQ(data->GetType(), 11);
    // Binary digits given as X survive in the value text, so a reader of the tree must be ready
    // for more than 0 and 1.
    EXPECT_EQ(token->GetChildItem(0)->GetValue().str(), "00XX");
    EXPECT_EQ(data->GetChildItem(0)->GetValType(), ScriptValueName);
    // An index past the last child answers with a null pointer, which lets callers walk children
    // until they meet it.
    EXPECT_EQ(data->GetChildItem(1), nullptr);
    // The position still holds 1 from the title lookup. A failed search must reset it to -1, or a
    // caller could take the old place for a hit.
    EXPECT_EQ(root->GetTreeItemData(97, transaction, position), nullptr);
    EXPECT_EQ(position, -1);
}

// Each row breaks one rule and names the text its error must contain. Lines and columns count from
// 1: in the row with address "5" the opening quote is the 28th character, hence column 28. For
// 12ab, which starts at the same place, the error points at the letter itself, column 30.
TEST(DevEmScriptLanguage, ErrorsNameLineColumnAndCause)
{
    struct
    {
        const char* script;
        const char* error;
    } const cases[] = {
        {"titel \"x\"", "line 1, column 1: \"titel\" is no keyword of the top level"},
        {"devices {\n  speed full\n}", "line 2, column 3: \"speed\" is no keyword of \"devices\""},
        {"title 12", "line 1, column 7: \"title\" takes a quoted text, found a decimal number"},
        {"devices { device { address \"5\" } }", "line 1, column 28: \"address\" takes a whole number"},
        {"devices { device { address 7.5 } }", "takes a whole number, found a decimal number"},
        {"tables { independent_descriptors { descriptor { index 1 { value 12 } } } }",
         "\"value\" takes a hexadecimal number (0x...), found a decimal number"},
        {"title \"open", "line 1, column 7: a quoted text without its closing quote"},
        {"title \"a\\nb\"", "only \\\" and \\\\ may follow a backslash"},
        {"devices {\n device {", "line 2, column 9: a \"{\" without its \"}\""},
        {"project }", "line 1, column 9: a \"}\" without its \"{\""},
        {"title { }", "line 1, column 7: \"title\" takes a quoted text, found \"{\""},
        {"project { }", "line 1, column 9: \"project\" holds no items"},
        {"devices { device { address 12ab } }", "line 1, column 30: 'a' does not belong in a decimal number"},
        {"devices { device { address 0x } }", "line 1, column 28: a number without digits"},
        {"devices { device { address 0b102 } }", "'2' does not belong in a binary number"},
        {"project\n\n  \x01", "line 3, column 3: unexpected byte 0x01"},
        {"project\xff", "line 1, column 8: unexpected byte 0xFF"},
        {"project $", "line 1, column 9: unexpected character '$'"},
        {"commands { command_list { command { transaction bulk } } }", "\"bulk\" is no transaction type"},
        {"commands { command_list { command { transaction 1 { token data9 } } } }", "\"data9\" is no PID"},
        {"commands { command_list { command { transaction 70000 } } }", "a type above 65535"},
        {"clock { rate \"7.5\" }", "\"rate\" takes a rate or \"external\""},
        {"12", "line 1, column 1: a keyword expected, found a decimal number"},
    };
    for (const auto& c : cases) {
        // A new compiler for each row keeps an error or a tree of one row from being seen by the
        // next.
        CScriptInterface script;
        EXPECT_FALSE(ScriptLanguageCompile(script, c.script)) << c.script;
        // One mistake must give one message, without follow-up errors from whatever comes after
        // it.
        ASSERT_EQ(script.GetErrorsNo(), 1) << c.script;
        // A substring search lets rows leave out the position where only the cause matters.
        EXPECT_NE(script.GetErrorString(0).str().find(c.error), std::string::npos)
            << c.script << "\n  gave: " << script.GetErrorString(0).str();
        // A script that fails leaves no half-built tree behind, so a null tree is a caller's sign
        // that nothing may be used.
        EXPECT_EQ(script.GetTreeItemData(), nullptr);
        EXPECT_TRUE(script.GetErrorString(1).IsEmpty());
    }
}

// The same compiler object takes all these scripts in turn, good and bad, so each call must also
// clear away what the last one left.
TEST(DevEmScriptLanguage, BoundsStopAStrangersScriptWithAnErrorLine)
{
    CScriptInterface script;
    // Values up to the limit are taken; one character more is refused.
    const std::string longest(CScriptInterface::kMaxValueChars, 'A');
    EXPECT_TRUE(ScriptLanguageCompile(script, "title \"" + longest + "\""));
    // The reported column 7 is where the value begins, its opening quote, not the place where the
    // limit was passed.
    EXPECT_FALSE(ScriptLanguageCompile(script, "title \"" + longest + "A\""));
    EXPECT_NE(script.GetErrorString(0).str().find("line 1, column 7: a value longer than 65536 characters"),
              std::string::npos);
    // Numbers obey the same bound. The letter A is a valid hexadecimal digit, so 65536 of them and
    // a final 0 make 65537 digits and only the length is wrong.
    EXPECT_FALSE(ScriptLanguageCompile(script, "devices { device { address 0x" + longest + "0 } }"));

    // The item count.
    std::string many;
    // Repeating project is allowed and each one makes an item. With one on each line, the first
    // item too many stands at line kMaxNodes + 1, column 1, as the error below expects.
    for (int i = 0; i < CScriptInterface::kMaxNodes; ++i)
        many += "project\n";
    EXPECT_TRUE(ScriptLanguageCompile(script, many));
    // The root is not counted against the limit: it holds kMaxNodes children and the script still
    // compiles.
    EXPECT_EQ(script.GetTreeItemData()->GetChildNums(), CScriptInterface::kMaxNodes);
    EXPECT_FALSE(ScriptLanguageCompile(script, many + "project"));
    EXPECT_NE(script.GetErrorString(0).str().find(FormatString("line %d, column 1: more than %d items",
                                                               CScriptInterface::kMaxNodes + 1,
                                                               CScriptInterface::kMaxNodes)
                                                      .str()),
              std::string::npos);

    // The size of a text handed in.
    const std::string huge(CScriptInterface::kMaxScriptBytes + 1, ' ');
    // Blanks alone hold no item and no long value, so the size is the one bound this text can
    // break.
    EXPECT_FALSE(ScriptLanguageCompile(script, huge));
    EXPECT_NE(script.GetErrorString(0).str().find("larger than"), std::string::npos);
}

TEST(DevEmScriptLanguage, EveryCutOfTheExampleCompilesOrNamesItsPlace)
{
    const std::string example = ScriptLanguageExample();
    // With a missing file the example would be empty, the loop below would not run once and the
    // test would pass without checking anything.
    ASSERT_GT(example.size(), 1000u) << "the example script is missing";
    CScriptInterface script;
    ASSERT_TRUE(ScriptLanguageCompile(script, example)) << script.GetErrorString(0);
    // A script cut anywhere (a download that stopped, a file truncated)
    // either still compiles or says where it broke off; nothing is read
    // past the cut.
    for (size_t cut = 0; cut < example.size(); cut += 7) {
        // Starts with an empty script at cut 0 and goes on in steps of 7 bytes, which lands inside
        // words, numbers, quotes and blocks alike.
        const std::string head = example.substr(0, cut);
        // The head gets a buffer of its own, so the rest of the example does not lie behind it.
        // The array starts zeroed, and the compiler is told the length without the extra byte.
        auto copy = std::make_unique<char[]>(cut + 1);
        std::copy(head.begin(), head.end(), copy.get());
        if (!script.CompileText(copy.get(), cut)) {
            ASSERT_EQ(script.GetErrorsNo(), 1);
            // Searching backwards from position 0 can match only at the start, so this asks
            // whether the message begins with "line ".
            EXPECT_EQ(script.GetErrorString(0).str().rfind("line ", 0), 0u) << cut;
        }
    }
}

TEST(DevEmScriptLanguage, FilesAreReadWhenPlainAndSmallEnough)
{
    testsupport::TempFolder folder;
    CScriptInterface script;
    const std::string good = folder.Write("good.txt", "project\ntitle \"T\"\n");
    EXPECT_TRUE(script.Compile(CString(good)));
    EXPECT_EQ(script.GetTreeItemData()->GetChildNums(), 2);

    EXPECT_FALSE(script.Compile(CString(folder.Path("missing.txt"))));
    EXPECT_NE(script.GetErrorString(0).str().find("cannot be read"), std::string::npos);
    // The tree of the good file was still there before this call; a file that cannot be read must
    // drop it as a failed script does.
    EXPECT_EQ(script.GetTreeItemData(), nullptr);
    // A folder has a valid path but is no plain file, so it has to be refused as well.
    EXPECT_FALSE(script.Compile(CString(folder.Root())));
    // A pipe nobody writes would block a reader for ever: it is refused.
    const std::string fifo = folder.Path("pipe.txt");
    // Checked because a pipe that was not created would be refused as a missing file, and the next
    // line would pass for the wrong reason.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    EXPECT_FALSE(script.Compile(CString(fifo)));

    // One byte over the limit of 4194304, which is 4 * 1024 * 1024, is enough to be refused.
    const std::string big = folder.Write("big.txt", std::string(CScriptInterface::kMaxScriptBytes + 1, '\n'));
    EXPECT_FALSE(script.Compile(CString(big)));
    EXPECT_NE(script.GetErrorString(0).str().find("larger than 4194304 bytes"), std::string::npos);
}

TEST(DevEmScriptLanguage, KeptFuzzInputsReplay)
{
    // Hands each stored input to the checks the fuzz target uses and returns how many there were.
    // A throw is reported with its path and the remaining inputs still run.
    const int inputs = testsupport::ForEachKeptInput(
        "devem-script-regressions", [](const std::filesystem::path& path, const std::vector<BYTE>& bytes) {
            EXPECT_NO_THROW(devemscriptchecks::CheckScript(bytes.data(), bytes.size())) << path;
        });
    // Guards against a folder that is empty or not found, where the replay would succeed without
    // having run.
    ASSERT_GT(inputs, 0) << "the kept inputs are missing";
}

} // namespace
