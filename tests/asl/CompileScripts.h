// Compiling ASL scripts in tests: a script's text written as a file of a
// temporary folder (with LF or CR LF line ends), compiled by a fresh
// engine, and the error list taken as (code, line) pairs.
#pragma once

#include "asl/ErrorHandler.h"
#include "asl/Parser.h"
#include "asl/UDDInterpreterEngine.h"
#include "support/TempFolder.h"

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

namespace asltest {

using ErrorList = std::vector<std::pair<UINT, int>>;

inline ErrorList ErrorsOf(const CErrorHandler& errors)
{
    ErrorList list;
    for (int i = 0; i < errors.GetNumberOfErrors(); ++i)
        list.emplace_back(errors.GetErrorCode(i), errors.GetErrorLineNumber(i));
    return list;
}

// The text with every line end made LF, or CR LF.
inline std::string WithLineEnds(const std::string& text, bool crlf)
{
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '\r' || c == '\n') {
            if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n')
                ++i;
            out += crlf ? "\r\n" : "\n";
        } else {
            out += c;
        }
    }
    return out;
}

inline std::string ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

inline std::string TestDataFolder()
{
    const char* root = std::getenv("OSTRELVA_TEST_DATA");
    return root ? std::string(root) : std::string();
}

// One engine that compiles one script, reset before and after.
class CompiledScript
{
public:
    CompiledScript(const testsupport::TempFolder& folder, const std::string& text, const std::string& name = "script")
    {
        m_path = folder.Write(name + ".asl", text);
        m_engine.Reset();
        m_nResult = m_engine.LoadAndCompileScript(m_path.c_str(), "", 0);
        m_errors = ErrorsOf(*m_engine.GetErrorHandler());
    }
    ~CompiledScript() { m_engine.Reset(); }

    CUDDInterpreterEngine& Engine() { return m_engine; }
    const CAslScriptLayout& Layout() const { return m_engine.GetParser()->GetLayout(); }
    int Result() const { return m_nResult; }
    const ErrorList& Errors() const { return m_errors; }
    const std::string& Path() const { return m_path; }

private:
    CUDDInterpreterEngine m_engine;
    std::string m_path;
    int m_nResult = 0;
    ErrorList m_errors;
};

} // namespace asltest
