/*
 * Compiles a text script that describes emulated devices into a tree of CTreeItemData. Compile
 * reads the file and hands the text to CompileText, which runs a recursive-descent parser over a
 * lexer that yields one lexeme at a time. The keyword table is the grammar: a row gives the
 * parent, the kind of value and whether a block may follow, so the parser has no code for single
 * keywords. The first error is thrown and ends up as the one stored message. Values stay as text
 * with a type tag; apart from type words, their size is not checked against a field.
 */
#include "app/emulation/EmulationScript.h"


#include <array>
#include <cctype>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using K = ScriptValueKind;

// clang-format off
const SDevEmScriptToken kScriptTokens[] = {
    // id  keyword                     parent value       block
    {1,   "project",                   0,  K::None,    false},
    {2,   "title",                     0,  K::Text,    false},
    {4,   "devices",                   0,  K::None,    true},
    {5,   "device",                    4,  K::None,    true},
    {21,  "address",                   5,  K::Number,  false},
    {22,  "speed",                     5,  K::Word,    false},
    {6,   "device_descriptor",         5,  K::None,    true},
    {7,   "bLength",                   6,  K::Number,  false},
    {8,   "bDescriptorType",           6,  K::Number,  false},
    {9,   "bcdUSB",                    6,  K::Number,  false},
    {10,  "bDeviceClass",              6,  K::Number,  false},
    {11,  "bDeviceSubClass",           6,  K::Number,  false},
    {12,  "bDeviceProtocol",           6,  K::Number,  false},
    {13,  "bMaxPacketSize0",           6,  K::Number,  false},
    {14,  "idVendor",                  6,  K::Number,  false},
    {15,  "idProduct",                 6,  K::Number,  false},
    {16,  "bcdDevice",                 6,  K::Number,  false},
    {17,  "iManufacturer",             6,  K::Number,  false},
    {18,  "iProduct",                  6,  K::Number,  false},
    {19,  "iSerialNumber",             6,  K::Number,  false},
    {20,  "bNumConfigurations",        6,  K::Number,  false},
    {23,  "configuration",             5,  K::Number,  true},
    {24,  "configuration_descriptor",  23, K::None,    true},
    {25,  "bLength",                   24, K::Number,  false},
    {26,  "bDescriptorType",           24, K::Number,  false},
    {27,  "wTotalLength",              24, K::Number,  false},
    {28,  "bNumInterfaces",            24, K::Number,  false},
    {29,  "bConfigurationValue",       24, K::Number,  false},
    {30,  "iConfiguration",            24, K::Number,  false},
    {31,  "bmAttributes",              24, K::Number,  false},
    {32,  "bMaxPower",                 24, K::Number,  false},
    {33,  "class_descriptor",          23, K::Hex,     false},
    {34,  "interface",                 23, K::Number,  true},
    {35,  "alternate_setting",         34, K::None,    true},
    {36,  "interface_descriptor",      35, K::None,    true},
    {37,  "bLength",                   36, K::Number,  false},
    {38,  "bDescriptorType",           36, K::Number,  false},
    {39,  "bInterfaceNumber",          36, K::Number,  false},
    {40,  "bAlternateSetting",         36, K::Number,  false},
    {41,  "bNumEndpoints",             36, K::Number,  false},
    {42,  "bInterfaceClass",           36, K::Number,  false},
    {43,  "bInterfaceSubClass",        36, K::Number,  false},
    {44,  "bInterfaceProtocol",        36, K::Number,  false},
    {45,  "iInterface",                36, K::Number,  false},
    {46,  "class_descriptor",          35, K::Hex,     false},
    {47,  "endpoint",                  35, K::Number,  true},
    {48,  "endpoint_descriptor",       47, K::None,    true},
    {49,  "bLength",                   48, K::Number,  false},
    {50,  "bDescriptorType",           48, K::Number,  false},
    {51,  "bEndpointAddress",          48, K::Number,  false},
    {52,  "bmAttributes",              48, K::Number,  false},
    {53,  "wMaxPacketSize",            48, K::Number,  false},
    {54,  "bInterval",                 48, K::Number,  false},
    {62,  "class_descriptor",          47, K::Hex,     false},
    {55,  "emulation",                 47, K::None,    true},
    {56,  "data",                      55, K::Data,    false},
    {57,  "buffer_size",               55, K::Number,  false},
    {58,  "ack_ratio",                 55, K::Number,  false},
    {59,  "reply_time",                55, K::Number,  false},
    {60,  "handshake",                 55, K::Word,    false},
    {61,  "loop_back",                 55, K::Word,    false},
    {62,  "class_descriptor",          55, K::Hex,     false},
    {63,  "error",                     47, K::Word,    false},
    {64,  "tables",                    0,  K::None,    true},
    {65,  "independent_descriptors",   64, K::None,    true},
    {66,  "descriptor",                65, K::None,    true},
    {67,  "index",                     66, K::Number,  true},
    {68,  "type_bits",                 66, K::Number,  false},
    {69,  "value",                     67, K::Hex,     false},
    {70,  "strings",                   64, K::None,    true},
    {71,  "string",                    70, K::None,    true},
    {72,  "index",                     71, K::Number,  false},
    {73,  "text",                      71, K::Text,    false},
    {74,  "class_requests",            64, K::None,    true},
    {75,  "request",                   74, K::None,    true},
    {76,  "index",                     75, K::Number,  false},
    {77,  "code_bits",                 75, K::Number,  false},
    {78,  "name",                      75, K::Text,    false},
    {79,  "direction",                 75, K::Word,    false},
    {80,  "recipient",                 75, K::Word,    false},
    {81,  "data",                      75, K::Hex,     false},
    {82,  "commands",                  0,  K::None,    true},
    {83,  "response",                  82, K::Word,    false},
    {84,  "command_list",              82, K::None,    true},
    {85,  "command",                   84, K::None,    true},
    {86,  "name",                      85, K::Text,    false},
    {87,  "speed",                     85, K::Word,    false},
    {88,  "transaction",               85, K::TransactionType, true},
    {89,  "token",                     88, K::Pid,     true},
    {90,  "endpoint",                  89, K::Number,  false},
    {91,  "check",                     89, K::Number,  false},
    {92,  "crc5",                      89, K::Number,  false},
    {93,  "data_packet",               88, K::Pid,     true},
    {96,  "payload",                   93, K::Data,    false},
    {94,  "check",                     93, K::Number,  false},
    {95,  "crc16",                     93, K::Number,  false},
    {97,  "handshake",                 88, K::Pid,     true},
    {98,  "check",                     97, K::Number,  false},
    {99,  "clock",                     0,  K::None,    true},
    {100, "rate",                      99, K::Clock,   false},
};
// clang-format on

struct SNamedCode
{
    // Matched exactly by findCode, so upper and lower case differ.
    const char* name;
    // Goes into the item's type word. It must not be negative, as findCode returns -1 for a name
    // it does not know.
    int code;
};

// Transaction types by name (the builder's transaction type codes).
const SNamedCode kTransactionTypes[] = {
    {"in", 0}, {"out", 1}, {"iso_in", 2}, {"iso_out", 3}, {"setup", 4}, {"ping", 5},
};

// PID codes by name.
const SNamedCode kPids[] = {
    {"out", 1},   {"ack", 2},  {"data0", 3}, {"ping", 4}, {"sof", 5},    {"nyet", 6},   {"data2", 7},
    {"split", 8}, {"in", 9},   {"nak", 10},  {"data1", 11}, {"pre", 12}, {"setup", 13}, {"stall", 14},
    {"mdata", 15},
};

// The largest type word written as a number.
constexpr long kMaxTypeWord = 0xFFFF;

// The kinds tell apart how a value was written, because readValue derives the item's value type
// from them and not from the keyword.
enum class LexKind
{
    End,
    Word,
    Hex,
    Binary,
    Decimal,
    Text,
    Open,
    Close
};

// A token with the place where it starts. Its text leaves out what the kind already tells: 0x1F
// has the text "1F", and a quoted text comes without its quotes.
struct SLexeme
{
    // End is the default, so Next can return an untouched lexeme when the input has run out.
    LexKind kind = LexKind::End;
    std::string text;
    int line = 1;
    // Line and column count from 1. Columns count bytes, so a tab is one column and a multi-byte
    // character several.
    int column = 1;
};

// The phrases are worded to follow "found" or "does not belong in" in the error lines.
const char* LexKindName(LexKind kind)
{
    switch (kind) {
    case LexKind::End:
        return "the end of the script";
    case LexKind::Word:
        return "a word";
    case LexKind::Hex:
        return "a hexadecimal number";
    case LexKind::Binary:
        return "a binary number";
    case LexKind::Decimal:
        return "a decimal number";
    case LexKind::Text:
        return "a quoted text";
    case LexKind::Open:
        return "\"{\"";
    case LexKind::Close:
        return "\"}\"";
    }
    return "?";
}

// Thrown inside the compiler with the error line.
struct SScriptError
{
    std::string text;
};

// Cuts the script into lexemes in one forward pass. It keeps the pointer and does not copy the
// text, so the buffer must outlive the lexer; the text needs no terminating zero, since reads are
// bounded by the size.
class CScriptLexer
{
public:
    CScriptLexer(const char* text, size_t size) : m_text(text), m_size(size) {}

    // Returns the next lexeme, chosen by its first character, or End, again on each further call,
    // once the text is used up. Input that fits no lexeme throws.
    SLexeme Next()
    {
        skipSpaceAndComments();
        SLexeme lexeme;
        // The position is noted after blanks and comments are skipped, so that errors point at the
        // lexeme itself.
        lexeme.line = m_line;
        lexeme.column = m_column;
        if (m_pos >= m_size)
            return lexeme;
        // The character functions of the C library need an unsigned value; a plain char above 0x7F
        // could be negative.
        const unsigned char c = static_cast<unsigned char>(m_text[m_pos]);
        if (c == '{' || c == '}') {
            lexeme.kind = c == '{' ? LexKind::Open : LexKind::Close;
            advance();
            return lexeme;
        }
        if (c == '"')
            return readText(lexeme);
        if (std::isdigit(c))
            return readNumber(lexeme);
        if (std::isalpha(c) || c == '_') {
            lexeme.kind = LexKind::Word;
            while (m_pos < m_size && (std::isalnum(static_cast<unsigned char>(m_text[m_pos])) || m_text[m_pos] == '_'))
                take(lexeme);
            return lexeme;
        }
        // A printable character is shown as it is and other bytes as hexadecimal, which keeps
        // control bytes out of the message.
        fail(lexeme.line, lexeme.column,
             std::isprint(c) ? FormatString("unexpected character '%c'", c).str()
                             : FormatString("unexpected byte 0x%02X", c).str());
        return lexeme;
    }

    [[noreturn]] static void fail(int line, int column, const std::string& what)
    {
        // The exception unwinds the whole parse, so callers need no path for carrying on after an
        // error.
        throw SScriptError{FormatString("line %d, column %d: ", line, column).str() + what};
    }

private:
    // Steps over one byte and keeps line and column right, so the other methods move only through
    // it. The caller makes sure that m_pos is below m_size.
    void advance()
    {
        if (m_text[m_pos] == '\n') {
            ++m_line;
            m_column = 1;
        } else {
            ++m_column;
        }
        ++m_pos;
    }

    void take(SLexeme& lexeme)
    {
        // The test comes before the push, so a text of exactly kMaxValueChars characters still
        // passes. The error points at the start of the value, not at the character that was too
        // many.
        if (lexeme.text.size() >= CScriptInterface::kMaxValueChars)
            fail(lexeme.line, lexeme.column,
                 FormatString("a value longer than %zu characters", CScriptInterface::kMaxValueChars).str());
        lexeme.text.push_back(m_text[m_pos]);
        advance();
    }

    void skipSpaceAndComments()
    {
        while (m_pos < m_size) {
            const char c = m_text[m_pos];
            // A semicolon counts as a blank, so it may end an item or be left out without changing
            // the tree.
            if (c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == ';') {
                advance();
            } else if (c == '#' || (c == '/' && m_pos + 1 < m_size && m_text[m_pos + 1] == '/')) {
                // The line break is left for the next round of the outer loop, where advance
                // counts the line. A single slash starts no comment and is reported by Next.
                while (m_pos < m_size && m_text[m_pos] != '\n')
                    advance();
            } else {
                break;
            }
        }
    }

    // Reads up to the closing quote with m_pos on the opening one. The reference returned is the
    // caller's own lexeme.
    SLexeme& readText(SLexeme& lexeme)
    {
        lexeme.kind = LexKind::Text;
        advance();
        while (true) {
            // A quoted text must end on its line. Without this a forgotten quote would swallow the
            // following lines, and the error would point far from its cause.
            if (m_pos >= m_size || m_text[m_pos] == '\n')
                fail(lexeme.line, lexeme.column, "a quoted text without its closing quote");
            const char c = m_text[m_pos];
            if (c == '"') {
                advance();
                return lexeme;
            }
            if (c == '\\') {
                // The backslash is stepped over and the character after it is taken below, so a\"b
                // in the script becomes a"b. Going on to take also keeps the escaped quote from
                // ending the text.
                advance();
                if (m_pos >= m_size || (m_text[m_pos] != '"' && m_text[m_pos] != '\\'))
                    fail(m_line, m_column, "only \\\" and \\\\ may follow a backslash in a quoted text");
            } else if (static_cast<unsigned char>(c) < 0x20 && c != '\t') {
                fail(m_line, m_column, "a control character in a quoted text");
            }
            take(lexeme);
        }
    }

    // Reads a decimal, hexadecimal or binary number and keeps its digits as text, without
    // converting them. Leading zeros therefore survive, and a long hexadecimal value can hold a
    // string of bytes that would fit no integer type.
    SLexeme& readNumber(SLexeme& lexeme)
    {
        // The letter X passes as a digit in hexadecimal and binary numbers and is kept, so 0b1X
        // gives the text "1X". Code that converts such a value must expect it.
        const auto isDigitOf = [](LexKind kind, char c) {
            switch (kind) {
            case LexKind::Hex:
                return std::isxdigit(static_cast<unsigned char>(c)) != 0 || c == 'X' || c == 'x';
            case LexKind::Binary:
                return c == '0' || c == '1' || c == 'X' || c == 'x';
            default:
                return std::isdigit(static_cast<unsigned char>(c)) != 0;
            }
        };
        lexeme.kind = LexKind::Decimal;
        // A prefix needs a second character, so a lone 0 at the very end of the script stays
        // decimal.
        if (m_text[m_pos] == '0' && m_pos + 1 < m_size) {
            const char prefix = m_text[m_pos + 1];
            if (prefix == 'x' || prefix == 'X')
                lexeme.kind = LexKind::Hex;
            else if (prefix == 'b' || prefix == 'B')
                lexeme.kind = LexKind::Binary;
            if (lexeme.kind != LexKind::Decimal) {
                // Both prefix characters are skipped without being taken; the kind now carries
                // what they said.
                advance();
                advance();
            }
        }
        bool point = false;
        while (m_pos < m_size) {
            const char c = m_text[m_pos];
            if (isDigitOf(lexeme.kind, c)) {
                // Only decimals may hold a point, and only one. In 1.5.2 the second point ends the
                // loop and is refused by the last test below.
                take(lexeme);
            } else if (c == '.' && lexeme.kind == LexKind::Decimal && !point && !lexeme.text.empty()) {
                point = true;
                take(lexeme);
            } else {
                break;
            }
        }
        // Catches a bare prefix such as 0x, whose text is empty, and a decimal such as 12. that
        // ends in its point.
        if (lexeme.text.empty() || lexeme.text.back() == '.')
            fail(lexeme.line, lexeme.column, "a number without digits");
        // A number must not run into a word. In 0b12 the loop stops at the 2, and this test
        // reports it instead of letting it start a new lexeme.
        if (m_pos < m_size &&
            (std::isalnum(static_cast<unsigned char>(m_text[m_pos])) || m_text[m_pos] == '_' || m_text[m_pos] == '.'))
            fail(m_line, m_column,
                 FormatString("'%c' does not belong in %s", m_text[m_pos], LexKindName(lexeme.kind)).str());
        return lexeme;
    }

    const char* m_text;
    size_t m_size;
    size_t m_pos = 0;
    int m_line = 1;
    int m_column = 1;
};

// Builds the item tree with one lexeme of lookahead. parseItems and parseItem call each other for
// nested blocks, and the id of the enclosing item is all the context they need to look up a
// keyword.
class CScriptParser
{
public:
    // The first lexeme is read here, so the constructor itself can throw an SScriptError and must
    // stand inside the try block of its user.
    CScriptParser(const char* text, size_t size) : m_lexer(text, size) { m_next = m_lexer.Next(); }

    std::unique_ptr<CTreeItemData> Parse()
    {
        auto root = std::make_unique<CTreeItemData>(0, CString(), ScriptValueNone, 0);
        parseItems(*root, 0, 0);
        // At the top level parseItems stops at the end or at a closing brace. A brace found here
        // was opened by nobody.
        if (m_next.kind != LexKind::End)
            CScriptLexer::fail(m_next.line, m_next.column, "a \"}\" without its \"{\"");
        return root;
    }

private:
    SLexeme take()
    {
        SLexeme current = std::move(m_next);
        // The following lexeme is read before the current one is examined. If both are wrong, the
        // error of the later one is therefore the one reported.
        m_next = m_lexer.Next();
        return current;
    }

    // "the top level" or the parent's keyword in quotes.
    static std::string parentName(int parent)
    {
        // Id 0 has no row in the table; it stands for the root of the tree.
        if (parent == 0)
            return "the top level";
        for (const SDevEmScriptToken& row : DevEmScriptTokens())
            if (row.id == parent)
                return "\"" + std::string(row.keyword) + "\"";
        return "?";
    }

    // Items until the end of the script or a closing brace.
    void parseItems(CTreeItemData& node, int parentId, int depth)
    {
        // The closing brace is left in m_next for the caller, which knows whether one was due.
        while (m_next.kind != LexKind::End && m_next.kind != LexKind::Close)
            parseItem(node, parentId, depth);
    }

    void parseItem(CTreeItemData& node, int parentId, int depth)
    {
        // One item is a keyword, then its value if the row asks for one, then an optional block in
        // braces.
        const SLexeme keyword = take();
        if (keyword.kind != LexKind::Word)
            CScriptLexer::fail(keyword.line, keyword.column,
                               std::string("a keyword expected, found ") + LexKindName(keyword.kind));
        // The parent is part of the lookup because keywords repeat: bLength is id 7 in a
        // device_descriptor and id 25 in a configuration_descriptor.
        const SDevEmScriptToken* row = FindDevEmScriptToken(parentId, keyword.text);
        if (!row)
            CScriptLexer::fail(keyword.line, keyword.column,
                               "\"" + keyword.text + "\" is no keyword of " + parentName(parentId));
        // The count runs over the whole script and not per block, so it bounds the memory of the
        // finished tree.
        if (++m_nodes > CScriptInterface::kMaxNodes)
            CScriptLexer::fail(keyword.line, keyword.column,
                               FormatString("more than %d items", CScriptInterface::kMaxNodes).str());

        CString value;
        int valueType = ScriptValueNone;
        WORD typeWord = 0;
        // A keyword without a value takes nothing here, so the next lexeme is its brace or the
        // keyword after it.
        if (row->value != ScriptValueKind::None)
            readValue(*row, value, valueType, typeWord);
        CTreeItemData* item =
            node.AddChild(std::make_unique<CTreeItemData>(row->id, std::move(value), valueType, typeWord));

        // The block may be left out even where the table allows one; the item then simply has no
        // children.
        if (m_next.kind != LexKind::Open)
            return;
        const SLexeme open = take();
        if (!row->block)
            CScriptLexer::fail(open.line, open.column, "\"" + keyword.text + "\" holds no items");
        // The depth starts at 0 for top-level items and grows by one per block. The limit also
        // bounds the recursion of the parser.
        if (depth + 1 >= CScriptInterface::kMaxDepth)
            CScriptLexer::fail(open.line, open.column,
                               FormatString("items nested deeper than %d levels", CScriptInterface::kMaxDepth).str());
        parseItems(*item, row->id, depth + 1);
        // Reported at the opening brace, because the place where the script ends says little about
        // which block was left open.
        if (m_next.kind != LexKind::Close)
            CScriptLexer::fail(open.line, open.column, "a \"{\" without its \"}\"");
        take();
    }

    static int findCode(const SNamedCode* begin, const SNamedCode* end, const std::string& name)
    {
        for (const SNamedCode* row = begin; row != end; ++row)
            if (name == row->name)
                return row->code;
        return -1;
    }

    // Takes one lexeme, checks it against the kind of value the row asks for, and fills in the
    // text, the value type and, for transactions and PIDs, the type word.
    void readValue(const SDevEmScriptToken& row, CString& value, int& valueType, WORD& typeWord)
    {
        const SLexeme lexeme = take();
        // Always throws, through fail. The breaks after its calls are reached only when the lexeme
        // was right.
        const auto wrong = [&](const char* expected) {
            CScriptLexer::fail(lexeme.line, lexeme.column,
                               "\"" + std::string(row.keyword) + "\" takes " + expected + ", found " +
                                   LexKindName(lexeme.kind));
        };
        // A whole number is any hexadecimal or binary one, or a decimal without a point. Only the
        // Clock kind accepts 1.5.
        const bool whole = lexeme.kind == LexKind::Hex || lexeme.kind == LexKind::Binary ||
                           (lexeme.kind == LexKind::Decimal && lexeme.text.find('.') == std::string::npos);
        switch (row.value) {
        case ScriptValueKind::Number:
            if (!whole)
                wrong("a whole number");
            break;
        case ScriptValueKind::Hex:
            if (lexeme.kind != LexKind::Hex)
                wrong("a hexadecimal number (0x...)");
            break;
        case ScriptValueKind::Data:
            if (!whole && lexeme.kind != LexKind::Text)
                wrong("a number or a quoted data-block name");
            break;
        case ScriptValueKind::Text:
            if (lexeme.kind != LexKind::Text)
                wrong("a quoted text");
            break;
        case ScriptValueKind::Word:
            if (lexeme.kind != LexKind::Word)
                wrong("a keyword value");
            break;
        case ScriptValueKind::Clock:
            if (lexeme.kind != LexKind::Word && lexeme.kind != LexKind::Decimal)
                wrong("a rate or \"external\"");
            break;
        case ScriptValueKind::TransactionType:
        case ScriptValueKind::Pid: {
            const bool pid = row.value == ScriptValueKind::Pid;
            // A known name gives its table code, so data0 as a PID becomes 3. A decimal number is
            // used as it stands, which allows codes that have no name; hexadecimal and binary are
            // refused.
            long code = -1;
            if (lexeme.kind == LexKind::Word) {
                code = pid ? findCode(std::begin(kPids), std::end(kPids), lexeme.text)
                           : findCode(std::begin(kTransactionTypes), std::end(kTransactionTypes), lexeme.text);
                if (code < 0)
                    CScriptLexer::fail(lexeme.line, lexeme.column,
                                       "\"" + lexeme.text + "\" is no " + (pid ? "PID" : "transaction type"));
            } else if (lexeme.kind == LexKind::Decimal && whole) {
                // The length is tested first so that std::stol never meets a number too large for
                // it. Up to five digits always fit: 65535 passes, 65536 fails the next test, and a
                // longer text is given a value that fails it too.
                code = lexeme.text.size() > 5 ? kMaxTypeWord + 1 : std::stol(lexeme.text);
                if (code > kMaxTypeWord)
                    CScriptLexer::fail(lexeme.line, lexeme.column, "a type above 65535");
            } else {
                wrong(pid ? "a PID name or number" : "a transaction type name or number");
            }
            // The code is between 0 and 65535 here, so the cast loses nothing.
            typeWord = static_cast<WORD>(code);
            break;
        }
        case ScriptValueKind::None:
            break;
        }
        // The value type follows the way the value was written. A Number keyword can thus yield
        // hexadecimal, binary or decimal, and a reader of the tree needs this type to convert the
        // digits, since the prefix is gone.
        switch (lexeme.kind) {
        case LexKind::Hex:
            valueType = ScriptValueHex;
            break;
        case LexKind::Binary:
            valueType = ScriptValueBinary;
            break;
        case LexKind::Decimal:
            valueType = ScriptValueDecimal;
            break;
        case LexKind::Text:
            valueType = ScriptValueName;
            break;
        default:
            // Only words get here, as the checks above refuse braces and the end of the script for
            // each kind of value.
            valueType = ScriptValueWord;
            break;
        }
        value = CString(lexeme.text);
    }

    CScriptLexer m_lexer;
    // The lexeme not yet consumed. Decisions look at it, and take moves it out.
    SLexeme m_next;
    // Items created so far; the root is not counted.
    int m_nodes = 0;
};

} // namespace

std::span<const SDevEmScriptToken> DevEmScriptTokens()
{
    // The table is a constant with static lifetime, so the span and the row pointers handed out
    // below stay valid.
    return kScriptTokens;
}

const SDevEmScriptToken* FindDevEmScriptToken(int parent, const std::string& keyword)
{
    // Goes through the table row by row and compares exactly, case included. Null means that the
    // keyword does not exist under this parent, even if it does under another.
    for (const SDevEmScriptToken& row : kScriptTokens)
        if (row.parent == parent && keyword == row.keyword)
            return &row;
    return nullptr;
}

// --- CTreeItemData ------------------------------------------------------------------------------

CTreeItemData::CTreeItemData(int id, CString value, int valueType, WORD type)
    : m_nId(id), m_strValue(std::move(value)), m_nValueType(valueType), m_nType(type)
{
}

CTreeItemData::~CTreeItemData()
{
    // Children are released one level at a time from a work list, so that
    // a deep tree does not recurse through the destructors.
    std::vector<std::unique_ptr<CTreeItemData>> pending = std::move(m_children);
    while (!pending.empty()) {
        // The node dies at the end of each round, after its children have moved to the list. Its
        // own destructor then finds no children and returns at once.
        std::unique_ptr<CTreeItemData> node = std::move(pending.back());
        pending.pop_back();
        for (auto& child : node->m_children)
            pending.push_back(std::move(child));
        // Moving the children out leaves null pointers in the vector. Without this the node's
        // destructor would put them on its own list and dereference them.
        node->m_children.clear();
    }
}

// Finds the first direct child with the id, under the given parent or under this item when the
// parent is null. It does not look deeper. The position is that child's index, or -1 when null is
// returned, so a child at 0 stays distinct from none.
CTreeItemData* CTreeItemData::GetTreeItemData(int id, const CTreeItemData* parent, int& position) const
{
    const CTreeItemData& below = parent ? *parent : *this;
    for (size_t i = 0; i < below.m_children.size(); ++i) {
        if (below.m_children[i]->m_nId == id) {
            position = static_cast<int>(i);
            return below.m_children[i].get();
        }
    }
    position = -1;
    return nullptr;
}

CTreeItemData* CTreeItemData::GetTreeItemData(int id, const CTreeItemData* parent) const
{
    int position = -1;
    return GetTreeItemData(id, parent, position);
}

CTreeItemData* CTreeItemData::GetChildItem(int index) const
{
    // An index out of range gives null, so a caller can step upward from 0 until null comes back.
    if (index < 0 || index >= GetChildNums())
        return nullptr;
    return m_children[static_cast<size_t>(index)].get();
}

CTreeItemData* CTreeItemData::AddChild(std::unique_ptr<CTreeItemData> child)
{
    // Takes ownership of the child. The pointer returned stays valid when more children are added,
    // because the vector moves the unique_ptrs and not the items.
    m_children.push_back(std::move(child));
    return m_children.back().get();
}

// --- CScriptInterface -----------------------------------------------------------------------------

CScriptInterface::CScriptInterface() = default;
CScriptInterface::~CScriptInterface() = default;

BOOL CScriptInterface::Compile(const CString& path)
{
    // Result and errors of an earlier run go first, so a failure cannot leave an old tree behind
    // that looks like the new one.
    m_pRoot.reset();
    m_errors.clear();
    // Only a plain file is read, and never more than the limit (a pipe or
    // a device would never end).
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    struct stat info = {};
    // The check is made on the open descriptor, so it describes the very file that is read.
    // O_NONBLOCK above keeps the open itself from waiting on a pipe that has no writer.
    if (fd < 0 || ::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        if (fd >= 0)
            ::close(fd);
        m_errors.push_back("The script file " + path + " cannot be read.");
        return FALSE;
    }
    // Refuses a large file by its recorded size before any of it is read.
    if (static_cast<unsigned long long>(info.st_size) > kMaxScriptBytes) {
        ::close(fd);
        m_errors.push_back(FormatString("The script file is larger than %zu bytes.", kMaxScriptBytes));
        return FALSE;
    }
    std::string text;
    char buffer[65536];
    bool failed = false;
    while (true) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0) {
            failed = true;
            break;
        }
        if (n == 0)
            break;
        text.append(buffer, static_cast<size_t>(n));
        // The file can grow after its size was taken, so the limit is tested again while reading.
        // The text passes it by at most one buffer before the loop ends and the test below reports
        // it.
        if (text.size() > kMaxScriptBytes)
            break;
    }
    ::close(fd);
    if (failed) {
        m_errors.push_back("The script file " + path + " cannot be read.");
        return FALSE;
    }
    if (text.size() > kMaxScriptBytes) {
        m_errors.push_back(FormatString("The script file is larger than %zu bytes.", kMaxScriptBytes));
        return FALSE;
    }
    return CompileText(text.data(), text.size());
}

BOOL CScriptInterface::CompileText(const char* text, size_t size)
{
    m_pRoot.reset();
    m_errors.clear();
    // Callers may come here directly with text of their own, so the limit is tested here as well.
    if (size > kMaxScriptBytes) {
        m_errors.push_back(FormatString("The script is larger than %zu bytes.", kMaxScriptBytes));
        return FALSE;
    }
    try {
        CScriptParser parser(text, size);
        // The root is assigned only when the whole script has parsed. On an error the partly built
        // tree is released during unwinding and m_pRoot stays null.
        m_pRoot = parser.Parse();
    } catch (const SScriptError& error) {
        // Parsing ends at the first error, so a failed compilation stores exactly one message.
        m_errors.push_back(CString(error.text));
        return FALSE;
    }
    return TRUE;
}

CString CScriptInterface::GetErrorString(int index) const
{
    // An index outside the list gives an empty string.
    if (index < 0 || index >= GetErrorsNo())
        return CString();
    return m_errors[static_cast<size_t>(index)];
}
