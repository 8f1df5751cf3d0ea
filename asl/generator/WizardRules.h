// The rules of the script generator's wizard, below its windows: which
// controls of the form each step shows, the Protocol Definition page's
// fields and its check before a script opens, the Protocol Extraction
// page's endpoint rows and protocol command, the compile-result pane's
// text and the line a click on it jumps to, and the decoding statement of
// each command of the Decoding Statements page. The pages mirror these
// states in their controls; every question goes through
// platform::ShowMessageBox.
#pragma once

#include "asl/generator/ScriptTextWriter.h"
#include "asl/generator/WeftworkData.h"

#include <string>
#include <vector>

class CErrorHandler;

namespace weftwork {

enum WizardStep : int
{
    StepDefinition = 0,
    StepExtraction = 1,
    StepOptions = 2,
    StepRanges = 3,
    StepStatements = 4,
    StepCount = 5
};

inline constexpr const char* kNextText = "&Next >>";
inline constexpr const char* kFinishText = "&Finish";
inline constexpr const char* kBackText = "<< &Back";

// What a step shows of the form; nextText null leaves the button's text.
struct SStepControls
{
    bool intro = false;
    bool toolbar = false;
    bool editor = false;  // the margin, the editor and the compile-result pane
    bool endpoints = false;
    bool back = false;
    const char* nextText = nullptr;
};
// False (nothing to change) for a value that is no step.
bool StepControlsOf(int step, SStepControls& controls);

// --- Protocol Definition ---------------------------------------------------------

enum DefinitionMode : int
{
    CreateNew = 0,
    LoadExisting = 1
};

struct SDefinitionFields
{
    int mode = CreateNew;
    std::string name;
    std::string location;
};

// The page's fields for the model's script: a new script shows its folder
// and its name without ".asl", an existing one its path.
SDefinitionFields DefinitionFieldsOf(const CWeftworkData& model);
// "Create new script" chosen while loading: the path splits into folder
// and name.
void SwitchToCreate(SDefinitionFields& fields);
// "Load existing script" chosen while creating: folder and name join into
// a path ending in ".asl".
void SwitchToLoad(SDefinitionFields& fields);
// The check of Next on the first step: points the model at the script (a
// new one or an existing file), asks what must be asked, and opens it in
// the writer's editor. 1 to go on (title then holds the document's
// title), 0 to stay. Nothing is created or truncated on disk but the
// folders the user agreed to.
int ValidateAndOpen(SDefinitionFields& fields, CWeftworkData& model, CScriptTextWriter& writer, std::string& title);

// --- Protocol Extraction ---------------------------------------------------------

inline constexpr const char* kControlTransfer = "USBControlTransfer";
inline constexpr const char* kDataStageOfControlTransfer = "DataStageOfUSBControlTransfer";
inline constexpr const char* kIdTakenMessage =
    "This Endpoint ID is currently assigned to another Endpoint\n\rPlease change the ID name.";
inline constexpr const char* kRedefinitionMessage =
    "Redefinition of Endpoint number\n\rTwo Endpoint structures have same Endpoint number;So direction of them must "
    "be different.";

struct SEndpointRow
{
    std::string id, number, type, size, direction;
};

// The endpoint list, the input fields, the protocol command list and the
// control type of the Protocol Extraction page. The pending endpoints are
// the model's, one per row.
class CExtractionState
{
public:
    static const std::vector<std::string>& TypeTexts();       // item data 0, 1, 2
    static const std::vector<std::string>& DirectionTexts();  // item data 1, 2

    explicit CExtractionState(CWeftworkData& model);

    // The page's first show: the default inputs and the control type list
    // from the model.
    void Init();
    // A descriptor-decoding script: the endpoint inputs are disabled and
    // the protocol command and control type are hidden.
    bool IsDescriptorScript() const;
    // Rows, pending endpoints and protocol commands afresh from the last
    // compile; the model's command selected (the first entry when none).
    void ReloadFromModel();
    void SelectCommand(int index);
    // Copies a row into the inputs; -1 clears the selection.
    void SelectRow(int row);
    // False, after the message, when the inputs clash with a row.
    bool Add();
    // Removes the selected row (nothing without one).
    void Remove();
    bool Modify();
    // Next: rewrites the extraction section when anything changed; 1.
    int WriteOnNext(CScriptTextWriter& writer);

    // The inputs (type and direction as combo indexes).
    std::string id, number, size;
    int typeIndex = 0, directionIndex = 0;
    std::vector<SEndpointRow> rows;
    int selectedRow = -1;
    std::vector<std::string> commands;
    int commandIndex = 0;
    bool controlTypeShown = false;
    int controlTypeIndex = 0;  // 0 Class, 1 Vendor
    int changed = 0;

private:
    // The message of a clash with a row other than skip; empty when none.
    std::string clash(int skip) const;
    void updateControlTypeShown();

    CWeftworkData& m_model;
    int m_modifyIndex = -1;
};

// --- Compile result ----------------------------------------------------------------

inline constexpr const char* kCompileResultTitle = "------------- Compile result -------------";
// The pane's text: the title, one "Line %d: %s" line per error, and the
// summary with the script's name and the number of errors.
std::string CompileResultText(const CErrorHandler* errors, const std::string& scriptName);
// The script line a click on pane line l (from 0) of the text jumps to; 0
// for none (the title, the summary, a line that names no line).
int CompileResultJump(const std::string& paneText, int line);
// The 0-based editor lines ShowLine selects for line n (from 1): first the
// line that brings up to five lines above into view, then line n itself;
// false for n < 1.
bool ShowLineTargets(int line, int& scrollTo, int& select);

// --- Decoding statements ------------------------------------------------------------

// The command names as the command list shows them.
const std::vector<std::string>& StatementCommands();
// The index (0 to 8) of a command by its text, the list's blanks ignored;
// -1 for none.
int StatementCommandIndex(const std::string& text);

struct SStatementInputs
{
    std::string fieldId;  // the identifier combo, or the value list's text
    std::string inputs[6];
    int conditionType = -1;  // the value list of Conditions: 0 if, 1 else if, 2 else
    bool headerIsString = true;
    bool separated = false;
};
// The statement of command index; empty outside 0 to 8.
std::string StatementOf(int command, const SStatementInputs& in);

} // namespace weftwork
