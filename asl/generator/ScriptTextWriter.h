// CScriptTextWriter: writes the generator's texts into the script editor:
// the header and protocol extraction section of a new script, the rewrite
// of an existing script's extraction section, the decoding skeleton,
// option fields, valid ranges and decoding statements, each at the place
// that the model's last compile recorded. It saves the text to the temp
// copy (and recompiles it) and to the script file.
//
// Every line the writer composes ends in space, CR, LF, except where a
// text below says otherwise.
#pragma once

#include "asl/generator/ScriptEditor.h"
#include "asl/generator/WeftworkData.h"

#include <string>

namespace scripttext {

inline constexpr const char* kLineEnd = " \r\n";
inline constexpr const char* kBanner = "/*=============================*/";
inline constexpr const char* kExtractionBanner = "/* Protocol Extraction Section */";
inline constexpr const char* kDecodingBanner = "/*==== Decoding Section ======*/";
inline constexpr const char* kMainBlockBanner = "/*========= Main Block ===========*/";
inline constexpr const char* kOptionsBanner = "/*==== DefineOptions block ====*/";
inline constexpr const char* kRangesBanner = "/*==== ValidRanges block ===*/";
inline constexpr const char* kHeaderLine = "[ProductName = QELT]";
inline constexpr const char* kDecodingHeader = "[Decoding]";

// The option entry: the description in double quotes, " , ", then the low
// value, or low "-" high for a range of values.
std::string OptionEntry(const std::string& description, const std::string& low, const std::string& high = {});
// A new option field as the Define Options page gives it.
std::string NewOptionFieldText(const std::string& fieldId, const std::string& entry);
// A further value of an existing field.
std::string FurtherOptionValueText(const std::string& entry);

// The decoding statements (without the CR LF the placement adds).
struct SAddField
{
    std::string id, startBit, length, name, description, abbreviation;
};
std::string AddFieldStatement(const SAddField& field);
std::string BitStuffStatement(const std::string& fieldId, const std::string& bit);
// type: 0 none, 1 if, 2 else if, 3 else.
std::string ConditionStatement(int type, const std::string& condition);
std::string GetDataStatement(const std::string& id, const std::string& startBit, const std::string& length);
std::string RepeatStatement(const std::string& condition);
std::string RepeatCountStatement(const std::string& condition);
std::string SetFieldTableHeaderStatement(const std::string& fieldId, const std::string& header, bool isString);
std::string SetTableHeaderStatement(const std::string& header, bool isString);
std::string SubFieldOfStatement(const std::string& fieldId, bool separated);

} // namespace scripttext

class CScriptTextWriter
{
public:
    enum OptionMode : int
    {
        NewField = 0,
        NewValue = 1,
        ModifyValue = 2
    };

    CScriptTextWriter() = default;
    CScriptTextWriter(IScriptEditor* editor, CWeftworkData* model) : m_pEditor(editor), m_pModel(model) {}

    void SetEditor(IScriptEditor* editor) { m_pEditor = editor; }
    void SetModel(CWeftworkData* model) { m_pModel = model; }
    int GetInsertPosition() const { return m_nInsertPos; }

    // A new script: whether its file can be created in its folder (nothing
    // is created or truncated until the script is saved). An existing
    // script: its text (a regular file, at most MaxScriptSize bytes) goes
    // into the editor. Sets the temp copy path. 0 on failure, nothing
    // changed then.
    int OpenScript();
    static constexpr size_t MaxScriptSize = 16u << 20;

    // The header of a new script as the whole text.
    void WriteHeader();
    // Writes (new script) or rewrites (existing script) the extraction
    // section from the model's control type, protocol command and pending
    // endpoints; oldCommand is the protocol command before the change.
    void WriteExtractionSection(const std::string& oldCommand);
    // Appends the decoding section of a new script; the script is no
    // longer new.
    void AppendDecodingSkeleton();
    // Replaces [start, end) with text.
    void InsertTextAt(int start, int end, const std::string& text);
    // Places option text: a new field (the page's text), a further value
    // after value, or the option entry replacing value. False when the
    // place is unknown (nothing written then).
    bool WriteOptionText(int mode, const std::string& text, const COptionFieldValue* value);
    // A new valid range, in the ValidRanges block (made when missing).
    bool WriteNewValidRange(const std::string& fieldId, const std::string& low, const std::string& high);
    // The bounds of an existing range.
    bool ModifyValidRange(const CValidRange& range, const std::string& low, const std::string& high);
    // A decoding statement (CR LF appended) at the start of the line after
    // the caret's line, kept inside the main block. False without a main
    // block.
    bool InsertStatement(const std::string& statement);
    int ReplaceSelection(const std::string& text);
    // The offset of a recorded position; -1 when absent.
    int PositionToOffset(int line, int column) const;

    // Compiles the script file (flag 1) or the temp copy (0) and refreshes
    // the model.
    int Recompile(int flag);
    // Writes the text to the temp copy, then Recompile(0). False when the
    // copy could not be written (the compile then did not run).
    bool SaveToTempAndRecompile();
    // Saves the text as the script file: a new file beside it renamed over
    // it, keeping its mode. False (the old file unchanged) on failure.
    bool SaveToScriptFile();

private:
    std::string lineEnd() const { return scripttext::kLineEnd; }

    int m_nInsertPos = 0;
    IScriptEditor* m_pEditor = nullptr;
    CWeftworkData* m_pModel = nullptr;
};
