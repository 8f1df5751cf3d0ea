/*
 * Holds the wizard's logic apart from its windows. Definition fields pass through
 * ValidateAndOpen(), which puts the script's paths into the model before the writer opens the
 * script. CExtractionState keeps rows, command texts and the model's pending endpoints side by
 * side: ReloadFromModel() fills them, Add(), Remove() and Modify() change them together, and
 * WriteOnNext() hands the outcome to the writer. CompileResultJump() reads line numbers back out
 * of the text CompileResultText() built, and StatementCommandIndex() yields the number
 * StatementOf() switches on.
 */
#include "asl/generator/WizardRules.h"

#include "asl/ErrorHandler.h"
#include "asl/ScriptLogName.h"
#include "platform/MessageBox.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <sys/stat.h>

namespace weftwork {

// For a step out of range the result is false and c keeps its old content. Otherwise c is reset
// first, so nothing from the step shown before remains.
bool StepControlsOf(int step, SStepControls& c)
{
    if (step < StepDefinition || step >= StepCount)
        return false;
    c = SStepControls{};
    c.intro = step == StepDefinition;
    c.endpoints = step == StepExtraction;
    c.toolbar = c.editor = step >= StepOptions;
    c.back = step >= StepOptions;
    // The two last steps set their own text for the Next button. The earlier ones keep the default
    // that SStepControls gives.
    if (step == StepRanges)
        c.nextText = kNextText;
    else if (step == StepStatements)
        c.nextText = kFinishText;
    return true;
}

// --- Protocol Definition ---------------------------------------------------------

namespace {

std::string lower(std::string s)
{
    // The unsigned char parameter matters: std::tolower is undefined for negative values, which a
    // plain char can hold for non-ASCII bytes.
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return std::tolower(c); });
    return s;
}

// Like the two checks below, it follows symbolic links and answers false whenever stat() fails, so
// a path that may not be read looks the same as a missing one.
bool isFolder(const std::string& path)
{
    struct stat st{};
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool exists(const std::string& path)
{
    struct stat st{};
    return ::stat(path.c_str(), &st) == 0;
}

bool isFile(const std::string& path)
{
    struct stat st{};
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// Puts exactly one slash between the parts when the folder lacks it: "/a" and "x" give "/a/x", and
// so does "/a/". An empty folder gives the bare name, not a path from the root.
std::string joined(std::string folder, const std::string& name)
{
    if (!folder.empty() && folder.back() != '/')
        folder += '/';
    return folder + name;
}

// A failure is dropped into ec without a message, and with no temporary folder set nothing
// happens. Callers go on to build the log path either way.
void createTempFolder(const CWeftworkData& model)
{
    std::error_code ec;
    if (!model.m_strTempDir.IsEmpty())
        std::filesystem::create_directories(model.m_strTempDir.str(), ec);
}

} // namespace

// Turns the model's single path back into the separate fields. For a new script the folder is the
// part before the first place where the name occurs: path "/a/x.asl" with name "x" gives location
// "/a/" and name "x". An existing script keeps its whole path in the location and leaves the name
// empty.
SDefinitionFields DefinitionFieldsOf(const CWeftworkData& model)
{
    SDefinitionFields f;
    const std::string path = model.m_strScriptPath.str();
    if (model.m_bNewScript) {
        const std::string name = model.m_strScriptName.str();
        const size_t at = name.empty() ? std::string::npos : path.find(name);
        f.location = at == std::string::npos ? path : path.substr(0, at);
        f.name = name;
        if (name.find(".asl") != std::string::npos && name.size() >= 4)
            f.name = name.substr(0, name.size() - 4);
        f.mode = CreateNew;
    } else {
        f.location = path;
        f.mode = LoadExisting;
    }
    return f;
}

// Splits a full path at its last slash: "/a/x.asl" becomes location "/a/" and name "x". A location
// without a slash, or one ending in a slash, has no file part to move, so just the mode changes.
void SwitchToCreate(SDefinitionFields& f)
{
    if (f.mode != LoadExisting)
        return;
    f.mode = CreateNew;
    const size_t k = f.location.rfind('/');
    if (k != std::string::npos && k + 1 < f.location.size()) {
        std::string name = f.location.substr(k + 1);
        const size_t ext = name.find(".asl");
        // The test for ext above 0 keeps a file called just ".asl" from ending up with an empty
        // name.
        if (ext != std::string::npos && ext > 0)
            name = name.substr(0, name.size() - 4);
        f.name = name;
        f.location = f.location.substr(0, k + 1);
    }
}

// The reverse of SwitchToCreate(): location "/a" and name "x" become "/a/x.asl" in the location.
// The name field itself is left as it was.
void SwitchToLoad(SDefinitionFields& f)
{
    if (f.mode != CreateNew)
        return;
    f.mode = LoadExisting;
    if (f.location.empty() || f.location.back() != '/')
        f.location += '/';
    f.location += f.name;
    if (f.location.find(".asl") == std::string::npos)
        f.location += ".asl";
}

// Returns 1 when the script is open and the wizard may go on, 0 to stay on the page. The model is
// filled in along the way, so after a 0 it may already hold the new mode, name or paths. In create
// mode f changes too: the name gains its extension and the location loses a trailing slash.
int ValidateAndOpen(SDefinitionFields& f, CWeftworkData& model, CScriptTextWriter& writer, std::string& title)
{
    if (f.mode == LoadExisting) {
        model.m_bNewScript = 0;
        model.m_strScriptPath = CString(f.location);
        std::string name;
        const size_t k = f.location.rfind('/');
        if (k != std::string::npos && k + 1 < f.location.size())
            name = f.location.substr(k + 1);
        else
            name = f.location;
        // Cuts at the last dot, so "a.b.asl" gives "a.b". The result names the script, its log
        // file and the title.
        if (const size_t dot = name.rfind('.'); dot != std::string::npos)
            name = name.substr(0, dot);
        model.m_strScriptName = CString(name);
        createTempFolder(model);
        model.m_strErrorLogPath = CString(joined(model.m_strTempDir.str(), name + ".txt"));
        if (!isFile(f.location)) {
            platform::ShowMessageBox("Can not find the script file.", "Error", MB_OK | MB_ICONEXCLAMATION);
            return 0;
        }
        writer.Recompile(1);
        if (!writer.OpenScript())
            return 0;
        title = name;
        return 1;
    }

    model.m_bNewScript = 1;
    // Stored before the extension is added, so the model keeps the name as typed while the path
    // and the title get ".asl".
    model.m_strScriptName = CString(f.name);
    // Compared in lower case so that "X.ASL" does not become "X.ASL.asl".
    if (lower(f.name).find(".asl") == std::string::npos)
        f.name += ".asl";
    std::string location = f.location;
    // The length test leaves the root folder "/" whole; without it the root would turn into an
    // empty location and be refused below.
    if (location.size() > 1 && location.back() == '/')
        location.pop_back();
    if (!isFolder(location)) {
        if (location.empty()) {
            platform::ShowMessageBox("Please specify proper path.", nullptr, MB_OK);
            return 0;
        }
        if (exists(location)) {
            // A file stands where the folder should.
            platform::ShowMessageBox("Cannot create directory.", nullptr, MB_OK);
            return 0;
        }
        if (platform::ShowMessageBox("The directory does not exist. Do you want to create the directory?", "Warning",
                                     MB_YESNO) != IDYES)
            return 0;
        std::error_code ec;
        std::filesystem::create_directories(location, ec);
        // The folder is looked up again after its creation, so the wizard goes on only if it is
        // really there.
        if (ec || !isFolder(location)) {
            platform::ShowMessageBox("Cannot create directory.", nullptr, MB_OK);
            return 0;
        }
    }
    f.location = location;
    const std::string path = joined(location, f.name);
    model.m_strScriptPath = CString(path);
    createTempFolder(model);
    model.m_strErrorLogPath = CString(joined(model.m_strTempDir.str(), asl::ScriptLogName(f.name)));
    // The file is replaced only when the script is saved.
    if (exists(path) &&
        platform::ShowMessageBox("File already exists, replace it?", "Warning", MB_YESNO | MB_ICONEXCLAMATION) != IDYES)
        return 0;
    if (!writer.OpenScript())
        return 0;
    title = f.name;
    return 1;
}

// --- Protocol Extraction ---------------------------------------------------------

const std::vector<std::string>& CExtractionState::TypeTexts()
{
    static const std::vector<std::string> texts = {"Bulk", "Interrupt", "Iso"};
    return texts;
}

// Holds the two directions a user can choose. Their indexes are one lower than the model's values,
// where 1 is In and 2 is Out.
const std::vector<std::string>& CExtractionState::DirectionTexts()
{
    static const std::vector<std::string> texts = {"In", "Out"};
    return texts;
}

CExtractionState::CExtractionState(CWeftworkData& model) : m_model(model)
{
    commands = {kControlTransfer, kDataStageOfControlTransfer};
}

// Presets for a first endpoint, Bulk and In. A control type of 1 or 2 in the model selects entry 0
// or 1 of the list; other values hide the list and leave its index at 0.
void CExtractionState::Init()
{
    id = "Endpoint1";
    number = "1";
    size = "64";
    typeIndex = 0;
    directionIndex = 0;
    const int control = m_model.m_nControlType;
    controlTypeShown = control == 1 || control == 2;
    controlTypeIndex = controlTypeShown ? control - 1 : 0;
}

bool CExtractionState::IsDescriptorScript() const
{
    return m_model.m_nScriptKind == CWeftworkData::KindDescriptors;
}

// Rebuilds rows, pending endpoints and commands in one pass over the model's endpoints, so right
// after it row i has its identifier at commands[i + 2], behind the two fixed transfers. Unsaved
// edits of the rows are lost.
void CExtractionState::ReloadFromModel()
{
    static const char* const kEngineTypes[] = {"Bulk", "Interrupt", "Iso"};
    static const char* const kDirections[] = {"Control", "In", "Out"};
    m_model.DeleteAllListEndPoints();
    rows.clear();
    selectedRow = -1;
    commands = {kControlTransfer, kDataStageOfControlTransfer};
    for (int i = 0; i < m_model.GetEndPointNo(); ++i) {
        const CEndPoint* e = m_model.GetEndPoint(i);
        SEndpointRow row;
        row.id = e->m_strId.str();
        row.number = e->m_strNumber.str();
        // The model counts types from 1, so type 2 reads entry 1, "Interrupt". A value outside the
        // table shows as an empty text instead of reading past its end.
        row.type = e->m_nType >= 1 && e->m_nType <= 3 ? kEngineTypes[e->m_nType - 1] : "";
        row.size = e->m_strMaxPacketSize.str();
        row.direction = e->m_nDirection >= 0 && e->m_nDirection <= 2 ? kDirections[e->m_nDirection] : "";
        rows.push_back(row);
        auto pending = std::make_unique<CEndPoint>();
        pending->m_strId = e->m_strId;
        pending->m_strNumber = e->m_strNumber;
        pending->m_strMaxPacketSize = e->m_strMaxPacketSize;
        // A pending endpoint holds its type counted from 0 but its direction unchanged. Add()
        // stores them in the same way, and the two have to stay alike.
        pending->m_nType = e->m_nType - 1;
        pending->m_nDirection = e->m_nDirection;
        m_model.PendingEndPoints().push_back(std::move(pending));
        commands.push_back(row.id);
    }
    // The first fixed command stays chosen when the model's command matches no entry.
    commandIndex = 0;
    const std::string current = m_model.GetProtocolCommand().str();
    for (size_t i = 0; i < commands.size(); ++i)
        if (commands[i] == current) {
            commandIndex = static_cast<int>(i);
            break;
        }
    updateControlTypeShown();
}

// The control type goes with the two fixed transfers and is hidden for an endpoint. A descriptor
// script leaves the flag as it is. commandIndex must be valid here; the callers either check it or
// set it to an existing entry first.
void CExtractionState::updateControlTypeShown()
{
    if (IsDescriptorScript())
        return;
    const std::string& command = commands[static_cast<size_t>(commandIndex)];
    controlTypeShown = command == kControlTransfer || command == kDataStageOfControlTransfer;
}

void CExtractionState::SelectCommand(int index)
{
    if (index < 0 || index >= static_cast<int>(commands.size()))
        return;
    commandIndex = index;
    updateControlTypeShown();
}

// Copies a row into the edit fields, where Modify() later takes the values from. An index out of
// range clears the selection but leaves the fields alone.
void CExtractionState::SelectRow(int row)
{
    if (row < 0 || row >= static_cast<int>(rows.size())) {
        selectedRow = -1;
        return;
    }
    selectedRow = row;
    const SEndpointRow& r = rows[static_cast<size_t>(row)];
    id = r.id;
    number = r.number;
    size = r.size;
    const auto& types = TypeTexts();
    // A text not among the choices, such as the direction "Control" or an empty type, leaves the
    // former index in place.
    if (auto it = std::find(types.begin(), types.end(), r.type); it != types.end())
        typeIndex = static_cast<int>(it - types.begin());
    const auto& directions = DirectionTexts();
    if (auto it = std::find(directions.begin(), directions.end(), r.direction); it != directions.end())
        directionIndex = static_cast<int>(it - directions.begin());
}

// Returns the message for the first row that conflicts with the edit fields, or an empty text.
// Identifiers must be unique, while a number may occur once for each direction: 1 In and 1 Out can
// stand together, a second 1 In cannot. skip leaves out the row being modified, and -1 compares
// with every row.
std::string CExtractionState::clash(int skip) const
{
    const std::string& direction = DirectionTexts()[static_cast<size_t>(directionIndex)];
    for (int i = 0; i < static_cast<int>(rows.size()); ++i) {
        if (i == skip)
            continue;
        const SEndpointRow& r = rows[static_cast<size_t>(i)];
        if (r.id == id)
            return kIdTakenMessage;
        if (r.number == number && r.direction == direction)
            return kRedefinitionMessage;
    }
    return {};
}

bool CExtractionState::Add()
{
    changed = 1;
    if (const std::string message = clash(-1); !message.empty()) {
        platform::ShowMessageBox(message.c_str(), nullptr, MB_OK);
        return false;
    }
    auto pending = std::make_unique<CEndPoint>();
    pending->m_strId = CString(id);
    pending->m_strNumber = CString(number);
    pending->m_strMaxPacketSize = CString(size);
    pending->m_nType = typeIndex;
    pending->m_nDirection = directionIndex + 1;
    SEndpointRow row{id, number, TypeTexts()[static_cast<size_t>(typeIndex)], size,
                     DirectionTexts()[static_cast<size_t>(directionIndex)]};
    auto& pendings = m_model.PendingEndPoints();
    // Modify() sets m_modifyIndex to put the endpoint back at its old place. A plain Add() finds
    // -1 there and appends. An index equal to the row count is allowed, since that is where a
    // removed last row belongs.
    if (m_modifyIndex >= 0 && m_modifyIndex <= static_cast<int>(rows.size())) {
        rows.insert(rows.begin() + m_modifyIndex, row);
        pendings.insert(pendings.begin() + std::min<size_t>(m_modifyIndex, pendings.size()), std::move(pending));
    } else {
        rows.push_back(row);
        pendings.push_back(std::move(pending));
    }
    commands.push_back(id);
    return true;
}

void CExtractionState::Remove()
{
    changed = 1;
    const int mark = selectedRow;
    if (mark < 0 || mark >= static_cast<int>(rows.size()))
        return;
    rows.erase(rows.begin() + mark);
    // The row's identifier among the commands (after the two fixed ones).
    const int entry = mark + 2;
    // The choice is moved before the entry is erased, so that commandIndex does not point at a
    // different command or past the end.
    if (commandIndex == entry) {
        commandIndex = 0;
        updateControlTypeShown();
    }
    if (entry < static_cast<int>(commands.size())) {
        commands.erase(commands.begin() + entry);
        // Entries behind the erased one move up by one, so the chosen command follows: with entry
        // 3 erased, index 4 becomes 3.
        if (commandIndex > entry)
            --commandIndex;
    }
    auto& pendings = m_model.PendingEndPoints();
    if (mark < static_cast<int>(pendings.size()))
        pendings.erase(pendings.begin() + mark);
    selectedRow = -1;
}

// Replaces the selected row by removing it and adding the edit fields at the same position. The
// conflict check runs first with this row left out, so a refused change leaves the list untouched
// and the Add() below has no conflict left to find.
bool CExtractionState::Modify()
{
    const int row = selectedRow;
    if (row < 0 || row >= static_cast<int>(rows.size()))
        return false;
    if (const std::string message = clash(row); !message.empty()) {
        platform::ShowMessageBox(message.c_str(), nullptr, MB_OK);
        return false;
    }
    const std::string keptId = id, keptNumber = number, keptSize = size;
    const int keptType = typeIndex, keptDirection = directionIndex;
    // Read before Remove(), which sets the command back to the first entry when it erases the
    // chosen one.
    const bool wasCommand = commandIndex == row + 2;
    Remove();
    id = keptId;
    number = keptNumber;
    size = keptSize;
    typeIndex = keptType;
    directionIndex = keptDirection;
    m_modifyIndex = row;
    Add();
    // Back to -1, or the next plain Add() would insert at this row instead of appending.
    m_modifyIndex = -1;
    // The modified endpoint's identifier went to the end of the commands;
    // it stays the command when it was.
    if (wasCommand)
        SelectCommand(static_cast<int>(commands.size()) - 1);
    // Remove() cleared the selection; restoring it lets the user modify the same row again.
    selectedRow = row;
    return true;
}

// Carries the choices into the model and has the script section rewritten when something changed.
// A descriptor script has no such choices and passes straight through. The result is 1 in both
// cases.
int CExtractionState::WriteOnNext(CScriptTextWriter& writer)
{
    if (IsDescriptorScript())
        return 1;
    // Copied before the model takes the new command, because the writer is given the old one.
    std::string oldCommand = m_model.GetProtocolCommand().str();
    const std::string& command = commands[static_cast<size_t>(commandIndex)];
    if (command != oldCommand) {
        m_model.SetProtocolCommand(CString(command));
        changed = 1;
    }
    if (controlTypeShown) {
        // The list counts from 0 and the model from 1, with 0 in the model meaning that no control
        // type applies.
        if (m_model.m_nControlType != controlTypeIndex + 1) {
            m_model.m_nControlType = controlTypeIndex + 1;
            changed = 1;
        }
    } else {
        m_model.m_nControlType = 0;
        changed = 1;
    }
    if (changed)
        writer.WriteExtractionSection(oldCommand);
    m_model.DeleteAllListEndPoints();
    return 1;
}

// --- Compile result ----------------------------------------------------------------

std::string CompileResultText(const CErrorHandler* errors, const std::string& scriptName)
{
    // A null handler counts as no errors, so the text is then the title and a summary with 0
    // errors.
    const int n = errors ? errors->GetNumberOfErrors() : 0;
    std::string text = kCompileResultTitle;
    for (int i = 0; i < n; ++i) {
        char line[48];
        std::snprintf(line, sizeof line, "Line %d: ", errors->GetErrorLineNumber(i));
        text += "\r\n";
        text += line;
        text += errors->GetErrorString(i).str();
    }
    char summary[48];
    std::snprintf(summary, sizeof summary, " - %d Error(s)", n);
    text += "\r\n\"" + scriptName + "\"" + summary;
    return text;
}

int CompileResultJump(const std::string& paneText, int l)
{
    std::vector<std::string> lines;
    size_t start = 0;
    while (true) {
        const size_t end = paneText.find('\n', start);
        std::string line = paneText.substr(start, end == std::string::npos ? std::string::npos : end - start);
        // CompileResultText() separates lines with "\r\n", so the carriage return left by the
        // split at '\n' is taken off.
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        lines.push_back(line);
        if (end == std::string::npos)
            break;
        start = end + 1;
    }
    const int c = static_cast<int>(lines.size());
    // Leaves out the first and the last line, which hold the title and the summary. With two
    // errors the text has four lines, and 1 and 2 are accepted.
    if (l < 1 || l >= c - 1)
        return 0;
    std::string line = lines[static_cast<size_t>(l)].substr(0, 1000);
    if (line.rfind("Line", 0) != 0 || line.size() <= 5)
        return 0;
    const size_t colon = line.find(':', 5);
    if (colon == std::string::npos)
        return 0;
    const std::string digits = line.substr(5, colon - 5);
    int n = 0;
    for (char ch : digits) {
        if (ch < '0' || ch > '9')
            break;
        // Tested before the multiplication: at most 100000000 goes through, and ten times that
        // plus 9 still fits in a 32-bit int.
        if (n > 100000000)
            return 0;
        n = n * 10 + (ch - '0');
    }
    return n > 0 ? n : 0;
}

bool ShowLineTargets(int line, int& scrollTo, int& select)
{
    if (line <= 0)
        return false;
    scrollTo = line < 6 ? 0 : line - 5;
    select = line - 1;
    return true;
}

// --- Decoding statements ------------------------------------------------------------

const std::vector<std::string>& StatementCommands()
{
    // The positions are the case numbers in StatementOf(), so an entry inserted or moved here
    // needs the same change there. The blank at the end of "Conditions " does no harm, because the
    // search ignores blanks.
    static const std::vector<std::string> names = {"AddField",     "BitStuff",           "Conditions ",
                                                   "GetData",      "Repeat",             "Repeat Count",
                                                   "SetFieldTableHeader", "SetTableHeader", "SubFieldOf"};
    return names;
}

namespace {

std::string withoutBlanks(const std::string& s)
{
    std::string out;
    for (char c : s)
        if (c != ' ')
            out += c;
    return out;
}

} // namespace

// Blanks are removed from both sides before comparing, so "RepeatCount" and "Repeat Count" both
// give 5. Upper and lower case still count, and an unknown text gives -1.
int StatementCommandIndex(const std::string& text)
{
    const std::string key = withoutBlanks(text);
    const auto& names = StatementCommands();
    for (size_t i = 0; i < names.size(); ++i)
        if (withoutBlanks(names[i]) == key)
            return static_cast<int>(i);
    return -1;
}

// Builds the script text for a command number from StatementCommandIndex(). The inputs are taken
// by slot and passed on unchecked. A number outside 0 to 8, including the -1 for an unknown
// command, gives an empty text.
std::string StatementOf(int command, const SStatementInputs& in)
{
    using namespace scripttext;
    const std::string* v = in.inputs;
    switch (command) {
    case 0:
        return AddFieldStatement({in.fieldId, v[0], v[1], v[2], v[3], v[4]});
    case 1:
        return BitStuffStatement(in.fieldId, v[1]);
    case 2:
        // The choices 0 to 2 are passed on as 1 to 3. With nothing chosen, or an index beyond
        // these, the type is 0.
        return ConditionStatement(in.conditionType >= 0 && in.conditionType <= 2 ? in.conditionType + 1 : 0, v[0]);
    case 3:
        return GetDataStatement(in.fieldId, v[0], v[1]);
    case 4:
        return RepeatStatement(v[0]);
    case 5:
        return RepeatCountStatement(v[0]);
    case 6:
        // Takes its text from slot 1, as BitStuff does, while the table header below takes it from
        // slot 0.
        return SetFieldTableHeaderStatement(in.fieldId, v[1], in.headerIsString);
    case 7:
        return SetTableHeaderStatement(v[0], in.headerIsString);
    case 8:
        return SubFieldOfStatement(in.fieldId, in.separated);
    default:
        return {};
    }
}

} // namespace weftwork
