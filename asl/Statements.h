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

class CStatement;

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

private:
    int m_nLine;
};

// Identifier = AddField(start, length, name, description, abbreviation
// [, MSBLEFT or LSBLEFT]).
class CAddFieldStatement : public CStatement
{
public:
    using CStatement::CStatement;
    AslStatementKind GetKind() const override { return AslStmtAddField; }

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
    static constexpr unsigned char Counted = 1;
    static constexpr unsigned char Conditional = 2;

    using CStatement::CStatement;
    AslStatementKind GetKind() const override { return AslStmtRepeat; }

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

    int m_nSeparated = 0;
    CString m_strFieldId;
    CBlock m_Block;
};

// BitStuff(fieldId, count)
class CBitStuffStatement : public CStatement
{
public:
    using CStatement::CStatement;
    AslStatementKind GetKind() const override { return AslStmtBitStuff; }

    CString m_strFieldId;
    CString m_strCount;  // the number as written
};

// SetTableHeader(constant string or fieldId): one of the two is set.
class CSetTableHeaderStatement : public CStatement
{
public:
    using CStatement::CStatement;
    AslStatementKind GetKind() const override { return AslStmtSetTableHeader; }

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

    CString m_strFieldId;
    CString m_strSourceFieldId;
    CString m_strText;
};
