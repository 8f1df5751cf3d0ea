// The device-emulation script language and its compiler.
//
// A script is plain text: items of a keyword and, where the keyword takes
// one, a value, with the items below it in braces. "#" and "//" start a
// comment to the end of the line; semicolons and line ends separate nothing
// but may be written. The keywords, which item each may stand in and what
// value it takes are the rows of DevEmScriptTokens(); the grammar with an
// example is the help book's page "device-emulation-scripts.html".
//
// The compiler turns a script into a tree of CTreeItemData nodes: the token
// id of each item's keyword, its value text and value type, and a 16-bit
// type word (a transaction type or a PID code, given by name or number).
// The value type follows the way the value is written:
//
//   0x1F, 0XAb, 0xXX   3  hexadecimal (the text without "0x")
//   0b0101, 0b1XX0     4  binary      (the text without "0b")
//   12, 7.5            5  decimal
//   "Block A"          9  a quoted text (data-block names, titles, strings)
//   full_low, dtoh     1  a keyword value, kept as written
//
// Scripts come from anyone: the compiler reads at most kMaxScriptBytes,
// nests at most kMaxDepth levels, makes at most kMaxNodes nodes and takes
// values of at most kMaxValueChars characters; anything past those limits,
// a byte it does not know or a value of the wrong kind stops it with an
// error naming the line and column.
#pragma once

#include "platform/CString.h"
#include "platform/Types.h"

#include <memory>
#include <span>
#include <string>
#include <vector>

// Value types of the tree's nodes.
enum DevEmScriptValueType : int
{
    ScriptValueNone = 0,
    ScriptValueWord = 1,
    ScriptValueHex = 3,
    ScriptValueBinary = 4,
    ScriptValueDecimal = 5,
    ScriptValueName = 9
};

// What a keyword takes after it.
enum class ScriptValueKind
{
    None,     // nothing (a block, or a marker)
    Number,   // hexadecimal, binary or decimal
    Hex,      // hexadecimal only (descriptor bytes)
    Data,     // a number or a quoted data-block name
    Text,     // a quoted text
    Word,     // a keyword value (any word; the import knows the meaningful ones)
    Clock,    // a decimal rate or a keyword value
    TransactionType, // a transaction type by name or number: the type word
    Pid       // a PID by name or number: the type word
};

// One keyword of the language.
struct SDevEmScriptToken
{
    int id;              // the token id the import looks for
    const char* keyword; // as written in a script
    int parent;          // the token id of the item it stands in (0: top level)
    ScriptValueKind value;
    bool block;          // may hold items in braces
};

// Every keyword, a row each. A token id may have rows under several parents.
std::span<const SDevEmScriptToken> DevEmScriptTokens();
// The row of a keyword under a parent token, or null.
const SDevEmScriptToken* FindDevEmScriptToken(int parent, const std::string& keyword);

// One node of a compiled script.
class CTreeItemData
{
public:
    CTreeItemData(int id, CString value, int valueType, WORD type);
    ~CTreeItemData();
    CTreeItemData(const CTreeItemData&) = delete;
    CTreeItemData& operator=(const CTreeItemData&) = delete;

    // The first child of parent (of this node when parent is null) with
    // the token id; its place among the children goes into position. Null
    // (position -1) when there is none.
    CTreeItemData* GetTreeItemData(int id, const CTreeItemData* parent, int& position) const;
    CTreeItemData* GetTreeItemData(int id, const CTreeItemData* parent = nullptr) const;

    int GetID() const { return m_nId; }
    const CString& GetValue() const { return m_strValue; }
    int GetValType() const { return m_nValueType; }
    WORD GetType() const { return m_nType; }
    int GetChildNums() const { return static_cast<int>(m_children.size()); }
    // Null outside 0 to GetChildNums() - 1.
    CTreeItemData* GetChildItem(int index) const;

    CTreeItemData* AddChild(std::unique_ptr<CTreeItemData> child);

private:
    int m_nId;
    CString m_strValue;
    int m_nValueType;
    WORD m_nType;
    std::vector<std::unique_ptr<CTreeItemData>> m_children;
};

class CScriptInterface
{
public:
    static constexpr size_t kMaxScriptBytes = 4u * 1024u * 1024u;
    static constexpr int kMaxDepth = 32;
    static constexpr int kMaxNodes = 200000;
    static constexpr size_t kMaxValueChars = 65536;

    CScriptInterface();
    virtual ~CScriptInterface();
    CScriptInterface(const CScriptInterface&) = delete;
    CScriptInterface& operator=(const CScriptInterface&) = delete;

    // Reads and compiles a script file; nonzero when it compiled. A file
    // that cannot be read, is no plain file or is larger than
    // kMaxScriptBytes is an error of its own.
    BOOL Compile(const CString& path);
    // Compiles a script held in memory.
    BOOL CompileText(const char* text, size_t size);

    int GetErrorsNo() const { return static_cast<int>(m_errors.size()); }
    // Empty outside 0 to GetErrorsNo() - 1.
    CString GetErrorString(int index) const;
    // The root of the last compile that succeeded; null after a failure.
    CTreeItemData* GetTreeItemData() const { return m_pRoot.get(); }

private:
    std::unique_ptr<CTreeItemData> m_pRoot;
    std::vector<CString> m_errors;
};
