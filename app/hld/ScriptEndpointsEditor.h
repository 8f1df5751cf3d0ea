// CScriptEndpointsEditor: binds the endpoints a user picked for a decoding
// script to the endpoint identifiers the script declares, lets the user
// change the binding (the Endpoints Editor, through IScriptEndpointsUi),
// and rewrites the script's ProtocolTransferRequirement block from the
// bound endpoints. Only scripts that declare one or two endpoints are
// edited.
//
// The block is written with the words the script compiler reads: types
// "Bulk", "Interrupt", "Iso"; directions "In", "Out". Positions are the
// compiler's (line from 1; column 2 more than the characters before the
// token on its line, whatever ends the lines). The file is replaced
// through a new file beside it (its mode kept); a file the user may not
// write keeps its content.
#pragma once

#include "platform/CString.h"

#include <string>
#include <vector>

class CWeftworkData;

namespace scriptendpoints {

inline constexpr const char* kCountMessage = "Please select %d Endpoint from Endpoint list";
inline constexpr const char* kSameEndpoints = "Both Endpoints have same Direction and Number.";
inline constexpr const char* kErrorCaption = "Error";
inline constexpr const char* kHint = "Please click on cells to edit information";
inline constexpr const char* kTitleSuffix = " Endpoints Editor";
inline constexpr const char* kReadOnlyHead = "File ";
inline constexpr const char* kReadOnlyTail = " is read only.\rFor edit Endpoints, Please remove read only attribute.";

// Dialog results.
constexpr int kClose = 1;
constexpr int kCancel = 2;
constexpr int kAssign = 3;

// One endpoint as the editor shows and writes it: decimal number and size,
// the type and direction words of the language.
struct SEndpointRecord
{
    CString id;
    CString number;
    CString type;
    CString direction;
    CString maxPacketSize;
    bool operator==(const SEndpointRecord&) const = default;
};

// The type word of an endpoint configuration type code (1 isochronous, 2
// bulk, 3 interrupt); empty for another code.
CString TypeWord(int configType);
// The direction word of a direction code (1 IN, 2 OUT); empty otherwise.
CString DirectionWord(int direction);
// The record of a configured endpoint.
SEndpointRecord MakeRecord(int number, int configType, int maxPacketSize, int direction);

// The picked records bound to the script's declared endpoints (one or
// two; any other count gives an empty list): with one, the picked record
// takes the identifier; with two, the first picked record whose direction
// is the first declared endpoint's (case ignored) takes the first
// identifier and comes first, the other the second; when neither matches,
// they take the identifiers in order.
std::vector<SEndpointRecord> Bind(const std::vector<SEndpointRecord>& declared,
                                  const std::vector<SEndpointRecord>& picked);

// The offset of a compiler position in text (its line's start plus column
// - 2, lines ending in LF, CR LF or CR); -1 when it lies outside the text.
int TextOffset(const std::string& text, int line, int column);

// The ProtocolTransferRequirement block of the bound records; control type
// 1 (Class) and 2 (Vendor) add the control transfer lines. Every line ends
// in space, CR, LF.
std::string RequirementBlock(int controlType, const std::vector<SEndpointRecord>& records);

// The script text with the block from the model's extraction start to its
// ProtocolTransferDefinition replaced by the records' block; empty when
// the model knows neither position.
std::string RewrittenScript(const std::string& text, const CWeftworkData& model,
                            const std::vector<SEndpointRecord>& records);

// What the Endpoints Editor shows and changes: rows 1 and 2 of its grid
// are the bound records; the "Endpoint No." cells choose among the labels,
// and choosing the other label in one row gives the other row the first
// one's.
class CEndpointsBinding
{
public:
    CEndpointsBinding(std::vector<SEndpointRecord> records, int controlType);

    const std::vector<SEndpointRecord>& Records() const { return m_records; }
    int ControlType() const { return m_nControlType; }
    // "0x" + the number in two upper-case hexadecimal digits + " (" +
    // direction + ")".
    static CString Label(const SEndpointRecord& record);
    const std::vector<CString>& Labels() const { return m_labels; }
    // The label that row r's "Endpoint No." cell shows.
    const CString& CellLabel(int r) const { return m_cells[static_cast<size_t>(r)]; }
    // The "Data Type" text of row r (0-based).
    CString DataType(int r) const;
    // Row r's cell takes label; with two rows the other row takes the
    // label that row r showed.
    void ChooseLabel(int r, const CString& label);
    // Both rows name the same endpoint number and direction.
    bool HasSameEndpoints() const;
    // As the dialog closes: when row 0 no longer shows record 0's label,
    // the two records exchange number, type, size and direction (the
    // identifiers stay) and the binding is modified.
    void Finish();
    bool IsModified() const { return m_bModified; }

private:
    std::vector<SEndpointRecord> m_records;
    std::vector<CString> m_labels;
    std::vector<CString> m_cells;
    int m_nControlType = -1;
    bool m_bModified = false;
};

class IScriptEndpointsUi
{
public:
    virtual ~IScriptEndpointsUi() = default;
    virtual void Message(const CString& text, const CString& caption) = 0;
    // Runs the Endpoints Editor over the binding with the caption; gives
    // kClose, kCancel or kAssign. The binding is finished (Finish) when
    // the window closes.
    virtual int RunEditor(CEndpointsBinding& binding, const CString& caption) = 0;
};

class CScriptEndpointsEditor
{
public:
    void SetScriptPath(const CString& path) { m_strScriptPath = path; }
    // The picked records, in the order picked (not owned).
    void SetEndpoints(std::vector<SEndpointRecord>* records) { m_pRecords = records; }
    // Compiles the script, binds, runs the editor and, when the binding
    // changed and the editor was not cancelled, rewrites the script. The
    // editor's result; kCancel for a count that does not match.
    int Edit(IScriptEndpointsUi& ui);
    // TRUE when the binding was changed.
    int GetModifiedResult() const { return m_nModified; }
    // The caption: the file name without its extension and " Endpoints
    // Editor".
    static CString Caption(const CString& path);

    // 0 when the script cannot be read, 2 when it cannot be written (the
    // read-only message shown, the file unchanged), 1 when written.
    static int WriteTransferRequirement(const CString& path, const std::vector<SEndpointRecord>& records,
                                        const CWeftworkData& model, IScriptEndpointsUi& ui);

private:
    CString m_strScriptPath;
    std::vector<SEndpointRecord>* m_pRecords = nullptr;
    int m_nModified = 0;
};

} // namespace scriptendpoints
