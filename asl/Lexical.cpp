#include "asl/Lexical.h"

#include "asl/ErrorTexts.h"

#include <sys/stat.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <iterator>
#include <string_view>

namespace {

constexpr SAslKeyword kKeywords[] = {
    {TokAddField, "addfield"},
    {TokGetData, "getdata"},
    {TokIf, "if"},
    {TokThen, "then"},
    {TokElse, "else"},
    {TokRepeat, "repeat"},
    {TokCount, "count"},
    {TokSubFieldOf, "subfieldof"},
    {TokDefineOptions, "defineoptions"},
    {TokBitStuff, "bitstuff"},
    {TokValidRanges, "validranges"},
    {TokStartOf, "startof"},
    {TokLengthOf, "lengthof"},
    {TokValueOf, "valueof"},
    {TokFind, "find"},
    {TokCurPos, "curpos"},
    {TokInputData, "inputdata"},
    {TokMsbLeft, "msbleft"},
    {TokLsbLeft, "lsbleft"},
    {TokOr, "or"},
    {TokAnd, "and"},
    {TokNot, "not"},
    {TokEod, "eod"},
    {TokEndOptions, "endoptions"},
    {TokEndValidRanges, "endvalidranges"},
    {TokProductName, "productname"},
    {TokQelt, "qelt"},
    {TokProtocolName, "protocolname"},
    {TokProtocolTransferRequirement, "protocoltransferrequirement"},
    {TokUsbControlTransfer, "usbcontroltransfer"},
    {TokControlType, "controltype"},
    {TokClass, "class"},
    {TokVendor, "vendor"},
    {TokEndPoint, "endpoint"},
    {TokEndPointNumber, "endpointnumber"},
    {TokEndPointType, "endpointtype"},
    {TokBulk, "bulk"},
    {TokInterrupt, "interrupt"},
    {TokIso, "iso"},
    {TokMaximumPacketSize, "maximumpacketsize"},
    {TokDirection, "direction"},
    {TokIn, "in"},
    {TokOut, "out"},
    {TokControlRequest, "controlrequest"},
    {TokProtocolTransferDefinition, "protocoltransferdefinition"},
    {TokProtocolCommand, "protocolcommand"},
    {TokDataStageOfUsbControlTransfer, "datastageofusbcontroltransfer"},
    {TokProtocolData, "protocoldata"},
    {TokProtocolStatus, "protocolstatus"},
    {TokEnd, "end"},
    {TokUsb, "usb"},
    {TokDescriptors, "descriptors"},
    {TokDescriptor, "descriptor"},
    {TokDecoding, "decoding"},
    {TokSeparated, "separated"},
    {TokSetTableHeader, "settableheader"},
    {TokSetFieldTableHeader, "setfieldtableheader"},
    {TokToggleEndPoints, "toggleendpoints"},
    {TokMcs, "mcs"},
    {TokMds, "mds"},
    {TokMss, "mss"},
    {TokIsOptional, "isoptional"},
    {TokGetInterfaceClass, "getinterfaceclass"},
    {TokGetInterfaceSubClass, "getinterfacesubclass"},
    {TokGetInterfaceProtocol, "getinterfaceprotocol"},
};

constexpr bool keywordsInKindOrder()
{
    for (size_t i = 0; i < std::size(kKeywords); ++i)
        if (kKeywords[i].type != static_cast<EnumTokenType>(i))
            return false;
    return std::size(kKeywords) == TokNumber;
}
static_assert(keywordsInKindOrder(), "keyword i must have kind i, and every kind below TokNumber a keyword");

constexpr size_t longestKeyword()
{
    size_t longest = 0;
    for (const auto& k : kKeywords)
        longest = std::max(longest, std::string_view(k.word).size());
    return longest;
}
constexpr size_t kLongestKeyword = longestKeyword();

// Character classes by ASCII alone.
constexpr bool isLetter(int c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}
constexpr bool isDigit(int c)
{
    return c >= '0' && c <= '9';
}
constexpr bool isHexDigit(int c)
{
    return isDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}
constexpr bool isBinDigit(int c)
{
    return c == '0' || c == '1';
}
constexpr char lower(char c)
{
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// The characters that end identifiers and numbers.
struct SeparatorTable
{
    bool is[256] = {};
    constexpr SeparatorTable()
    {
        for (unsigned char c : std::string_view("()<>=+-*/,;{}[] \t\r\n"))
            is[c] = true;
        is[0] = true;
        is[0xFD] = true;
    }
};
constexpr SeparatorTable kSeparators;

constexpr bool isSeparator(int c)
{
    return c >= 0 && kSeparators.is[c];
}

// Keyword lookup on a lower-cased word: the keywords of each length.
class KeywordIndex
{
public:
    KeywordIndex()
    {
        for (const auto& k : kKeywords) {
            auto& bucket = m_byLength[std::strlen(k.word)];
            bucket.words[bucket.count++] = &k;
        }
    }
    EnumTokenType find(std::string_view lowered) const
    {
        if (lowered.size() > kLongestKeyword)
            return TokIdentifier;
        const auto& bucket = m_byLength[lowered.size()];
        for (int i = 0; i < bucket.count; ++i)
            if (std::memcmp(bucket.words[i]->word, lowered.data(), lowered.size()) == 0)
                return bucket.words[i]->type;
        return TokIdentifier;
    }

private:
    struct Bucket
    {
        const SAslKeyword* words[std::size(kKeywords)] = {};
        int count = 0;
    };
    Bucket m_byLength[kLongestKeyword + 1];
};

const KeywordIndex& keywordIndex()
{
    static const KeywordIndex index;
    return index;
}

EnumTokenType keywordOf(const CString& text)
{
    const int length = text.GetLength();
    if (length > static_cast<int>(kLongestKeyword))
        return TokIdentifier;
    char lowered[kLongestKeyword];
    for (int i = 0; i < length; ++i)
        lowered[i] = lower(text.GetAt(i));
    return keywordIndex().find(std::string_view(lowered, static_cast<size_t>(length)));
}

} // namespace

std::span<const SAslKeyword> AslKeywords()
{
    return kKeywords;
}

CLexical::CLexical() : m_pErrors(&CErrorHandler::Shared()) {}

CLexical::~CLexical()
{
    CloseScriptFile();
}

void CLexical::SetErrorHandler(CErrorHandler* errors)
{
    m_pErrors = errors;
}

void CLexical::addError(UINT code, int line)
{
    if (m_pErrors)
        m_pErrors->AddError(code, line);
}

int CLexical::ReadyScriptFile(CString path)
{
    path.TrimRight(' ');
    const int length = path.GetLength();
    bool aslExtension = length >= 4 && path.GetAt(length - 4) == '.';
    for (int i = 0; aslExtension && i < 3; ++i)
        aslExtension = lower(path.GetAt(length - 3 + i)) == "asl"[i];
    if (!aslExtension) {
        addError(AslErrInvalidExtension, m_nLine);
        return 0;
    }

    CloseScriptFile();
    // Only a regular file: opening a FIFO would wait for a writer, and a
    // device could be read without end.
    struct stat st{};
    if (::stat(path, &st) != 0 || !S_ISREG(st.st_mode) ||
        !m_file.Open(path, CFile::modeRead | CFile::shareExclusive | CFile::typeBinary)) {
        addError(AslErrCantOpenFile, m_nLine);
        return 0;
    }
    m_nFileLength = m_file.GetLength();
    m_nBlockCapacity = static_cast<UINT>(std::min<ULONGLONG>(m_nFileLength, BlockSize));
    m_pBlock = std::make_unique<char[]>(std::max<UINT>(m_nBlockCapacity, 1));
    m_nBlockStart = 0;
    m_nBlockBytes = 0;
    m_nPosition = 0;
    if (m_nBlockCapacity > 0)
        m_nBlockBytes = m_file.Read(m_pBlock.get(), m_nBlockCapacity);
    // A file that shrank since its length was taken ends where its bytes end.
    if (m_nBlockBytes < m_nBlockCapacity)
        m_nFileLength = m_nBlockBytes;
    return 1;
}

void CLexical::CloseScriptFile()
{
    if (m_file.IsOpen())
        m_file.Close();
}

void CLexical::readNextBlock()
{
    // Every byte of the block has been consumed: the next block starts
    // right after the last of them.
    const ULONGLONG next = m_nBlockStart + m_nBlockBytes;
    if (next >= m_nFileLength || !m_file.IsOpen())
        return;  // the position stays at the end of the text
    const UINT want = static_cast<UINT>(std::min<ULONGLONG>(m_nFileLength - next, m_nBlockCapacity));
    const UINT got = m_file.Read(m_pBlock.get(), want);
    m_nBlockStart = next;
    m_nBlockBytes = got;
    m_nPosition = 0;
    if (got < want)
        m_nFileLength = next + got;
}

void CLexical::AddLookahead()
{
    if (m_nPosition >= m_nBlockBytes)
        return;
    const char c = m_pBlock[m_nPosition];
    if (c == '\r' || c == '\n')
        m_nLineOffset = 0;
    else if (m_nLineOffset < INT_MAX - 2)
        ++m_nLineOffset;
    if (c == '\r') {
        ++m_nLine;
        m_bAfterCR = true;
    } else {
        if (c == '\n' && !m_bAfterCR)
            ++m_nLine;
        m_bAfterCR = false;
    }
    if (++m_nPosition == m_nBlockBytes)
        readNextBlock();
}

EnumTokenType CLexical::GetTokenType(CString text)
{
    return keywordOf(text);
}

CToken CLexical::makeToken(EnumTokenType type, CString text, int line) const
{
    CToken token;
    token.m_nLine = line;
    token.m_strText = std::move(text);
    token.m_Type = type;
    token.m_nDepth = m_nDepth;
    token.m_nColumn = m_nTokenColumn;
    return token;
}

void CLexical::takeRun(CString& text, bool keepNulAndFd)
{
    for (int c = current(); c != kEnd; c = current()) {
        if (isSeparator(c) && !(keepNulAndFd && (c == 0 || c == 0xFD)))
            break;
        text += static_cast<char>(c);
        AddLookahead();
    }
}

CToken CLexical::singleCharacter(EnumTokenType type, const char* text)
{
    AddLookahead();
    return makeToken(type, text, m_nLine);
}

CToken CLexical::GetNextToken()
{
    for (;;) {
        const int c = current();
        m_nTokenColumn = m_nLineOffset + 2;
        switch (c) {
        case kEnd:
            return makeToken(TokEndOfText, CString(), m_nLine);
        case ' ':
        case '\t':
        case '\r':
        case '\n':
            AddLookahead();
            continue;
        case '/': {
            AddLookahead();
            if (current() != '*')
                return makeToken(TokSlash, "/", m_nLine);
            AddLookahead();
            // A comment runs to the first "*/" after its opening; a comment
            // still open at the end of the text is dropped.
            bool afterStar = false;
            for (int d = current(); d != kEnd; d = current()) {
                AddLookahead();
                if (afterStar && d == '/')
                    break;
                afterStar = d == '*';
            }
            continue;
        }
        case '(':
            return singleCharacter(TokOpenPar, "(");
        case ')':
            return singleCharacter(TokClosePar, ")");
        case '[':
            return singleCharacter(TokOpenBracket, "[");
        case ']':
            return singleCharacter(TokCloseBracket, "]");
        case ',':
            return singleCharacter(TokComma, ",");
        case ';':
            return singleCharacter(TokSemicolon, ";");
        case '+':
            return singleCharacter(TokPlus, "+");
        case '-':
            return singleCharacter(TokMinus, "-");
        case '*':
            return singleCharacter(TokStar, "*");
        case '=':
            return singleCharacter(TokEqual, "=");
        case '{': {
            AddLookahead();
            CToken token = makeToken(TokOpenBrace, "{", m_nLine);
            ++m_nDepth;
            return token;
        }
        case '}': {
            AddLookahead();
            CToken token = makeToken(TokCloseBrace, "}", m_nLine);
            --m_nDepth;
            return token;
        }
        case '<':
            AddLookahead();
            if (current() == '=') {
                AddLookahead();
                return makeToken(TokLessEqual, "<=", m_nLine);
            }
            if (current() == '>') {
                AddLookahead();
                return makeToken(TokNotEqual, "<>", m_nLine);
            }
            return makeToken(TokLess, "<", m_nLine);
        case '>':
            AddLookahead();
            if (current() == '=') {
                AddLookahead();
                return makeToken(TokGreaterEqual, ">=", m_nLine);
            }
            return makeToken(TokGreater, ">", m_nLine);
        case '"': {
            CToken token = scanString();
            if (token.m_Type == TokEndOfText)
                continue;  // a string still open at the end is dropped
            return token;
        }
        default:
            break;
        }
        if (isLetter(c))
            return scanWord();
        if (isDigit(c))
            return scanNumber();
        AddLookahead();
        addError(AslErrInvalidCharacter, m_nLine);
        return makeToken(TokError, CString(static_cast<char>(c)), m_nLine);
    }
}

CToken CLexical::scanString()
{
    CString text("\"");
    AddLookahead();
    for (int c = current(); c != kEnd; c = current()) {
        AddLookahead();
        if (c == '"') {
            text += '"';
            return makeToken(TokConstantString, std::move(text), m_nLine);
        }
        // Line ends inside a string are counted and left out of its text.
        if (c != '\r' && c != '\n')
            text += static_cast<char>(c);
    }
    return makeToken(TokEndOfText, CString(), m_nLine);
}

CToken CLexical::scanWord()
{
    CString text;
    for (int c = current(); c != kEnd && (isLetter(c) || isDigit(c)); c = current()) {
        text += static_cast<char>(c);
        AddLookahead();
    }
    const int c = current();
    if (c == kEnd || isSeparator(c)) {
        const EnumTokenType type = keywordOf(text);
        return makeToken(type, std::move(text), m_nLine);
    }
    // An underscore, a dot, a quote or a byte above 127 inside a word: the
    // whole run up to the next separator is one bad identifier.
    takeRun(text, false);
    addError(AslErrUndeclaredIdentifier, m_nLine);
    return makeToken(TokError, std::move(text), m_nLine);
}

CToken CLexical::invalidNumber(CString text)
{
    // The offending character joins the number even when it is a separator
    // ("0b;" is one bad number); the token keeps the line it stood on even
    // when that character is a line end.
    const int line = m_nLine;
    if (current() != kEnd) {
        text += static_cast<char>(current());
        AddLookahead();
    }
    takeRun(text, true);
    addError(AslErrInvalidNumber, line);
    return makeToken(TokError, std::move(text), line);
}

CToken CLexical::scanNumber()
{
    CString text;
    const int first = current();
    text += static_cast<char>(first);
    AddLookahead();

    bool (*digit)(int) = nullptr;
    if (first == '0') {
        const int c = current();
        if (c == 'x' || c == 'X')
            digit = [](int d) { return isHexDigit(d); };
        else if (c == 'b' || c == 'B')
            digit = [](int d) { return isBinDigit(d); };
        else if (!isDigit(c))
            return makeToken(TokNumber, std::move(text), m_nLine);  // "0"; what follows is not examined
    }
    if (digit) {
        text += static_cast<char>(current());
        AddLookahead();
        // Characters that are neither letters, digits nor separators may
        // stand between the prefix and the first digit.
        for (int c = current(); c != kEnd && !isLetter(c) && !isDigit(c) && !isSeparator(c); c = current()) {
            text += static_cast<char>(c);
            AddLookahead();
        }
        if (current() == kEnd || !digit(current()))
            return invalidNumber(std::move(text));
    } else {
        digit = [](int d) { return isDigit(d); };
    }
    for (int c = current(); c != kEnd && digit(c); c = current()) {
        text += static_cast<char>(c);
        AddLookahead();
    }
    const int c = current();
    if (c == kEnd || isSeparator(c))
        return makeToken(TokNumber, std::move(text), m_nLine);
    return invalidNumber(std::move(text));
}
