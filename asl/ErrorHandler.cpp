#include "asl/ErrorHandler.h"

CErrorHandler::CErrorHandler() = default;

CErrorHandler::CErrorHandler(const CErrorHandler& other)
{
    *this = other;
}

CErrorHandler::~CErrorHandler() = default;

CErrorHandler& CErrorHandler::operator=(const CErrorHandler& other)
{
    if (this == &other)
        return *this;
    // Copied first, so that a failing allocation leaves this list as it was.
    std::vector<std::unique_ptr<SErrorRecord>> copy;
    copy.reserve(other.m_records.size());
    for (const auto& record : other.m_records)
        copy.push_back(std::make_unique<SErrorRecord>(*record));
    m_records.swap(copy);
    return *this;
}

void CErrorHandler::AddError(UINT code, int line)
{
    auto record = std::make_unique<SErrorRecord>();
    record->nCode = code;
    record->nLine = line;
    m_records.push_back(std::move(record));
}

UINT CErrorHandler::GetErrorCode(int index) const
{
    return m_records[static_cast<size_t>(index)]->nCode;
}

int CErrorHandler::GetErrorLineNumber(int index) const
{
    return m_records[static_cast<size_t>(index)]->nLine;
}

int CErrorHandler::GetNumberOfErrors() const
{
    return static_cast<int>(m_records.size());
}

void CErrorHandler::RemoveAllErrors()
{
    m_records.clear();
}
