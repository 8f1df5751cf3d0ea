/*
 * Does the line arithmetic and selection handling of a script held in a plain string. Both line
 * functions count a CR LF pair as one line end, so they agree with each other, and the buffer
 * keeps its selection ordered and inside the text, which ReplaceSelectedText relies on.
 */
#include "asl/generator/ScriptEditor.h"

#include <algorithm>

int ScriptLineStart(const std::string& text, int line)
{
    if (line <= 0)
        return 0;
    int current = 0;
    const size_t n = text.size();
    for (size_t i = 0; i < n; ++i) {
        const char c = text[i];
        if (c == '\r' && i + 1 < n && text[i + 1] == '\n')
            ++i;
        if (c == '\r' || c == '\n') {
            if (++current == line)
                return static_cast<int>(i + 1);
        }
    }
    return -1;
}

int ScriptLineOf(const std::string& text, int offset)
{
    int line = 0;
    const size_t end = std::min(text.size(), static_cast<size_t>(std::max(offset, 0)));
    for (size_t i = 0; i < end; ++i) {
        const char c = text[i];
        if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') {
            if (i + 1 >= end)
                break;  // offset inside the CR LF pair
            ++i;
        }
        if (c == '\r' || c == '\n')
            ++line;
    }
    return line;
}

void CScriptTextBuffer::SetScriptText(const std::string& text)
{
    m_text = text;
    m_from = m_to = 0;
}

void CScriptTextBuffer::SelectRange(int from, int to)
{
    const int size = static_cast<int>(m_text.size());
    // As in the control, a negative end selects to the end of the text.
    if (to < 0 || to > size)
        to = size;
    from = std::clamp(from, 0, size);
    m_from = std::min(from, to);
    m_to = std::max(from, to);
}

void CScriptTextBuffer::GetSelectedRange(int& from, int& to) const
{
    from = m_from;
    to = m_to;
}

void CScriptTextBuffer::ReplaceSelectedText(const std::string& text)
{
    m_text.replace(static_cast<size_t>(m_from), static_cast<size_t>(m_to - m_from), text);
    m_from = m_to = m_from + static_cast<int>(text.size());
}

int CScriptTextBuffer::CurrentLineNumber() const
{
    return ScriptLineOf(m_text, m_from) + 1;
}
