/*
 * Composes pieces of ASL script text and puts them into the editor at offsets worked out from the
 * line and column positions that the model took from its last compile. The free functions build
 * single statements and entries as strings; CScriptTextWriter finds the place, selects a range and
 * replaces it. An edit can shift the text behind recorded positions, so SaveToTempAndRecompile has
 * to run before they are used again. OpenScript comes first, because it sets the temp path this
 * needs. For a new script WriteExtractionSection produces header, extraction section and decoding
 * skeleton in one call.
 */
#include "asl/generator/ScriptTextWriter.h"

#include "platform/ReplaceFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

namespace scripttext {

namespace {

// Indexed from 0 by a pending endpoint's m_nType, so 1 gives "Interrupt". The endpoints that
// CWeftworkData::AddSEndPoint builds from a compile count their types from 1 instead.
const char* const kTypes[] = {"Bulk", "Interrupt", "Iso"};
const char* const kDirections[] = {"Control", "In", "Out"};

std::string Quoted(const std::string& text)
{
    return "\"" + text + "\"";
}

} // namespace

// An empty high value means a single value: ("Reset", "0", "3") gives "Reset" , 0-3 while
// ("Reset", "0", "") gives "Reset" , 0.
std::string OptionEntry(const std::string& description, const std::string& low, const std::string& high)
{
    std::string entry = Quoted(description) + " , " + low;
    if (!high.empty())
        entry += "-" + high;
    return entry;
}

// Closes the bracket right after the first entry. Further values are later inserted between that
// entry and the ");" by WriteOptionText in NewValue mode.
std::string NewOptionFieldText(const std::string& fieldId, const std::string& entry)
{
    return fieldId + " = (" + kLineEnd + entry + ");" + kLineEnd;
}

// The leading semicolon separates the new entry from the value it follows. No line end is added,
// since the text already behind that value, such as ");", continues directly after it.
std::string FurtherOptionValueText(const std::string& entry)
{
    return std::string(";") + kLineEnd + "\t\t\t" + entry;
}

std::string AddFieldStatement(const SAddField& f)
{
    return f.id + " = AddField(" + f.startBit + " , " + f.length + " , " + Quoted(f.name) + " , " +
           Quoted(f.description) + " , " + Quoted(f.abbreviation) + ");";
}

std::string BitStuffStatement(const std::string& fieldId, const std::string& bit)
{
    return "BitStuff(" + fieldId + " , " + bit + ");";
}

// Type 1 with condition "A == 1" gives "if (A == 1) then" and an empty brace pair for the user to
// fill. A type outside 0 to 3 is treated like 0 and writes no keyword; an empty condition leaves
// out the brackets too.
std::string ConditionStatement(int type, const std::string& condition)
{
    static const char* const kKinds[] = {"", "if ", "else if ", "else "};
    std::string text = type >= 0 && type <= 3 ? kKinds[type] : "";
    if (!condition.empty())
        text += "(" + condition + ")";
    return text + " then " + kLineEnd + "{" + kLineEnd + "}" + kLineEnd;
}

std::string GetDataStatement(const std::string& id, const std::string& startBit, const std::string& length)
{
    return id + " = GetData(" + startBit + " , " + length + ");";
}

std::string RepeatStatement(const std::string& condition)
{
    return "Repeat " + condition + kLineEnd + "{" + kLineEnd + "}" + kLineEnd;
}

std::string RepeatCountStatement(const std::string& condition)
{
    return "Repeat Count = " + condition + kLineEnd + "{" + kLineEnd + "}" + kLineEnd;
}

// A header that is not a string goes in without quotes, so the script reads it as an expression
// and not as literal text.
std::string SetFieldTableHeaderStatement(const std::string& fieldId, const std::string& header, bool isString)
{
    return "SetFieldTableHeader(" + fieldId + "," + (isString ? Quoted(header) : header) + ");";
}

// The string form differs from SetFieldTableHeaderStatement: one blank goes inside the opening
// quote and one after the closing quote, so Pkt becomes (" Pkt" ).
std::string SetTableHeaderStatement(const std::string& header, bool isString)
{
    return "SetTableHeader(" + (isString ? "\" " + header + "\" " : header) + ");";
}

std::string SubFieldOfStatement(const std::string& fieldId, bool separated)
{
    return "SubFieldOf(" + fieldId + (separated ? ", Separated" : "") + ")" + kLineEnd + "{" + kLineEnd + "}" +
           kLineEnd;
}

} // namespace scripttext

using namespace scripttext;

namespace {

// The folder part of a path ("." when none).
std::string FolderOf(const std::string& path)
{
    // "a/b.asl" gives "a", "b.asl" gives ".", and "/b.asl" gives "/", because cutting at the slash
    // there would leave an empty path.
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

// The regular file's content, at most limit bytes; false when it cannot
// be read or is larger.
bool ReadScriptFile(const std::string& path, size_t limit, std::string& text)
{
    // O_NONBLOCK keeps the open from hanging on a FIFO that has no writer; the S_ISREG test below
    // then turns such a path down.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        return false;
    struct stat st{};
    // Checking the size first avoids reading a file that is already too large. A file of exactly
    // limit bytes is accepted.
    bool ok = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && static_cast<size_t>(st.st_size) <= limit;
    std::string content;
    while (ok) {
        char buffer[65536];
        const ssize_t n = ::read(fd, buffer, sizeof(buffer));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            ok = false;
            break;
        }
        if (n == 0)
            break;
        content.append(buffer, static_cast<size_t>(n));
        // Checked again while reading, because the file can grow after fstat reported its size.
        if (content.size() > limit)
            ok = false;
    }
    ::close(fd);
    // The caller's text is assigned after a complete read, so a failure halfway leaves it as it
    // was.
    if (ok)
        text = std::move(content);
    return ok;
}

} // namespace

int CScriptTextWriter::OpenScript()
{
    if (!m_pModel || !m_pEditor || m_pModel->m_strScriptPath.IsEmpty())
        return 0;
    const std::string path = m_pModel->m_strScriptPath.str();
    if (m_pModel->m_bNewScript) {
        // The file is written when the script is saved; here only whether
        // it could be: its folder takes new files and an existing file is
        // a writable regular file.
        struct stat st{};
        if (::stat(path.c_str(), &st) == 0) {
            if (!S_ISREG(st.st_mode) || ::access(path.c_str(), W_OK) != 0)
                return 0;
        }
        // Creating an entry in a folder takes both write and search permission. This matters for
        // an existing file as well, since saving writes a new file beside it and renames that over
        // it.
        if (::access(FolderOf(path).c_str(), W_OK | X_OK) != 0)
            return 0;
    } else {
        std::string text;
        if (!ReadScriptFile(path, MaxScriptSize, text))
            return 0;
        m_pEditor->SetScriptText(text);
    }
    // Folder "/tmp/w" and name "Hub" give "/tmp/w/~Hub.asl". An empty folder gets no slash, which
    // makes the path relative to the working directory instead of the root. This is set last, so
    // the earlier failure returns leave the old temp path in place.
    std::string folder = m_pModel->m_strTempDir.str();
    if (!folder.empty() && folder.back() != '/')
        folder += '/';
    m_pModel->m_strTempPath = CString(folder + "~" + m_pModel->m_strScriptName.str() + ".asl");
    return 1;
}

void CScriptTextWriter::WriteHeader()
{
    const std::string name = m_pModel->m_strScriptName.str();
    const std::string le = lineEnd();
    std::string text;
    text += std::string(kBanner) + le;
    text += "/*  " + name + "*/  " + le;
    text += std::string(kBanner) + le;
    text += le;
    text += std::string(kBanner) + le;
    text += std::string(kExtractionBanner) + le;
    text += std::string(kBanner) + le;
    text += std::string(kHeaderLine) + le;
    text += "ProtocolName = \" " + name + " \" " + le;
    m_pModel->m_strTextBuffer = CString(text);
    m_pEditor->SetScriptText(text);
    // The offset just behind the header, where WriteExtractionSection inserts the rest of the new
    // script.
    m_nInsertPos = static_cast<int>(text.size());
}

void CScriptTextWriter::WriteExtractionSection(const std::string& oldCommand)
{
    // Control type and command are copied before anything else, because the recompile below runs
    // UpdateAssignedEndpoints, which overwrites both in the model with what the script text says.
    const int control = m_pModel->m_nControlType;
    const std::string command = m_pModel->GetProtocolCommand().str();
    const bool isNew = m_pModel->m_bNewScript != 0;

    if (!isNew) {
        int line = -1, column = -1;
        m_pModel->GetStartPosProtocolCommandStatement(line, column);
        const int s = PositionToOffset(line, column);
        if (s != -1) {
            // The old command's length sets the range, so oldCommand has to be the text as it
            // stands in the script. Replacing it can shift everything behind it, hence the
            // recompile before the section positions are fetched.
            m_pEditor->SelectRange(s, s + static_cast<int>(oldCommand.size()));
            ReplaceSelection(command);
            SaveToTempAndRecompile();
        }
    } else {
        WriteHeader();
    }

    int startLine = -1, startColumn = -1, endLine = -1, endColumn = -1;
    m_pModel->GetPosExtractSec(startLine, startColumn, endLine, endColumn);
    // The rewritten range runs from the start of the extraction section up to the start of
    // ProtocolTransferDefinition. The definition itself stays, with the command already replaced
    // in it above.
    const int s = PositionToOffset(startLine, startColumn);
    int definitionLine = -1, definitionColumn = -1;
    m_pModel->GetStartPosTransferDefinitionSec(definitionLine, definitionColumn);
    const int e = PositionToOffset(definitionLine, definitionColumn);

    const std::string le = lineEnd();
    std::string t = "ProtocolTransferRequirement" + le + "{" + le;
    // Control types other than 1 (Class) and 2 (Vendor) write no USBControlTransfer block.
    if (control == 1 || control == 2) {
        t += "\tUSBControlTransfer" + le;
        t += "\t{" + le;
        t += std::string("\t\tControlType") + (control == 1 ? " = Class" : " = Vendor") + le;
        t += "\t}" + le;
    }
    for (const auto& endpoint : m_pModel->PendingEndPoints()) {
        const int type = endpoint->m_nType;
        const int direction = endpoint->m_nDirection;
        t += "\tEndpoint = " + endpoint->m_strId.str() + le;
        t += "\t{" + le;
        t += "\t\tEndpointNumber =" + endpoint->m_strNumber.str() + le;
        // A type or direction outside 0 to 2 leaves the value empty after the equals sign, which
        // keeps the index inside the tables.
        t += std::string("\t\tEndpointType =") + (type >= 0 && type <= 2 ? kTypes[type] : "") + le;
        t += "\t\tMaximumPacketSize =" + endpoint->m_strMaxPacketSize.str() + le;
        t += std::string("\t\tDirection =") + (direction >= 0 && direction <= 2 ? kDirections[direction] : "") + le;
        t += "\t}" + le;
    }
    t += le;
    t += "}" + le;
    // A new script has no transfer definition yet, so it is written here together with the closing
    // "End". An existing script keeps its own.
    if (isNew) {
        t += "ProtocolTransferDefinition" + le;
        t += "{" + le;
        if (!command.empty())
            t += "\tProtocolCommand = " + command + le;
        t += "}" + le;
        t += "End" + le;
        t += le;
    }

    m_pModel->DeleteAllListEndPoints();

    if (isNew) {
        // WriteHeader set m_nInsertPos to the end of its text, so the section lands directly
        // behind the header. The skeleton is appended afterwards because it reads the whole editor
        // text back.
        m_pEditor->SelectRange(m_nInsertPos, m_nInsertPos);
        ReplaceSelection(t);
        AppendDecodingSkeleton();
        return;
    }
    if (s != -1 && e != -1) {
        m_pEditor->SelectRange(s, e);
    } else {
        // A position the compile did not record: the section goes in at the
        // extraction start, or at the end of the text (after the header)
        // when that is unknown too; nothing the user selected is replaced.
        const int at = s != -1 ? s : static_cast<int>(m_pEditor->GetScriptText().size());
        m_pEditor->SelectRange(at, at);
    }
    ReplaceSelection(t);
}

void CScriptTextWriter::AppendDecodingSkeleton()
{
    const std::string le = lineEnd();
    std::string text = m_pEditor->GetScriptText();
    text += std::string(kBanner) + le;
    text += std::string(kDecodingBanner) + le;
    text += std::string(kDecodingHeader) + le;
    text += le;
    text += std::string(kMainBlockBanner) + le;
    text += "{" + le;
    text += le;
    text += "}" + le;
    text += "End";
    m_pModel->m_strTextBuffer = CString(text);
    m_pEditor->SetScriptText(text);
    // From here on WriteExtractionSection takes the rewrite path and OpenScript reads the file
    // instead of checking whether it could be created.
    m_pModel->m_bNewScript = 0;
}

void CScriptTextWriter::InsertTextAt(int start, int end, const std::string& text)
{
    // Holds the end of the replaced range as it was before the edit, not the end of the inserted
    // text.
    m_nInsertPos = end;
    m_pEditor->SelectRange(start, end);
    ReplaceSelection(text);
    m_pModel->m_strTextBuffer = CString(m_pEditor->GetScriptText());
}

int CScriptTextWriter::ReplaceSelection(const std::string& text)
{
    m_pEditor->ReplaceSelectedText(text);
    return 0;
}

int CScriptTextWriter::PositionToOffset(int line, int column) const
{
    if (line < 0 || !m_pEditor)
        return -1;
    const int start = m_pEditor->LineStartOffset(line - 1);
    if (start < 0)
        return -1;
    return start + column - 2;
}

bool CScriptTextWriter::WriteOptionText(int mode, const std::string& text, const COptionFieldValue* value)
{
    const std::string le = lineEnd();
    switch (mode) {
    case NewField: {
        int sl, sc, el, ec;
        m_pModel->GetPosDefOptionSec(sl, sc, el, ec);
        // The recorded end is where the EndOptions keyword begins, so the new field goes in ahead
        // of it, as the last one in the block.
        int p = PositionToOffset(el, ec);
        if (p >= 0) {
            InsertTextAt(p, p, text);
            return true;
        }
        m_pModel->GetPosDecodingStatement(sl, sc, el, ec);
        p = PositionToOffset(el, ec);
        if (p < 0)
            return false;
        // Without an options block, a complete one is built around the field at the end position
        // of the decoding statement.
        InsertTextAt(p, p, le + kOptionsBanner + le + "DefineOptions" + le + text + le + "EndOptions");
        return true;
    }
    case NewValue:
    case ModifyValue: {
        if (!value)
            return false;
        // Store writes -1 for a position that is not set, so a single value without an upper bound
        // is measured to the end of its low text.
        const bool hasHigh = value->m_nHighLine > 0 && value->m_nHighColumn > 0;
        const int end = hasHigh ? PositionToOffset(value->m_nHighLine, value->m_nHighColumn) + value->m_strHigh.GetLength()
                                : PositionToOffset(value->m_nLowLine, value->m_nLowColumn) + value->m_strLow.GetLength();
        if (end < 0)
            return false;
        if (mode == NewValue) {
            InsertTextAt(end, end, text);
            return true;
        }
        // The replaced range starts at the name and ends behind the last bound, so text has to be
        // a whole entry as OptionEntry composes it.
        const int start = PositionToOffset(value->m_nNameLine, value->m_nNameColumn);
        if (start < 0 || start > end)
            return false;
        InsertTextAt(start, end, text);
        return true;
    }
    default:
        // Other modes overwrite whatever is selected. Unlike InsertTextAt, this leaves
        // m_nInsertPos and the model's text buffer alone.
        ReplaceSelection(text);
        return true;
    }
}

bool CScriptTextWriter::WriteNewValidRange(const std::string& fieldId, const std::string& low, const std::string& high)
{
    const std::string le = lineEnd();
    std::string text = fieldId + " = (" + low + " , " + high + ");" + le;
    int sl, sc, el, ec;
    m_pModel->GetPosValidRangeSec(sl, sc, el, ec);
    int p = PositionToOffset(el, ec);
    // Without a ValidRanges block, one is composed around the range and placed behind the options
    // block, or behind the decoding statement when there are no options either.
    if (p < 0) {
        text = le + kRangesBanner + le + "ValidRanges" + le + text + le + "EndValidRanges";
        m_pModel->GetPosDefOptionSec(sl, sc, el, ec);
        p = PositionToOffset(el, ec);
        if (p >= 0) {
            // The recorded end is the start of the keyword, so its 10 characters are skipped: a
            // keyword at 200 puts the new block at 210.
            p += static_cast<int>(std::strlen("EndOptions"));
        } else {
            m_pModel->GetPosDecodingStatement(sl, sc, el, ec);
            p = PositionToOffset(el, ec);
        }
    }
    if (p < 0)
        return false;
    InsertTextAt(p, p, text);
    return true;
}

bool CScriptTextWriter::ModifyValidRange(const CValidRange& range, const std::string& low, const std::string& high)
{
    const int start = PositionToOffset(range.m_nLowLine, range.m_nLowColumn);
    const int highAt = PositionToOffset(range.m_nHighLine, range.m_nHighColumn);
    if (start < 0 || highAt < 0)
        return false;
    // Both bounds and the separator between them are replaced together. In "0 , 15" with the low
    // bound at 120 and the high one at 124, the range is 120 to 126.
    const int end = highAt + range.m_strHigh.GetLength();
    if (end < start)
        return false;
    InsertTextAt(start, end, low + " , " + high);
    return true;
}

bool CScriptTextWriter::InsertStatement(const std::string& statement)
{
    int sl, sc, el, ec;
    m_pModel->GetPosDecodingSec(sl, sc, el, ec);
    if (sl < 0 || el < 0)
        return false;
    int line = m_pEditor->CurrentLineNumber();
    if (line < sl)
        line = sl;
    if (line >= el)
        line = el - 1;
    const int at = m_pEditor->LineStartOffset(line);
    if (at < 0)
        return false;
    InsertTextAt(at, at, statement + "\r\n");
    return true;
}

int CScriptTextWriter::Recompile(int flag)
{
    const CString& path = flag ? m_pModel->m_strScriptPath : m_pModel->m_strTempPath;
    const int result = m_pModel->LoadAndCompileScript(path, m_pModel->m_strErrorLogPath, 1);
    // Both refreshes read the layout of the compile just made, so they have to follow it. This one
    // goes first because it also sets the script kind that the section positions depend on.
    m_pModel->UpdateAssignedEndpoints();
    m_pModel->UpdateDefineOptionAndValidRangeData();
    return result;
}

bool CScriptTextWriter::SaveToTempAndRecompile()
{
    const std::string text = m_pEditor->GetScriptText();
    // The result tells whether the copy was written; a script that compiles with errors still
    // gives true.
    if (m_pModel->m_strTempPath.IsEmpty() ||
        !platform::WriteFileReplacing(m_pModel->m_strTempPath.c_str(), text.data(), text.size()))
        return false;
    Recompile(0);
    return true;
}

bool CScriptTextWriter::SaveToScriptFile()
{
    // Neither the temp copy nor the recorded positions are touched here.
    const std::string text = m_pEditor->GetScriptText();
    return !m_pModel->m_strScriptPath.IsEmpty() &&
           platform::WriteFileReplacing(m_pModel->m_strScriptPath.c_str(), text.data(), text.size());
}
