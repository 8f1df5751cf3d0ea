// CWeftworkData: the script generator's model of one ASL script. It
// compiles the script with an engine of its own, in a context of its own
// (its error list apart from the program's), and keeps what the wizard and
// the script writer (asl/generator/ScriptTextWriter.h) need of the compiled
// script: the endpoints, the control type and protocol command, the option
// fields and valid ranges, the declared field identifiers, and where the
// sections stand in the text (from the compiler's CAslScriptLayout), so
// that the writer can replace or extend a section in place.
//
// Positions are (line, column) pairs as the compiler records them: the
// line counts from 1, the token's first character lies column - 2
// characters after its line's start; a negative line is absent.
#pragma once

#include "asl/AslContext.h"
#include "asl/ErrorHandler.h"
#include "platform/CString.h"

#include <memory>
#include <string>
#include <vector>

class CUDDInterpreterEngine;
class CParser;
struct CAslScriptLayout;
struct SAslPosition;
struct SAslSectionLayout;
struct SEndPoint;

// One endpoint: of the compiled script (type codes 1 Bulk, 2 Interrupt,
// 3 Iso; directions 1 In, 2 Out), or pending, as the Protocol Extraction
// page builds it (types 0 Bulk, 1 Interrupt, 2 Iso; directions 0 Control,
// 1 In, 2 Out).
class CEndPoint
{
public:
    virtual ~CEndPoint() = default;

    CString m_strId;
    CString m_strNumber;         // decimal
    CString m_strType;
    CString m_strDirection;
    int m_nType = 0;
    CString m_strMaxPacketSize;  // decimal
    int m_nDirection = 0;
    int m_nIdColumn = -1, m_nIdLine = -1;
    // EndpointNumber, EndpointType, MaximumPacketSize, Direction.
    int m_nMemberColumn[4] = {-1, -1, -1, -1};
    int m_nMemberLine[4] = {-1, -1, -1, -1};
};

class COptionFields;

class COptionFieldValue
{
public:
    virtual ~COptionFieldValue() = default;

    CString m_strLow;
    int m_nLowColumn = -1, m_nLowLine = -1;
    CString m_strHigh;  // empty for a single value
    int m_nHighColumn = -1, m_nHighLine = -1;
    CString m_strName;  // without quotes; the position is the opening quote's
    int m_nNameColumn = -1, m_nNameLine = -1;
    COptionFields* m_pOwner = nullptr;
};

class COptionFields
{
public:
    virtual ~COptionFields() = default;

    CString m_strFieldId;
    std::vector<std::unique_ptr<COptionFieldValue>> m_Values;
    int m_nLine = -1, m_nColumn = -1;
};

class CValidRange
{
public:
    virtual ~CValidRange() = default;

    CString m_strFieldId;
    CString m_strLow, m_strHigh;
    int m_nLowLine = -1, m_nLowColumn = -1;
    int m_nHighLine = -1, m_nHighColumn = -1;
    int m_nIdLine = -1, m_nIdColumn = -1;
};

class CWeftworkData
{
public:
    // What the section check answered for the first section after the
    // protocol part (the compiler's AslSectionKind); 0 before a compile.
    enum ScriptKind : int
    {
        KindEnd = 0,
        KindDescriptors = 1,
        KindDecoding = 2,
        KindMalformed = 3,
        KindUnknown = 50
    };

    CWeftworkData();
    // Removes the temp copy (a failure is ignored).
    virtual ~CWeftworkData();

    CWeftworkData(const CWeftworkData&) = delete;
    CWeftworkData& operator=(const CWeftworkData&) = delete;

    // Control type 0; every endpoint, decoding field, pending endpoint,
    // option field and valid range goes.
    void RemoveAllData();

    void AddOptionsField(std::unique_ptr<COptionFields> field);
    void AddValidRangeField(std::unique_ptr<CValidRange> range);
    void AddEndPoint(std::unique_ptr<CEndPoint> endpoint);
    // A CEndPoint of the engine's record (positions absent).
    void AddSEndPoint(const SEndPoint& endpoint);
    void DeleteAllOptionsField() { m_OptionFields.clear(); }
    void DeleteAllValidRangeField() { m_ValidRanges.clear(); }
    void DeleteAllEndPoint() { m_EndPoints.clear(); }
    void DeleteAllListEndPoints() { m_PendingEndPoints.clear(); }

    void AddFieldDecoding(const CString& id) { m_DecodingFields.push_back(id); }
    void DeleteAllFieldsDecoding() { m_DecodingFields.clear(); }
    const std::vector<CString>& GetDecodingFieldsArray() const { return m_DecodingFields; }

    void SetProtocolCommand(const CString& command) { m_strProtocolCommand = command; }
    const CString& GetProtocolCommand() const { return m_strProtocolCommand; }

    int GetEndPointNo() const { return static_cast<int>(m_EndPoints.size()); }
    // Null outside the list.
    CEndPoint* GetEndPoint(int index) const;
    int GetOptionFieldsNo() const { return static_cast<int>(m_OptionFields.size()); }
    COptionFields* GetOptionField(int index) const;
    int GetValidRangeFieldsNo() const { return static_cast<int>(m_ValidRanges.size()); }
    CValidRange* GetValidRangeField(int index) const;

    // The endpoints the Protocol Extraction page collects before the
    // section is written.
    std::vector<std::unique_ptr<CEndPoint>>& PendingEndPoints() { return m_PendingEndPoints; }

    // Compiles the script file with a new engine of the model's context
    // (its error list emptied first) and, with writeLog set, writes the
    // error list to logPath. Returns what the engine returns; the errors
    // are in GetErrorHandler().
    int LoadAndCompileScript(const CString& scriptPath, const CString& logPath, int writeLog);
    // Endpoints, section positions, control type, script kind and protocol
    // command from the last compile.
    void UpdateAssignedEndpoints();
    // Option fields, valid ranges and decoding fields from the last
    // compile.
    void UpdateDefineOptionAndValidRangeData();

    // Position getters: (line, column) pairs, -1 each while absent or
    // before any compile.
    void GetPosExtractSec(int& startLine, int& startColumn, int& endLine, int& endColumn) const;
    void GetPosTransferRequrmentSec(int& line, int& column) const;
    void GetStartPosTransferDefinitionSec(int& line, int& column) const;
    void GetStartPosProtocolCommandStatement(int& line, int& column) const;
    void GetPosDefOptionSec(int& startLine, int& startColumn, int& endLine, int& endColumn) const;
    void GetPosValidRangeSec(int& startLine, int& startColumn, int& endLine, int& endColumn) const;
    void GetPosDecodingSec(int& startLine, int& startColumn, int& endLine, int& endColumn) const;
    void GetPosDecodingStatement(int& startLine, int& startColumn, int& endLine, int& endColumn) const;

    // The model's error list (the last compile's errors); its own, never
    // the program's.
    CErrorHandler* GetErrorHandler() const { return &m_Context.Errors(); }
    // The engine of the last compile; null before.
    CUDDInterpreterEngine* GetEngine() const { return m_pEngine.get(); }

    int m_nControlType = 0;  // 0 none, 1 Class, 2 Vendor
    int m_bNewScript = 0;    // the script has no sections yet
    CString m_strScriptName;
    CString m_strScriptPath;
    CString m_strErrorLogPath;
    CString m_strTempDir;
    CString m_strTempPath;
    CString m_strTextBuffer;  // whole-text replacements are composed here
    int m_nScriptKind = 0;

private:
    const CAslScriptLayout* layout() const;
    // The section whose blocks the option, range and block getters report:
    // the descriptors section for a descriptor-decoding script.
    const SAslSectionLayout* section() const;

    mutable CAslContext m_Context;
    std::unique_ptr<CUDDInterpreterEngine> m_pEngine;
    std::vector<std::unique_ptr<CEndPoint>> m_PendingEndPoints;
    int m_nExtractStartLine = -1, m_nExtractStartColumn = -1;
    int m_nExtractEndLine = -1, m_nExtractEndColumn = -1;
    int m_nTransferLine = -1, m_nTransferColumn = -1;
    CString m_strProtocolCommand;
    std::vector<std::unique_ptr<COptionFields>> m_OptionFields;
    std::vector<std::unique_ptr<CValidRange>> m_ValidRanges;
    std::vector<std::unique_ptr<CEndPoint>> m_EndPoints;
    std::vector<CString> m_DecodingFields;
};
