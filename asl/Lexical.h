// The ASL lexer: cuts a script file into tokens (keywords, identifiers,
// numbers, constant strings, operators and punctuation), each with the
// script line on which it was completed and the brace depth at it.
//
// Errors that concern single characters and words (an invalid number, an
// invalid character, a malformed identifier, a file that cannot be opened
// or has the wrong extension) go into the error list that the lexer is
// given; in place of the bad characters the parser receives an error token
// (TokError), so that parsing goes on.
//
// The file is read in blocks of BlockSize bytes, so memory does not grow
// with the script; tokens, strings and comments may cross blocks. Lines end
// with CR LF, a lone LF or a lone CR; a CR LF pair counts once. Characters
// are classed by ASCII alone (letters A-Z a-z, digits 0-9; bytes above 127
// are neither), whatever the locale.
#pragma once

#include "asl/ErrorHandler.h"
#include "platform/CString.h"
#include "platform/File.h"
#include "platform/Types.h"

#include <memory>
#include <span>

// Token kinds. The numbers are fixed: the parser's expected-token errors
// are AslErrExpectedTokenBase + the kind (asl/ErrorTexts.h). 0 to 64 are
// the keywords in keyword-table order (AslKeywords()).
enum EnumTokenType : int
{
    TokAddField = 0,
    TokGetData,
    TokIf,
    TokThen,
    TokElse,
    TokRepeat,
    TokCount,
    TokSubFieldOf,
    TokDefineOptions,
    TokBitStuff,
    TokValidRanges,
    TokStartOf,
    TokLengthOf,
    TokValueOf,
    TokFind,
    TokCurPos,
    TokInputData,
    TokMsbLeft,
    TokLsbLeft,
    TokOr,
    TokAnd,
    TokNot,
    TokEod,
    TokEndOptions,
    TokEndValidRanges,
    TokProductName,
    TokQelt,
    TokProtocolName,
    TokProtocolTransferRequirement,
    TokUsbControlTransfer,
    TokControlType,
    TokClass,
    TokVendor,
    TokEndPoint,
    TokEndPointNumber,
    TokEndPointType,
    TokBulk,
    TokInterrupt,
    TokIso,
    TokMaximumPacketSize,
    TokDirection,
    TokIn,
    TokOut,
    TokControlRequest,
    TokProtocolTransferDefinition,
    TokProtocolCommand,
    TokDataStageOfUsbControlTransfer,
    TokProtocolData,
    TokProtocolStatus,
    TokEnd,
    TokUsb,
    TokDescriptors,
    TokDescriptor,
    TokDecoding,
    TokSeparated,
    TokSetTableHeader,
    TokSetFieldTableHeader,
    TokToggleEndPoints,
    TokMcs,
    TokMds,
    TokMss,
    TokIsOptional,
    TokGetInterfaceClass,
    TokGetInterfaceSubClass,
    TokGetInterfaceProtocol,
    TokNumber = 65,       // digits as written, with their prefix: 42, 0x1F, 0b101
    TokIdentifier = 66,   // the word as written
    TokPlus = 67,         // +
    TokMinus = 68,        // -
    TokStar = 69,         // *
    TokSlash = 70,        // /
    TokLess = 71,         // <
    TokLessEqual = 72,    // <=
    TokGreater = 73,      // >
    TokGreaterEqual = 74, // >=
    TokEqual = 75,        // = (assignment and equality)
    TokNotEqual = 76,     // <>
    TokComma = 77,
    TokSemicolon = 78,
    TokOpenPar = 79,
    TokClosePar = 80,
    TokOpenBrace = 81,
    TokCloseBrace = 82,
    TokConstantString = 83, // the string with both of its double quotes
    TokOpenBracket = 84,
    TokCloseBracket = 85,
    TokError = 86,     // a lexical error, already reported; the offending characters
    TokEndOfText = 87  // empty text
};

// One keyword: its kind and its text in lower case.
struct SAslKeyword
{
    EnumTokenType type;
    const char* word;
};

// The 65 keywords; row i has kind i.
std::span<const SAslKeyword> AslKeywords();

class CToken
{
public:
    CToken() = default;
    CToken(const CToken&) = default;
    CToken& operator=(const CToken&) = default;
    virtual ~CToken() = default;

    // Whether the token is of the kind.
    bool operator==(const EnumTokenType& type) const { return m_Type == type; }
    bool operator!=(const EnumTokenType& type) const { return m_Type != type; }

    int m_nLine = 0;          // script line on which the token was completed, from 1
    CString m_strText;        // its characters (see EnumTokenType)
    EnumTokenType m_Type = TokEndOfText;
    int m_nDepth = 0;         // brace depth at the token
    // Where the token's first character stands (for a string its opening
    // quote): column - 2 characters after the start of its line, whatever
    // ends the lines (CR LF, LF, CR). A string that runs over a line end
    // keeps the column on the line where it began.
    int m_nColumn = 0;
};

class CLexical
{
public:
    static constexpr UINT BlockSize = 102400;

    CLexical();
    // Closes a file still open.
    virtual ~CLexical();

    CLexical(const CLexical&) = delete;
    CLexical& operator=(const CLexical&) = delete;

    // The list that lexical errors go into (the process-wide list until
    // set); not owned.
    void SetErrorHandler(CErrorHandler* errors);

    // Checks the extension (trailing spaces of the path dropped, then a dot
    // and "asl" in any case), opens the file for reading with exclusive
    // sharing and reads its first block. 1 on success; 0 with error 15453
    // (extension) or 15452 (not a regular file that can be opened) in the
    // list. A read error throws the file layer's CFileException.
    int ReadyScriptFile(CString path);

    // The next token; once the text is used up, the end token on every
    // call.
    CToken GetNextToken();

    // The keyword kind of the text (in any case), or TokIdentifier.
    static EnumTokenType GetTokenType(CString text);

    void CloseScriptFile();

    // The current line, from 1.
    int GetLineNumber() const { return m_nLine; }

protected:
    // Consumes the current character (counting line ends) and moves to the
    // next one, reading the next block when this one is used up.
    void AddLookahead();

private:
    static constexpr int kEnd = -1;

    // The current character as 0..255, or kEnd past the text.
    int current() const
    {
        return m_nPosition < m_nBlockBytes ? static_cast<unsigned char>(m_pBlock[m_nPosition]) : kEnd;
    }
    void readNextBlock();
    void addError(UINT code, int line);

    CToken makeToken(EnumTokenType type, CString text, int line) const;
    // Consumes the current character, which makes the token alone.
    CToken singleCharacter(EnumTokenType type, const char* text);
    CToken scanWord();
    CToken scanNumber();
    CToken scanString();
    // Takes the characters up to the next separator (NUL and 0xFD
    // excepted when keepNulAndFd is set) into text.
    void takeRun(CString& text, bool keepNulAndFd);
    // A number that met a character it cannot hold: that character and
    // the run after it become an error token.
    CToken invalidNumber(CString text);

    int m_nLine = 1;
    int m_nDepth = 0;
    bool m_bAfterCR = false;  // the last character consumed was a CR
    int m_nLineOffset = 0;    // characters consumed since the last line end
    int m_nTokenColumn = 0;   // column of the token being scanned

    CFile m_file;
    ULONGLONG m_nFileLength = 0;
    ULONGLONG m_nBlockStart = 0;  // file offset of the block in the buffer
    UINT m_nPosition = 0;         // index of the current character in the block
    UINT m_nBlockBytes = 0;       // bytes of the file in the buffer
    std::unique_ptr<char[]> m_pBlock;
    UINT m_nBlockCapacity = 0;

    CErrorHandler* m_pErrors;
};
