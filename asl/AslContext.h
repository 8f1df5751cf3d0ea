// CAslContext: what the engines of one user share while they compile and
// decode: the error list, the data being decoded (the input copy, which
// lengthof(InputData), eod and find read) and the memory values that
// GetData and the descriptor interface parameters store.
//
// The program's engines share Program(), whose error list is the
// process-wide CErrorHandler::Shared(); a user that wants engines of its
// own (the script generator) makes another context and hands it to its
// engines. Everything runs on one thread: a context is not locked.
#pragma once

#include "asl/ErrorHandler.h"
#include "common/AdvAnlzData.h"
#include "platform/CString.h"

#include <memory>
#include <vector>

// One named value of a running script. The name is spelled as the
// statement that wrote it last; names match without regard to case.
struct SMemValue
{
    CString strName;
    CAdvAnlzData value;
};

class CAslContext
{
public:
    // A context with an error list of its own.
    CAslContext();
    // A context that reports into errors (not owned; it outlives the
    // context).
    explicit CAslContext(CErrorHandler& errors);
    virtual ~CAslContext() = default;

    CAslContext(const CAslContext&) = delete;
    CAslContext& operator=(const CAslContext&) = delete;

    // The program's context: its list is CErrorHandler::Shared().
    static CAslContext& Program();

    CErrorHandler& Errors() const { return *m_pErrors; }

    const CAdvAnlzData& GetInput() const { return m_Input; }
    void SetInput(const CAdvAnlzData& data) { m_Input = data; }

    // The value of that name (case ignored), or null.
    const SMemValue* FindMemValue(const CString& name) const;
    // Stores value under name: the record of that name (case ignored) takes
    // the name as spelled here and the value; a new record when none.
    void SetMemValue(const CString& name, const CAdvAnlzData& value);
    int GetNumberOfMemValues() const { return static_cast<int>(m_MemValues.size()); }
    void DeleteAllMemData() { m_MemValues.clear(); }

private:
    std::unique_ptr<CErrorHandler> m_pOwnErrors;
    CErrorHandler* m_pErrors;
    CAdvAnlzData m_Input;
    std::vector<SMemValue> m_MemValues;
};
