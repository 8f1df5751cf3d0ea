/*
 * Binds selected endpoints to the identifiers a script declares and writes the result back into
 * the script's text. CScriptEndpointsEditor::Edit compiles the script, pairs its declarations with
 * the picked records through Bind, and hands a CEndpointsBinding to the user interface. If the
 * user exchanged the two endpoints, WriteTransferRequirement replaces the declaration section and
 * leaves the rest of the file as it was. The section is found by positions from the compiled
 * model, so model and file content have to belong together.
 */
#include "app/hld/ScriptEndpointsEditor.h"

#include "asl/generator/ScriptEditor.h"
#include "asl/generator/WeftworkData.h"
#include "platform/ReplaceFile.h"

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sys/stat.h>
#include <unistd.h>

namespace scriptendpoints {

namespace {

// A script larger than this is not edited.
constexpr std::streamoff kMaxScriptSize = 16 << 20;

bool ReadScript(const CString& path, std::string& text)
{
    struct stat info {};
    // Checked before opening: a folder, a device or a file above 16 MiB (16 << 20 = 16777216
    // bytes) is turned down without reading it.
    if (::stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode) || info.st_size > kMaxScriptSize)
        return false;
    // Binary mode keeps the line ends as they are in the file, so text outside the replaced
    // section is written back unchanged.
    std::ifstream in(path.c_str(), std::ios::binary);
    if (!in)
        return false;
    text.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return !in.bad();
}

// Appends one line with its indent, a trailing blank and CR LF: one tab and "{" give tab, brace,
// blank, CR, LF.
void Line(std::string& out, int tabs, const std::string& text)
{
    out.append(static_cast<size_t>(tabs), '\t');
    out += text;
    out += " \r\n";
}

} // namespace

CString TypeWord(int configType)
{
    switch (configType) {
    case 1: return "Iso";
    case 2: return "Bulk";
    case 3: return "Interrupt";
    // Any other number has no word here and gives an empty text.
    default: return CString();
    }
}

CString DirectionWord(int direction)
{
    return direction == 1 ? CString("In") : direction == 2 ? CString("Out") : CString();
}

SEndpointRecord MakeRecord(int number, int configType, int maxPacketSize, int direction)
{
    // The id is left empty, because a picked endpoint has no identifier until Bind gives it one.
    SEndpointRecord record;
    record.number.Format("%i", number);
    record.type = TypeWord(configType);
    record.maxPacketSize.Format("%i", maxPacketSize);
    record.direction = DirectionWord(direction);
    return record;
}

// Pairs each declared identifier with a picked endpoint; everything but the id comes from the
// picked one. The result is empty when the counts differ or are neither 1 nor 2.
std::vector<SEndpointRecord> Bind(const std::vector<SEndpointRecord>& declared,
                                  const std::vector<SEndpointRecord>& picked)
{
    std::vector<SEndpointRecord> bound;
    if (declared.size() != picked.size())
        return bound;
    if (declared.size() == 1) {
        bound.push_back(picked[0]);
        bound[0].id = declared[0].id;
    } else if (declared.size() == 2) {
        // Looks for the picked endpoint with the direction of the first declaration. Declared In,
        // Out and picked 2 Out, 1 In give first = 1, so the result is 1 In, 2 Out.
        int first = -1;
        for (int i = 0; i < 2 && first < 0; ++i)
            if (picked[static_cast<size_t>(i)].direction.CompareNoCase(declared[0].direction.c_str()) == 0)
                first = i;
        // Without a match the picked order stays.
        if (first < 0)
            first = 0;
        bound.push_back(picked[static_cast<size_t>(first)]);
        bound.push_back(picked[static_cast<size_t>(1 - first)]);
        bound[0].id = declared[0].id;
        bound[1].id = declared[1].id;
    }
    return bound;
}

// Turns a line and column of the model into an offset in the text, or -1 if they do not fit it.
// Lines count from 1, and column 2 stands for the first character: in a line starting at offset
// 100, column 5 gives 100 + 5 - 2 = 103. The offset just past the last character is allowed.
int TextOffset(const std::string& text, int line, int column)
{
    if (line < 1 || column < 2)
        return -1;
    const int start = ScriptLineStart(text, line - 1);
    if (start < 0)
        return -1;
    const long offset = static_cast<long>(start) + column - 2;
    return offset <= static_cast<long>(text.size()) ? static_cast<int>(offset) : -1;
}

std::string RequirementBlock(int controlType, const std::vector<SEndpointRecord>& records)
{
    std::string out;
    Line(out, 0, "ProtocolTransferRequirement");
    Line(out, 0, "{");
    // Other control types get no USBControlTransfer part.
    if (controlType == 1 || controlType == 2) {
        Line(out, 1, "USBControlTransfer");
        Line(out, 1, "{");
        Line(out, 2, std::string("ControlType") + (controlType == 1 ? " = Class" : " = Vendor"));
        Line(out, 1, "}");
    }
    for (const SEndpointRecord& r : records) {
        Line(out, 1, "Endpoint = " + r.id.str());
        Line(out, 1, "{");
        Line(out, 2, "EndpointNumber =" + r.number.str());
        Line(out, 2, "EndpointType =" + r.type.str());
        Line(out, 2, "MaximumPacketSize =" + r.maxPacketSize.str());
        Line(out, 2, "Direction =" + r.direction.str());
        Line(out, 1, "}");
    }
    Line(out, 0, "");
    Line(out, 0, "}");
    return out;
}

std::string RewrittenScript(const std::string& text, const CWeftworkData& model,
                            const std::vector<SEndpointRecord>& records)
{
    int startLine = -1, startColumn = -1, endLine = -1, endColumn = -1;
    model.GetPosExtractSec(startLine, startColumn, endLine, endColumn);
    int definitionLine = -1, definitionColumn = -1;
    model.GetStartPosTransferDefinitionSec(definitionLine, definitionColumn);
    const int start = TextOffset(text, startLine, startColumn);
    const int end = TextOffset(text, definitionLine, definitionColumn);
    // An empty result stands for failure: a position was not found, or the section would end
    // before it starts.
    if (start < 0 || end < start)
        return {};
    // With start 40 and end 200, the characters 40 to 199 give way to the new block, and those
    // from 200 on follow it unchanged.
    return text.substr(0, static_cast<size_t>(start)) + RequirementBlock(model.m_nControlType, records) +
           text.substr(static_cast<size_t>(end));
}

// --- the editor's binding ------------------------------------------------------------------

CEndpointsBinding::CEndpointsBinding(std::vector<SEndpointRecord> records, int controlType)
    : m_records(std::move(records)), m_nControlType(controlType)
{
    // Labels are the choices on offer, cells the label shown in each row. They start out equal,
    // and the records do not change until Finish.
    for (size_t i = 0; i < m_records.size() && i < 2; ++i) {
        m_labels.push_back(Label(m_records[i]));
        m_cells.push_back(m_labels.back());
    }
}

CString CEndpointsBinding::Label(const SEndpointRecord& record)
{
    CString label;
    // The number is decimal text: "10" with direction "In" gives "0x0A (In)". Text without a
    // number counts as 0.
    label.Format("0x%.2X (%s)", static_cast<unsigned>(std::strtol(record.number.c_str(), nullptr, 10)) & 0xFFu,
                 record.direction.c_str());
    return label;
}

CString CEndpointsBinding::DataType(int r) const
{
    if (r < 0 || r >= static_cast<int>(m_cells.size()))
        return CString();
    // With control type 0, the first of two endpoints carries the command and the second the data;
    // a single endpoint is "Data".
    if (m_nControlType == 0)
        return r == 0 && m_records.size() >= 2 ? CString("Command") : CString("Data");
    if (m_nControlType == 1 || m_nControlType == 2)
        return "Data";
    return CString();
}

void CEndpointsBinding::ChooseLabel(int r, const CString& label)
{
    if (r < 0 || r >= static_cast<int>(m_cells.size()))
        return;
    const CString before = m_cells[static_cast<size_t>(r)];
    m_cells[static_cast<size_t>(r)] = label;
    // The other row takes the label this one gave up, so two different labels are never shown
    // twice. Choosing the same label again changes nothing.
    if (m_cells.size() == 2 && label != before)
        m_cells[static_cast<size_t>(1 - r)] = before;
}

bool CEndpointsBinding::HasSameEndpoints() const
{
    // The label holds number and direction, so 1 In and 1 Out count as different endpoints.
    return m_records.size() >= 2 && Label(m_records[0]).CompareNoCase(Label(m_records[1]).c_str()) == 0;
}

// Carries an exchange of the cells into the records. The ids stay in place and the other four
// fields swap, so each identifier gets the other endpoint.
void CEndpointsBinding::Finish()
{
    // Looking at row 0 is enough, since ChooseLabel changes both cells together.
    if (m_records.size() < 2 || m_cells[0] == m_labels[0])
        return;
    m_bModified = true;
    SEndpointRecord& a = m_records[0];
    SEndpointRecord& b = m_records[1];
    std::swap(a.number, b.number);
    std::swap(a.type, b.type);
    std::swap(a.maxPacketSize, b.maxPacketSize);
    std::swap(a.direction, b.direction);
    // Labels and cells start afresh from the swapped records, so a second call finds no difference
    // and does not swap back.
    m_labels = {Label(a), Label(b)};
    m_cells = m_labels;
}

// --- the editor ---------------------------------------------------------------------------

CString CScriptEndpointsEditor::Caption(const CString& path)
{
    std::string name = path.str();
    const size_t slash = name.find_last_of("/\\");
    if (slash != std::string::npos)
        name.erase(0, slash + 1);
    // Drops the last four characters as the extension, whatever they are: "folder/storage.abc"
    // gives "storage". A name shorter than four characters becomes empty.
    name.resize(name.size() >= 4 ? name.size() - 4 : 0);
    return CString(name) + kTitleSuffix;
}

int CScriptEndpointsEditor::Edit(IScriptEndpointsUi& ui)
{
    m_nModified = 0;
    CWeftworkData model;
    model.LoadAndCompileScript(m_strScriptPath, CString(), 0);
    model.UpdateAssignedEndpoints();
    const int n = model.GetEndPointNo();
    const std::vector<SEndpointRecord> none;
    // No record list counts as an empty one, which passes only for a script that declares no
    // endpoints.
    const std::vector<SEndpointRecord>& picked = m_pRecords ? *m_pRecords : none;
    if (static_cast<int>(picked.size()) != n) {
        CString message;
        message.Format(kCountMessage, n);
        ui.Message(message, CString());
        return kCancel;
    }
    std::vector<SEndpointRecord> declared;
    for (int i = 0; i < n; ++i) {
        const CEndPoint* e = model.GetEndPoint(i);
        declared.push_back({e->m_strId, e->m_strNumber, e->m_strType, e->m_strDirection, e->m_strMaxPacketSize});
    }
    CEndpointsBinding binding(Bind(declared, picked), model.m_nControlType);
    const int result = ui.RunEditor(binding, Caption(m_strScriptPath));
    // The flag is set by the binding's Finish, so RunEditor has to call it before returning.
    m_nModified = binding.IsModified() ? 1 : 0;
    // Close writes an exchange just as Assign does; only Cancel drops it.
    if (m_nModified && result != kCancel)
        WriteTransferRequirement(m_strScriptPath, binding.Records(), model, ui);
    return result;
}

// Returns 1 when the file was written, 0 without a message when it could not be read or its
// section was not found, and 2 after the read-only message.
int CScriptEndpointsEditor::WriteTransferRequirement(const CString& path, const std::vector<SEndpointRecord>& records,
                                                     const CWeftworkData& model, IScriptEndpointsUi& ui)
{
    std::string text;
    if (!ReadScript(path, text))
        return 0;
    const std::string rewritten = RewrittenScript(text, model, records);
    if (rewritten.empty())
        return 0;
    // The new content replaces the file through a file beside it; a file
    // marked read-only (no write permission for anyone, or none for us) is
    // refused first, since the replacement goes through its folder.
    struct stat info {};
    // A file whose state cannot be read any more is treated as read-only too.
    const bool readOnly = ::stat(path.c_str(), &info) != 0 || (info.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0 ||
                          ::access(path.c_str(), W_OK) != 0;
    if (readOnly ||
        !platform::WriteFileReplacing(path.c_str(), rewritten.data(), rewritten.size())) {
        ui.Message(CString(kReadOnlyHead) + path + kReadOnlyTail, kErrorCaption);
        return 2;
    }
    return 1;
}

} // namespace scriptendpoints
