// The colouring rules of the script editors: which stretches of a script's
// text are comments, strings, numbers, keywords and constants, and the list
// spelling of keywords and constants typed in another case. Plain logic:
// the editor controls (ScriptEditCtrl.h) apply what it finds.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

enum ScriptStyle : int
{
    StylePlain = 0,
    StyleComment = 1,
    StyleString = 2,
    StyleNumber = 3,
    StyleKeyword = 4,
    StyleConstant = 5,
    ScriptStyleCount = 6
};

// A colour as 0x00BBGGRR, with its bold flag.
struct SStyleLook
{
    uint32_t colorref = 0;
    bool bold = false;
};

// The ASL vocabulary the generator's editors take as keyword list: the
// keywords and transfer words of the language, the misspelt
// "USBControlTrasfer" and "DataStageUSBOfControlTransfer" among them, as
// written in scripts.
extern const char* const kAslKeywordList;
// The constants the script editor view adds.
extern const char* const kScriptEditorConstants;

class CColouringRules
{
public:
    // A line comment starts with first, or with first and second in a row
    // when second is not 0. 0x01 (and 0): none in practice.
    void SetCommentChars(char first, char second)
    {
        m_comment1 = first;
        m_comment2 = second;
    }
    // A keyword that starts a line comment (only while it is in the keyword
    // list).
    void SetCommentWord(const std::string& word) { m_commentWord = word; }
    // Each character opens a string that the same character closes.
    void SetStringDelimiters(const std::string& delimiters) { m_delimiters = delimiters; }
    void SetCaseSensitive(bool on);
    void SetCaseCorrection(bool on) { m_caseCorrection = on; }
    // Blank-separated words; appended to the lists.
    void AddKeywords(const std::string& words);
    void AddConstants(const std::string& words);

    bool IsCaseSensitive() const { return m_caseSensitive; }
    // The list spelling of a keyword or constant; empty when the word is
    // none.
    std::string KeywordSpelling(const std::string& word) const { return spelling(word, m_keywords, m_keywordsLower); }
    std::string ConstantSpelling(const std::string& word) const
    {
        return spelling(word, m_constants, m_constantsLower);
    }

    struct SRun
    {
        int from, to;  // [from, to) of the scanned text
        ScriptStyle style;
    };
    struct SCorrection
    {
        int from;
        std::string spelling;  // as long as the word it replaces
    };
    // Scans text (a whole number of lines) into runs that cover it end to
    // end, neighbours of one style merged, and the corrections of keywords
    // and constants typed in another case (only when not case-sensitive
    // and correction is on).
    void Scan(const std::string& text, std::vector<SRun>& runs, std::vector<SCorrection>& corrections) const;

private:
    std::string spelling(const std::string& word, const std::string& list, const std::string& lower) const;
    std::string lowered(const std::string& text) const;

    bool m_caseSensitive = false;
    bool m_caseCorrection = true;
    char m_comment1 = 0x01;
    char m_comment2 = 0;
    std::string m_commentWord;
    std::string m_delimiters = "\"";
    std::string m_keywords, m_keywordsLower;
    std::string m_constants, m_constantsLower;
};

// The length of the decimal number at the start of text (digits, a
// fraction, an exponent: what a decimal reader takes, never a hexadecimal
// or binary prefix); 0 when text does not start with a digit.
size_t ScanDecimalNumber(const char* text, size_t length);
