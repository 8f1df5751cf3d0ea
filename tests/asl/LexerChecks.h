// Lexing a script to its end, and what the tokens of any input must be:
// shared by the lexer's tests and its fuzz target.
#pragma once

#include "asl/ErrorHandler.h"
#include "asl/Lexical.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <unistd.h>
#include <vector>

namespace asltest {

struct LexedScript
{
    int ready = 0;               // ReadyScriptFile's result
    std::vector<CToken> tokens;  // up to and including the end token
    bool endRepeats = false;     // the call after the end token gave it again
    CErrorHandler errors;
};

// Opens the file and pulls tokens up to the end token (at most maxTokens,
// after which the list stops without an end token), then once more.
inline void LexFile(const std::string& path, LexedScript& out, size_t maxTokens = size_t{1} << 24)
{
    CLexical lexer;
    lexer.SetErrorHandler(&out.errors);
    out.ready = lexer.ReadyScriptFile(path.c_str());
    if (!out.ready)
        return;
    while (out.tokens.size() < maxTokens) {
        out.tokens.push_back(lexer.GetNextToken());
        if (out.tokens.back() == TokEndOfText) {
            const CToken again = lexer.GetNextToken();
            out.endRepeats = again == TokEndOfText && again.m_strText.IsEmpty();
            break;
        }
    }
    lexer.CloseScriptFile();
}

namespace detail {

inline bool letter(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}
inline bool digit(char c)
{
    return c >= '0' && c <= '9';
}

// Where the token's text starts in the input at or after from (a string's
// line ends skipped), or npos; end becomes the index after it.
inline size_t findText(const std::string& input, const CToken& token, size_t from, size_t& end)
{
    const std::string& text = token.m_strText.str();
    if (token != TokConstantString) {
        const size_t at = input.find(text, from);
        end = at == std::string::npos ? at : at + text.size();
        return at;
    }
    for (size_t at = input.find('"', from); at != std::string::npos; at = input.find('"', at + 1)) {
        size_t i = at, j = 0;
        while (i < input.size() && j < text.size()) {
            if (input[i] == text[j]) {
                ++i;
                ++j;
            } else if (j > 0 && (input[i] == '\r' || input[i] == '\n')) {
                ++i;
            } else {
                break;
            }
        }
        if (j == text.size()) {
            end = i;
            return at;
        }
    }
    return std::string::npos;
}

} // namespace detail

// The first way the tokens of input break the lexer's rules, or empty:
// - the text ends in one end token (empty text) after at most one token
//   per byte, and the call after it gives the end token again;
// - every other token has a text of its kind: a keyword or identifier is a
//   letter followed by letters and digits (a keyword's text lowered is the
//   keyword, an identifier's is none), a number starts with a digit, a
//   string opens and closes with a quote and holds no other quote, CR or
//   LF, an operator or punctuation mark is its own text;
// - the tokens' texts appear in the input in order (a string's without the
//   line ends it spans);
// - lines start at 1, never fall, and count at most the input's line ends;
// - the depth is the number of "{" tokens minus "}" tokens before it;
// - there is exactly one error record per error token, with its line.
inline std::string TokenFault(const std::string& input, const LexedScript& lexed)
{
    if (!lexed.ready)
        return "the script did not open";
    if (lexed.tokens.empty() || lexed.tokens.back() != TokEndOfText)
        return "no end token";
    if (lexed.tokens.size() > input.size() + 1)
        return "more tokens than bytes";
    if (!lexed.endRepeats)
        return "the call after the end token gave something else";
    int lineEnds = 0;
    for (size_t i = 0; i < input.size(); ++i)
        if (input[i] == '\r' || (input[i] == '\n' && (i == 0 || input[i - 1] != '\r')))
            ++lineEnds;

    static const char* const kPunctuation[] = {"+", "-", "*", "/", "<", "<=", ">", ">=", "=", "<>", ",",
                                               ";", "(", ")", "{", "}"};
    size_t from = 0;
    int line = 1, depth = 0, errorTokens = 0;
    for (size_t k = 0; k < lexed.tokens.size(); ++k) {
        const CToken& token = lexed.tokens[k];
        const std::string& text = token.m_strText.str();
        const std::string where = "token " + std::to_string(k) + " (" + std::to_string(token.m_Type) + ") ";
        if (token.m_nLine < line || token.m_nLine > lineEnds + 1)
            return where + "has line " + std::to_string(token.m_nLine);
        line = token.m_nLine;
        if (token.m_nDepth != depth)
            return where + "has depth " + std::to_string(token.m_nDepth) + ", not " + std::to_string(depth);
        if (token == TokOpenBrace)
            ++depth;
        if (token == TokCloseBrace)
            --depth;
        const int type = token.m_Type;
        if (type == TokEndOfText) {
            if (k + 1 != lexed.tokens.size() || !text.empty())
                return where + "ends the text early or has a text";
            break;
        }
        if (text.empty())
            return where + "has no text";
        if (type < 0 || type > TokError)
            return where + "has no kind";
        if (type < TokNumber || type == TokIdentifier) {
            if (!detail::letter(text[0]))
                return where + "is a word that does not start with a letter";
            for (char c : text)
                if (!detail::letter(c) && !detail::digit(c))
                    return where + "is a word with a character other than letters and digits";
            if (CLexical::GetTokenType(token.m_strText) != token.m_Type)
                return where + "has the kind of another word";
        } else if (type == TokNumber) {
            if (!detail::digit(text[0]))
                return where + "is a number that does not start with a digit";
        } else if (type == TokConstantString) {
            if (text.size() < 2 || text.front() != '"' || text.back() != '"')
                return where + "is a string without its quotes";
            if (text.substr(1, text.size() - 2).find_first_of("\"\r\n") != std::string::npos)
                return where + "is a string holding a quote or a line end";
        } else if (type == TokError) {
            ++errorTokens;
        } else if (type == TokOpenBracket || type == TokCloseBracket) {
            if (text != (type == TokOpenBracket ? "[" : "]"))
                return where + "is a bracket of another text";
        } else if (text != kPunctuation[type - TokPlus]) {
            return where + "is an operator of another text";
        }
        size_t end = 0;
        const size_t at = detail::findText(input, token, from, end);
        if (at == std::string::npos)
            return where + "has a text that does not follow the previous token's in the input";
        from = end;
    }
    if (lexed.errors.GetNumberOfErrors() != errorTokens)
        return std::to_string(lexed.errors.GetNumberOfErrors()) + " error records for " + std::to_string(errorTokens) +
               " error tokens";
    int e = 0;
    for (const CToken& token : lexed.tokens)
        if (token == TokError && lexed.errors.GetErrorLineNumber(e++) != token.m_nLine)
            return "an error record's line is not its token's";
    return {};
}

// Writes the bytes as a script into a folder of the process's own, lexes it
// and checks its tokens (TokenFault).
inline std::string InputFault(const uint8_t* data, size_t size)
{
    // One folder for the process, removed when it ends.
    struct Folder
    {
        std::string path;
        Folder()
        {
            std::string pattern = (std::filesystem::temp_directory_path() / "ostrelva-lexer-XXXXXX").string();
            if (mkdtemp(pattern.data()))
                path = pattern;
        }
        ~Folder()
        {
            std::error_code ec;
            if (!path.empty())
                std::filesystem::remove_all(path, ec);
        }
    };
    static const Folder folder;
    if (folder.path.empty())
        return "no temporary folder";
    const std::string path = folder.path + "/input.asl";
    const std::string input(reinterpret_cast<const char*>(data), size);
    {
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out.write(input.data(), static_cast<std::streamsize>(input.size()));
        if (!out)
            return "the script could not be written";
    }
    LexedScript lexed;
    LexFile(path, lexed);
    return TokenFault(input, lexed);
}

} // namespace asltest
