#include "asl/ErrorHandler.h"

#include "asl/ErrorTexts.h"
#include "platform/File.h"

#include <string>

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

CErrorHandler& CErrorHandler::Shared()
{
    static CErrorHandler errors;
    return errors;
}

CString CErrorHandler::GetErrorString(int index) const
{
    return CString(FindAslErrorText(GetErrorCode(index)));
}

int CErrorHandler::LogErrosToFile(const CString& path) const
{
    CFile file;
    if (!file.Open(path, CFile::modeCreate | CFile::modeReadWrite | CFile::shareExclusive | CFile::typeBinary))
        return 0;
    // The line end is written as CR LF on every system: the logs are read
    // beside scripts that travel between machines.
    std::string text;
    for (const auto& record : m_records) {
        if (const char* message = FindAslErrorText(record->nCode))
            text += message;
        text += "(" + std::to_string(static_cast<int>(record->nCode)) + ")in Line " + std::to_string(record->nLine) +
                "\r\n";
    }
    if (!text.empty())
        file.Write(text.data(), static_cast<UINT>(text.size()));
    file.Close();
    return 1;
}
