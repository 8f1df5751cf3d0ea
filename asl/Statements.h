// The compiled statements of an ASL script: a tree of statement nodes under
// a CBlock. The compiler (asl/Parser.h) builds the tree; each node keeps
// the script line of its first keyword (for an assignment, the line of
// AddField or GetData), which run-time errors of the statement carry.
#pragma once

#include "asl/Expression.h"
#include "asl/Field.h"
#include "platform/CString.h"

#include <memory>
#include <vector>

class CAslContext;
class CStatement;
class CUDDPacket;

// Running a statement: data is the bits it works on (the packet's data at
// the top level, a field's data inside SubFieldOf), parent the identifier
// of the field whose sub-fields are being added (empty at the top level),
// position the current bit position of the level. 0 lets the enclosing
// block go on; any other value stops it and is passed up.

// What a statement node is.
enum AslStatementKind : int
{
    AslStmtAddField,
    AslStmtGetData,
    AslStmtIf,
    AslStmtRepeat,
    AslStmtSubFieldOf,
    AslStmtBitStuff,
    AslStmtSetTableHeader,
    AslStmtSetFieldTableHeader
};

// An ordered list of statements, owned.
class CBlock
{
public:
    CBlock() = default;
    virtual ~CBlock();

    CBlock(const CBlock&) = delete;
    CBlock& operator=(const CBlock&) = delete;

    void AddStatement(std::unique_ptr<CStatement> statement);
    int GetNumberOfStatements() const { return static_cast<int>(m_Statements.size()); }
    const CStatement* GetStatement(int index) const { return m_Statements[static_cast<size_t>(index)].get(); }

    // Runs the statements in order; the first non-zero result stops the
    // block and is returned (0 when every statement gave 0).
    int Execute(const CAdvAnlzData& data, CUDDPacket* packet, const CString& parent, DWORD* position,
                CAslContext& context) const;

private:
    std::vector<std::unique_ptr<CStatement>> m_Statements;
};

class CStatement
{
public:
    explicit CStatement(int line) : m_nLine(line) {}
    virtual ~CStatement() = default;

    CStatement(const CStatement&) = delete;
    CStatement& operator=(const CStatement&) = delete;

    virtual AslStatementKind GetKind() const = 0;
    int GetLine() const { return m_nLine; }

    virtual int Execute(const CAdvAnlzData& data, CUDDPacket* packet, const CString& parent, DWORD* position,
                        CAslContext& context) const = 0;

private:
    int m_nLine;
};

// Identifier = AddField(start, length, name, description, abbreviation
// [, MSBLEFT or LSBLEFT]).
class CAddFieldStatement : public CStatement
{
public:
    // The widest field, in bits; wider is error 15778.
    static constexpr LONG MaxFieldBits = 80000;
    using CStatement::CStatement;
    AslStatementKind GetKind() const override { return AslStmtAddField; }
    int Execute(const CAdvAnlzData& data, CUDDPacket* packet, const CString& parent, DWORD* position,
                CAslContext& context) const override;

    CString m_strIdentifier;
    CExpression m_Start;
    CExpression m_Length;
    CFormattedText m_Name;
    CFormattedText m_Description;
    CFormattedText m_Abbreviation;
    BitOrder m_BitOrder = msbleft;  // msbleft when the script names none
};

// Identifier = GetData(start, length).
class CGetDataStatement : public CStatement
{
public:
    using CStatement::CStatement;
    AslStatementKind GetKind() const override { return AslStmtGetData; }
    int Execute(const CAdvAnlzData& data, CUDDPacket* packet, const CString& parent, DWORD* position,
                CAslContext& context) const override;

    CExpression m_Start;
    CExpression m_Length;
    CString m_strIdentifier;
};

// One branch of an If statement: a condition (empty for a plain else) and
// its block.
class CIfBranch
{
public:
    CIfBranch() = default;
    virtual ~CIfBranch() = default;

    CExpression m_Condition;
    CBlock m_Block;
};

// If condition Then {block} [Else If condition Then {block}] ... [Else {block}]
class CIfStatement : public CStatement
{
public:
    using CStatement::CStatement;
    AslStatementKind GetKind() const override { return AslStmtIf; }
    int Execute(const CAdvAnlzData& data, CUDDPacket* packet, const CString& parent, DWORD* position,
                CAslContext& context) const override;

    // Appends a branch with an empty condition and an empty block.
    CIfBranch* AddBranch();
    int GetNumberOfBranches() const { return static_cast<int>(m_Branches.size()); }
    const CIfBranch* GetBranch(int index) const { return m_Branches[static_cast<size_t>(index)].get(); }

private:
    std::vector<std::unique_ptr<CIfBranch>> m_Branches;
};

// Repeat Count = count {block} (kind 1), or Repeat condition {block} (kind 2).
class CRepeatStatement : public CStatement
{
public:
    // The most passes a Repeat runs; more is error 15714.
    static constexpr int MaxPasses = 2000;
    static constexpr unsigned char Counted = 1;
    static constexpr unsigned char Conditional = 2;

    using CStatement::CStatement;
    AslStatementKind GetKind() const override { return AslStmtRepeat; }
    int Execute(const CAdvAnlzData& data, CUDDPacket* packet, const CString& parent, DWORD* position,
                CAslContext& context) const override;

    unsigned char m_nKind = Conditional;
    CExpression m_Expression;
    CBlock m_Block;
};

// SubFieldOf(fieldId [, Separated]) {block}
class CSubFieldOfStatement : public CStatement
{
public:
    using CStatement::CStatement;
    AslStatementKind GetKind() const override { return AslStmtSubFieldOf; }
    int Execute(const CAdvAnlzData& data, CUDDPacket* packet, const CString& parent, DWORD* position,
                CAslContext& context) const override;

    int m_nSeparated = 0;
    CString m_strFieldId;
    CBlock m_Block;
};

// BitStuff(fieldId, count): the field's data without its stuffed bits, its
// length shortened by them. A field whose sub-fields would then end past
// its length is left as it was, with error 15759 at the statement's line.
class CBitStuffStatement : public CStatement
{
public:
    using CStatement::CStatement;
    AslStatementKind GetKind() const override { return AslStmtBitStuff; }
    int Execute(const CAdvAnlzData& data, CUDDPacket* packet, const CString& parent, DWORD* position,
                CAslContext& context) const override;

    // The data without its stuffed bits: every 0 that follows a run of
    // exactly runLength ones. The run counts again from the bit after a
    // dropped 0 and from every kept 0; a 1 after runLength ones lengthens
    // the run, so a 0 after a longer run stays. runLength 0 drops nothing.
    static CAdvAnlzData RemoveStuffedBits(const CAdvAnlzData& data, int runLength);

    CString m_strFieldId;
    CString m_strCount;  // the number as written
};

// SetTableHeader(constant string or fieldId): one of the two is set.
class CSetTableHeaderStatement : public CStatement
{
public:
    using CStatement::CStatement;
    AslStatementKind GetKind() const override { return AslStmtSetTableHeader; }
    int Execute(const CAdvAnlzData& data, CUDDPacket* packet, const CString& parent, DWORD* position,
                CAslContext& context) const override;

    CString m_strText;
    CString m_strFieldId;
};

// SetFieldTableHeader(fieldId, constant string or fieldId): one of the
// last two is set.
class CSetFieldTableHeaderStatement : public CStatement
{
public:
    using CStatement::CStatement;
    AslStatementKind GetKind() const override { return AslStmtSetFieldTableHeader; }
    int Execute(const CAdvAnlzData& data, CUDDPacket* packet, const CString& parent, DWORD* position,
                CAslContext& context) const override;

    CString m_strFieldId;
    CString m_strSourceFieldId;
    CString m_strText;
};
