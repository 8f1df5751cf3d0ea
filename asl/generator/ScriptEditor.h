// IScriptEditor: what the script writer needs of the editor that holds a
// script's text: the text, the selection, replacing the selection, line
// starts and the line the user stands on. Offsets are byte offsets into
// the text; lines end in LF, CR LF or a lone CR, as the compiler counts
// them. The editor view implements it over its control; CScriptTextBuffer
// is a plain one (for code that works without a window, and tests).
#pragma once

#include <string>

class IScriptEditor
{
public:
    virtual ~IScriptEditor() = default;

    virtual std::string GetScriptText() const = 0;
    virtual void SetScriptText(const std::string& text) = 0;
    virtual void SelectRange(int from, int to) = 0;
    virtual void GetSelectedRange(int& from, int& to) const = 0;
    // Replaces the selection; the caret ends after the new text. Not
    // undoable.
    virtual void ReplaceSelectedText(const std::string& text) = 0;
    // The offset of the first character of 0-based line; -1 past the last
    // line.
    virtual int LineStartOffset(int line) const = 0;
    // The number (from 1) of the line that holds the smaller end of the
    // selection.
    virtual int CurrentLineNumber() const = 0;
};

// The offset of the first character of 0-based line of text; -1 past the
// last line. A line ends after LF, after CR LF, or after a CR not followed
// by LF.
int ScriptLineStart(const std::string& text, int line);
// The 0-based line that holds offset.
int ScriptLineOf(const std::string& text, int offset);

class CScriptTextBuffer : public IScriptEditor
{
public:
    std::string GetScriptText() const override { return m_text; }
    void SetScriptText(const std::string& text) override;
    void SelectRange(int from, int to) override;
    void GetSelectedRange(int& from, int& to) const override;
    void ReplaceSelectedText(const std::string& text) override;
    int LineStartOffset(int line) const override { return ScriptLineStart(m_text, line); }
    int CurrentLineNumber() const override;

private:
    std::string m_text;
    int m_from = 0, m_to = 0;
};
