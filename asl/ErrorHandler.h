// CErrorHandler: a list of ASL errors, each an error code (the string
// identifier of its message in the engine's string table) and a script
// line.
//
// The engine keeps one list for the whole process (Shared()), into which
// the lexer, the parser, the running script and the decoded packets add
// their errors (CUDDInterpreterEngine::GetErrorHandler). Every transaction,
// split and transfer of a trace keeps a list of its own, into which the
// errors of its user-defined decoding are copied.
//
// The list stores no text: a record's text is the code's row in the
// engine's error texts (asl/ErrorTexts.h).
#pragma once

#include "platform/CString.h"
#include "platform/Types.h"

#include <memory>
#include <vector>

// One error.
struct SErrorRecord
{
    UINT nCode = 0;  // string identifier of the message
    int nLine = 0;   // script line, counted from 1
};

class CErrorHandler
{
public:
    // An empty list.
    CErrorHandler();
    // A deep copy of the other list.
    CErrorHandler(const CErrorHandler& other);
    virtual ~CErrorHandler();

    // Empties this list, then appends a copy of each record of the other
    // list, in its order.
    CErrorHandler& operator=(const CErrorHandler& other);

    // The one list that every engine of the process, the lexers, parsers
    // and decoded packets share. It lives as long as the library.
    static CErrorHandler& Shared();

    // Appends a record {code, line}.
    void AddError(UINT code, int line);
    // Record index's code and line. The index must lie in 0 to
    // GetNumberOfErrors() - 1.
    UINT GetErrorCode(int index) const;
    int GetErrorLineNumber(int index) const;
    // The text of record index's code; empty when the code has none.
    CString GetErrorString(int index) const;
    int GetNumberOfErrors() const;
    // Deletes every record.
    void RemoveAllErrors();

    // Writes the list to a new file at path (an existing one is
    // truncated), one line per record in order: the text, "(", the code,
    // ")in Line ", the line, CR LF. Returns 1, or 0 when the file cannot be
    // opened (nothing is written then). A failure while writing throws the
    // file layer's CFileException.
    int LogErrosToFile(const CString& path) const;

private:
    std::vector<std::unique_ptr<SErrorRecord>> m_records;
};
