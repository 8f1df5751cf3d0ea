// The names README.md, CONTRIBUTING.md, the user manual (docs/manual) and
// the rooms' notes (docs/dev) write in backticks are the program's and the
// tree's: menu paths of the main window's menus, files and folders of the
// tree, the scripts' commands and options, the programs the tree builds and
// their options. The manual names every entry of the main window's menus.
// So the pages cannot drift from the program unnoticed.
#include "app/shell/GuiApp.h"
#include "app/shell/MainFrameBars.h"
#include "app/shell/OperatingModes.h"
#include "app/shell/ShellCommands.h"
#include "app/viewer/TraceViewCommands.h"
#include "app/viewer/TraceViewMenus.h"
#include "app/viewer/TraceViewerPane.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// A menu label as the user reads it: without the mnemonic '&' and the
// accelerator after a tab, without trailing dots, blanks collapsed.
std::string DocLabel(const std::string& text)
{
    std::string label;
    for (char c : text.substr(0, text.find('\t'))) {
        if (c == '&')
            continue;
        if (c == ' ' && (label.empty() || label.back() == ' '))
            continue;
        label.push_back(c);
    }
    while (!label.empty() && (label.back() == ' ' || label.back() == '.'))
        label.pop_back();
    return label;
}

// A menu path written "A > B > C", its labels made as DocLabel makes them.
std::string DocMenuPath(const std::string& written)
{
    std::string path;
    size_t start = 0;
    while (true) {
        const size_t end = written.find(" > ", start);
        if (!path.empty())
            path += " > ";
        path += DocLabel(written.substr(start, end == std::string::npos ? std::string::npos : end - start));
        if (end == std::string::npos)
            return path;
        start = end + 3;
    }
}

// Every entry of the main window's menus as a path of labels, in every
// mode and with a trace open: the menu bar, File > New and the Run menu
// with the entries of each mode, View > Toolbars, the Report, Trace (with
// its filtering items) and Window menus. Submenus are entries too.
std::set<std::string> MainWindowMenuPaths()
{
    using namespace mainframe;
    std::set<std::string> paths;
    auto commandLabel = [](int entry) {
        if (const char* text = MenuEntryText(entry))
            return DocLabel(text);
        const shellcmd::SCommand* command = shellcmd::FindCommand(entry);
        return command ? DocLabel(command->menuText) : std::string();
    };
    auto addMode = [&](const std::string& menu, modes::EModeMenu which) {
        for (modes::EMode mode : {modes::Easy, modes::Advanced, modes::Custom})
            for (const modes::SModeEntry& entry : modes::Entries(mode, which))
                paths.insert(menu + " > " + DocLabel(entry.text));
    };
    auto addMenu = [&](const SMenuSpec& spec) {
        const std::string title = DocLabel(spec.title);
        for (int entry : spec.entries) {
            if (entry == MenuSeparator || entry == MenuRecentFiles)
                continue;
            if (entry == MenuNew || entry == MenuToolbars) {
                const std::string sub = title + " > " + (entry == MenuNew ? "New" : "Toolbars");
                paths.insert(sub);
                for (int item : entry == MenuNew ? NewMenuEntries() : ToolbarsMenuEntries())
                    if (item != MenuSeparator)
                        paths.insert(sub + " > " + commandLabel(item));
                if (entry == MenuNew)
                    addMode(sub, modes::FileNewMenu);
                continue;
            }
            paths.insert(title + " > " + commandLabel(entry));
        }
        if (title == "Run")
            addMode(title, modes::RunMenu);
    };
    for (const SMenuSpec& spec : MainMenus())
        addMenu(spec);
    addMenu(ReportMenu());
    addMenu(WindowMenu());
    const std::string trace = DocLabel(viewer::CTraceViewMenus::kMenuTitle);
    for (int item : viewer::TraceMenuItems()) {
        if (item == 0)
            continue;
        if (item == viewer::kHeadersSubmenu) {
            const viewer::STraceViewCommand* row = viewer::FindTraceViewCommand(33501);
            const std::string sub = trace + " > " + DocLabel(row ? row->text : "");
            paths.insert(sub);
            for (int header : viewer::TraceHeaderMenuItems())
                if (const viewer::STraceViewCommand* entry = viewer::FindTraceViewCommand(header))
                    paths.insert(sub + " > " + DocLabel(entry->text));
            continue;
        }
        if (const viewer::STraceViewCommand* row = viewer::FindTraceViewCommand(item))
            paths.insert(trace + " > " + DocLabel(row->text));
    }
    for (int item : TraceFilteringMenuItems())
        if (const viewer::STraceViewCommand* row = viewer::FindTraceViewCommand(item))
            paths.insert(trace + " > " + DocLabel(row->text));
    return paths;
}

std::string ReadDocFile(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// One name a page writes: an inline code span, or a line of a shell block.
struct SDocName
{
    int line = 0;
    std::string text;
    bool shellLine = false;
};

// The inline code spans of a Markdown text (a span may run over a line
// break inside its paragraph) and the lines of its sh, bash and shell
// blocks.
std::vector<SDocName> DocNames(const std::string& markdown)
{
    std::vector<SDocName> names;
    std::istringstream in(markdown);
    std::string line;
    int number = 0;
    bool fenced = false;
    bool shell = false;
    std::string open;  // a span not closed on its line
    int openLine = 0;
    while (std::getline(in, line)) {
        ++number;
        const size_t first = line.find_first_not_of(' ');
        if (first != std::string::npos && line.compare(first, 3, "```") == 0) {
            fenced = !fenced;
            const std::string language = fenced ? line.substr(first + 3) : "";
            shell = fenced && (language == "sh" || language == "bash" || language == "shell");
            open.clear();
            continue;
        }
        if (fenced) {
            if (shell && first != std::string::npos)
                names.push_back({number, line.substr(first), true});
            continue;
        }
        if (first == std::string::npos) {
            open.clear();  // a span never crosses a paragraph
            continue;
        }
        size_t at = 0;
        if (!open.empty()) {
            const size_t end = line.find('`');
            // A path cut after a '/' goes on without a blank.
            const std::string joint = open.back() == '/' ? "" : " ";
            if (end == std::string::npos) {
                open += joint + line.substr(first);
                continue;
            }
            names.push_back({openLine, open.substr(1) + joint + line.substr(first, end - first), false});
            open.clear();
            at = end + 1;
        }
        while (true) {
            const size_t start = line.find('`', at);
            if (start == std::string::npos)
                break;
            const size_t end = line.find('`', start + 1);
            if (end == std::string::npos) {
                open = "`" + line.substr(start + 1);
                openLine = number;
                break;
            }
            if (end > start + 1)
                names.push_back({number, line.substr(start + 1, end - start - 1), false});
            at = end + 1;
        }
    }
    return names;
}

std::vector<std::string> DocWords(const std::string& text)
{
    std::vector<std::string> words;
    std::istringstream in(text);
    for (std::string word; in >> word;) {
        if (word[0] == '#')
            break;  // a shell comment
        words.push_back(word);
    }
    return words;
}

// What the names are checked against: the tree, its programs and the
// program's menus.
struct SDocWorld
{
    fs::path root;
    std::set<std::string> rootEntries;   // of the tree, its build folders left out
    std::set<std::string> devCommands;   // of scripts/ostrelva-dev
    std::set<std::string> devOptions;    // of its commands, as its usage lists them
    std::set<std::string> scriptOptions; // the options the other scripts of scripts/ name
    std::set<std::string> programs;      // executables the tree's CMake files declare
    std::set<std::string> programOptions;
    std::set<std::string> serverOptions;
    std::set<std::string> menuPaths;

    static const SDocWorld& Get()
    {
        static const std::unique_ptr<SDocWorld> world = make();
        return *world;
    }

private:
    static std::unique_ptr<SDocWorld> make()
    {
        auto w = std::make_unique<SDocWorld>();
        const char* resources = std::getenv("OSTRELVA_RESOURCES");
        w->root = fs::path(resources ? resources : "").parent_path();
        std::error_code ec;
        for (const fs::directory_entry& entry : fs::directory_iterator(w->root, ec)) {
            const std::string name = entry.path().filename().string();
            if (name.rfind("build", 0) != 0 && name != ".git")
                w->rootEntries.insert(name);
        }
        const std::regex command(R"(^\s+([a-z][a-z-]*)\)\s+cmd_)");
        const std::regex option(R"(--[a-z][a-z-]*)");
        std::istringstream script(ReadDocFile(w->root / "scripts/ostrelva-dev"));
        for (std::string line; std::getline(script, line);) {
            std::smatch m;
            if (std::regex_search(line, m, command))
                w->devCommands.insert(m[1]);
            if (line.rfind("#   scripts/ostrelva-dev ", 0) == 0)
                for (std::sregex_iterator o(line.begin(), line.end(), option), end; o != end; ++o)
                    w->devOptions.insert(o->str());
        }
        for (const fs::directory_entry& entry : fs::directory_iterator(w->root / "scripts", ec)) {
            if (entry.path().filename() == "ostrelva-dev")
                continue;
            const std::string text = ReadDocFile(entry.path());
            for (std::sregex_iterator o(text.begin(), text.end(), option), end; o != end; ++o)
                w->scriptOptions.insert(o->str());
        }
        const std::regex program(R"((add_executable|ost_add_test|ost_add_folder_tests|ost_add_bench)\(\s*([A-Za-z0-9_.-]+))");
        for (auto it = fs::recursive_directory_iterator(w->root, ec); it != fs::recursive_directory_iterator();
             it.increment(ec)) {
            const std::string name = it->path().filename().string();
            if (it->is_directory() && (name.rfind("build", 0) == 0 || name == ".git")) {
                it.disable_recursion_pending();
                continue;
            }
            if (name != "CMakeLists.txt")
                continue;
            const std::string text = ReadDocFile(it->path());
            for (std::sregex_iterator m(text.begin(), text.end(), program), end; m != end; ++m)
                w->programs.insert((*m)[2]);
        }
        for (const COstrelvaWxApp::SCommandLineSwitch& option : COstrelvaWxApp::CommandLineSwitches())
            w->programOptions.insert(std::string("--") + option.name);
        w->programOptions.insert("--help");
        w->programOptions.insert("--version");
        // The server's options as its --help lists them.
        const fs::path server = fs::read_symlink("/proc/self/exe").parent_path() / "vantrel-server";
        if (FILE* out = ::popen(("'" + server.string() + "' --help 2>/dev/null").c_str(), "r")) {
            char buffer[4096];
            std::string usage;
            for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, out)) > 0;)
                usage.append(buffer, n);
            ::pclose(out);
            const std::regex option(R"(^\s+(--[a-z-]+))");
            std::istringstream lines(usage);
            for (std::string line; std::getline(lines, line);) {
                std::smatch m;
                if (std::regex_search(line, m, option))
                    w->serverOptions.insert(m[1]);
            }
        }
        w->menuPaths = MainWindowMenuPaths();
        return w;
    }
};

std::string OptionProblem(const std::string& word, const std::set<std::string>& options, const std::string& program)
{
    const std::string option = word.substr(0, word.find('='));
    return options.count(option) ? "" : program + " has no option " + option;
}

// Why a path of the tree is not there; "" when it is, or when the path is
// no path of the tree (a path of the user's machine, a pattern).
std::string TreePathProblem(const SDocWorld& w, std::string path)
{
    if (path.find_first_of("<*") != std::string::npos || path.find("://") != std::string::npos)
        return "";
    if (path.rfind("./", 0) == 0)
        path = path.substr(2);
    if (path.rfind("share/ostrelva/", 0) == 0)
        path = "resources/" + path.substr(15);  // the installation's copy of resources/
    const std::string top = path.substr(0, path.find('/'));
    if (!w.rootEntries.count(top))
        return "";
    std::error_code ec;
    return fs::exists(w.root / path, ec) ? "" : "no " + path + " in the tree";
}

// Why a command line does not run: an unknown script command, program or
// option; "" for lines of other programs.
std::string CommandProblem(const SDocWorld& w, const std::vector<std::string>& words)
{
    if (words.empty())
        return "";
    std::string first = words[0];
    if (first.rfind("./", 0) == 0)
        first = first.substr(2);
    if (first == "scripts/ostrelva-dev") {
        if (words.size() > 1 && !w.devCommands.count(words[1]))
            return "scripts/ostrelva-dev has no command " + words[1];
        for (size_t i = 2; i < words.size(); ++i)
            if (words[i].rfind("--", 0) == 0)
                if (std::string problem = OptionProblem(words[i], w.devOptions, first); !problem.empty())
                    return problem;
        return "";
    }
    if (first.rfind("scripts/", 0) == 0) {
        if (std::string problem = TreePathProblem(w, first); !problem.empty())
            return problem;
        for (size_t i = 1; i < words.size(); ++i)
            if (words[i].rfind("--", 0) == 0)
                if (std::string problem = OptionProblem(words[i], w.scriptOptions, first); !problem.empty())
                    return problem;
        return "";
    }
    std::string program = first;
    if (first.rfind("build/bin/", 0) == 0) {
        program = first.substr(10);
        if (!w.programs.count(program))
            return "the tree builds no program " + program;
    }
    const std::set<std::string>* options = program == "ostrelva"         ? &w.programOptions
                                           : program == "vantrel-server" ? &w.serverOptions
                                                                         : nullptr;
    for (size_t i = 1; options && i < words.size(); ++i)
        if (words[i].rfind("--", 0) == 0)
            if (std::string problem = OptionProblem(words[i], *options, program); !problem.empty())
                return problem;
    return "";
}

// Why a name a page writes is not the program's or the tree's; "" when it
// is, or when it is none of the kinds checked.
std::string DocNameProblem(const SDocWorld& w, const SDocName& name)
{
    const std::string text = name.text;
    if (name.shellLine) {
        const std::vector<std::string> words = DocWords(text);
        if (std::string problem = CommandProblem(w, words); !problem.empty())
            return problem;
        for (size_t i = 1; i < words.size(); ++i)
            if (words[i].find('/') != std::string::npos && words[i][0] != '-')
                if (std::string problem = TreePathProblem(w, words[i]); !problem.empty())
                    return problem;
        return "";
    }
    if (text.find(" > ") != std::string::npos) {
        const std::string path = DocMenuPath(text);
        return w.menuPaths.count(path) ? "" : "the main window has no menu entry " + path;
    }
    if (text.rfind("--", 0) == 0) {
        const std::string option = text.substr(0, text.find_first_of(" ="));
        return w.programOptions.count(option) || w.serverOptions.count(option) || w.devOptions.count(option) ||
                       w.scriptOptions.count(option)
                   ? ""
                   : "no program or script command has the option " + option;
    }
    const std::vector<std::string> words = DocWords(text);
    if (words.empty())
        return "";
    if (words[0] == "ostrelva" || words[0] == "vantrel-server" || words[0].rfind("scripts/", 0) == 0 ||
        words[0].rfind("./scripts/", 0) == 0 || words[0].rfind("build/bin/", 0) == 0)
        return CommandProblem(w, words);
    if (text.find('/') != std::string::npos && text.find_first_of("~$") != 0 && text[0] != '/')
        return TreePathProblem(w, text);
    return "";
}

// README.md and CONTRIBUTING.md, the manual's pages and the rooms' notes.
std::vector<fs::path> DocPages(const SDocWorld& w)
{
    std::vector<fs::path> pages;
    std::error_code ec;
    for (const char* folder : {"docs/manual", "docs/dev"})
        for (const fs::directory_entry& entry : fs::directory_iterator(w.root / folder, ec))
            if (entry.path().extension() == ".md")
                pages.push_back(entry.path());
    std::sort(pages.begin(), pages.end());
    pages.insert(pages.begin(), {w.root / "README.md", w.root / "CONTRIBUTING.md"});
    return pages;
}

TEST(DocumentedNames, TheCheckTellsTheProgramsNamesFromOthers)
{
    const SDocWorld& w = SDocWorld::Get();
    ASSERT_TRUE(fs::exists(w.root / "README.md")) << w.root;
    ASSERT_FALSE(w.serverOptions.empty()) << "vantrel-server --help listed no option";
    struct SCase
    {
        const char* text;
        bool shellLine;
        bool good;
    };
    const SCase cases[] = {
        // Menu paths: labels without '&', accelerators and trailing dots.
        {"File > Open", false, true},
        {"File > Opne", false, false},
        {"Help > Check for updates", false, true},
        {"File > New > Easy Data Capture Project", false, true},  // Easy Mode's entry
        {"Run > Advanced Device Emulation", false, true},         // Advance and Custom Mode's
        {"Report > Viewer Data Report", false, true},
        {"Trace > Show\\Hide Headers > Hide Repeated Headers", false, true},
        {"Trace > Show\\Hide Headers > Hide Some Headers", false, false},
        {"View > Toolbars > Sort  Toolbars", false, true},
        {"Window > Next", false, true},
        {"Trace > Show\\Hide None Ctrl Transfers", false, true},  // the trace's filtering items
        {"File > Save As RAM Format", false, false},              // the Trace menu's only
        {"Edit > Undo", false, false},  // a project window's own, not the main window's
        // Files of the tree, and of the installation (share/ostrelva is resources/).
        {"resources/udev/70-ostrelva.rules", false, true},
        {"resources/udev/71-ostrelva.rules", false, false},
        {"share/ostrelva/examples/automation/capture.py", false, true},
        {"resources/examples/UDD Scripts/", false, true},
        {"~/.local/share/ostrelva/SystemData/Cfg/Port.cfg", false, true},  // the user's, not checked
        {"tests/app/<folder>/", false, true},                              // a pattern
        // Commands, programs and options.
        {"./scripts/ostrelva-dev run", false, true},
        {"./scripts/ostrelva-dev launch", false, false},
        {"./scripts/ostrelva-dev clang-check --tests", false, true},
        {"./scripts/ostrelva-dev clang-check --test", false, false},
        {"--tests", false, true},  // an option of a script command
        {"scripts/include-circles", false, true},
        {"scripts/include-loops", false, false},
        {"scripts/include-circles --edges", false, true},
        {"scripts/include-circles --nodes", false, false},
        {"build/bin/ostrelva", false, true},
        {"build/bin/ostrelvo", false, false},
        {"ostrelva --regserver", false, true},
        {"ostrelva --register", false, false},
        {"vantrel-server --code-file FILE", false, true},
        {"--max-unproved", false, true},
        {"--max-unknown", false, false},
        {"python3 capture.py BLOCKS.dat BLOCK OUT.smp", false, true},  // not ours
        // Lines of shell blocks: commands, programs, files and comments.
        {"./scripts/ostrelva-dev test", true, true},
        {"./scripts/ostrelva-dev tests   # every test", true, false},
        {"sudo cp resources/udev/70-ostrelva.rules /etc/udev/rules.d/", true, true},
        {"sudo cp resources/udev/70-ostrelva.rule /etc/udev/rules.d/", true, false},
        {"sudo setcap cap_net_bind_service=ep build/bin/ostrelva", true, true},
        {"vantrel-server --code-file ~/.code --ports 2 # resources/none", true, true},
        {"vantrel-server --code ~/.code", true, false},
    };
    for (const SCase& c : cases) {
        const std::string problem = DocNameProblem(w, {1, c.text, c.shellLine});
        EXPECT_EQ(problem.empty(), c.good) << c.text << ": " << problem;
    }
}

TEST(DocumentedNames, SpansAndShellLinesAreFoundWhereAPageWritesThem)
{
    const std::string page = "# A page\n"
                             "Choose `File > Open` or\n"
                             "`View > Sample\n"
                             "File`, then `Trace > Search`.\n"
                             "\n"
                             "An open ` is no span\n"
                             "\n"
                             "```sh\n"
                             "./scripts/ostrelva-dev run   # `not a span`\n"
                             "```\n"
                             "```\n"
                             "SUBSYSTEM==\"usb\"\n"
                             "```\n"
                             "Last: `a` and ``, and a path cut `app/model/\n"
                             "ItemRows.h` on its way.\n";
    const std::vector<SDocName> names = DocNames(page);
    std::vector<std::pair<int, std::string>> found;
    for (const SDocName& name : names)
        found.emplace_back(name.line, (name.shellLine ? "$ " : "") + name.text);
    const std::vector<std::pair<int, std::string>> expected = {
        {2, "File > Open"},
        {3, "View > Sample File"},
        {4, "Trace > Search"},
        {9, "$ ./scripts/ostrelva-dev run   # `not a span`"},
        {14, "a"},
        {14, "app/model/ItemRows.h"},
    };
    EXPECT_EQ(found, expected);
}

TEST(DocumentedNames, EveryNameInBackticksOfThePagesExists)
{
    const SDocWorld& w = SDocWorld::Get();
    const std::vector<fs::path> pages = DocPages(w);
    ASSERT_GT(pages.size(), 30u) << "the manual's or the rooms' pages are missing from " << w.root / "docs";
    size_t names = 0;
    for (const fs::path& page : pages) {
        for (const SDocName& name : DocNames(ReadDocFile(page))) {
            ++names;
            const std::string problem = DocNameProblem(w, name);
            EXPECT_TRUE(problem.empty()) << fs::relative(page, w.root).string() << ":" << name.line << ": `"
                                         << name.text << "`: " << problem;
        }
    }
    EXPECT_GT(names, 100u);
}

// Every link and picture of the pages leads to a file of the tree (a page,
// a picture, an anchor's page).
TEST(DocumentedNames, TheLinksAndPicturesOfThePagesLeadToFilesOfTheTree)
{
    const SDocWorld& w = SDocWorld::Get();
    const std::regex link(R"(\]\(([^)\s]+)\))");
    size_t links = 0;
    for (const fs::path& page : DocPages(w)) {
        const std::string text = ReadDocFile(page);
        for (std::sregex_iterator m(text.begin(), text.end(), link), end; m != end; ++m) {
            const std::string target = (*m)[1];
            if (target.find("://") != std::string::npos || target[0] == '#')
                continue;
            ++links;
            const fs::path file = page.parent_path() / target.substr(0, target.find('#'));
            std::error_code ec;
            EXPECT_TRUE(fs::exists(file, ec)) << fs::relative(page, w.root).string() << ": " << target;
        }
    }
    EXPECT_GT(links, 50u);
}

TEST(DocumentedNames, TheManualNamesEveryEntryOfTheMainWindowsMenus)
{
    const SDocWorld& w = SDocWorld::Get();
    std::set<std::string> named;
    for (const fs::path& page : DocPages(w)) {
        if (page.parent_path().filename() != "manual")
            continue;
        for (const SDocName& name : DocNames(ReadDocFile(page)))
            if (!name.shellLine && name.text.find(" > ") != std::string::npos) {
                // An entry named names the submenus on its way too.
                std::string path = DocMenuPath(name.text);
                for (size_t cut; (cut = path.rfind(" > ")) != std::string::npos; path.erase(cut))
                    named.insert(path);
            }
    }
    ASSERT_GT(w.menuPaths.size(), 100u);
    for (const std::string& entry : w.menuPaths)
        EXPECT_TRUE(named.count(entry)) << "no page of docs/manual names `" << entry << "`";
}

} // namespace
