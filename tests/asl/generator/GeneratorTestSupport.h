// Helpers of the script generator's tests: a model and writer over a plain
// text buffer in a folder of the test's own, and compiling a text.
#pragma once

#include "asl/ErrorHandler.h"
#include "asl/generator/ScriptEditor.h"
#include "asl/generator/ScriptTextWriter.h"
#include "asl/generator/WeftworkData.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace weftworktest {

// "code line" of each error of the list, in order.
inline std::vector<std::string> ErrorsOf(const CErrorHandler& errors)
{
    std::vector<std::string> out;
    for (int i = 0; i < errors.GetNumberOfErrors(); ++i)
        out.push_back(std::to_string(errors.GetErrorCode(i)) + " " + std::to_string(errors.GetErrorLineNumber(i)));
    return out;
}

struct Generator
{
    testsupport::TempFolder folder;
    CWeftworkData model;
    CScriptTextBuffer editor;
    CScriptTextWriter writer{&editor, &model};

    explicit Generator(const std::string& name = "N")
    {
        model.m_strScriptName = CString(name);
        model.m_strScriptPath = CString(folder.Path(name + ".asl"));
        model.m_strErrorLogPath = CString(folder.Path(name + ".txt"));
        model.m_strTempDir = CString(folder.Root());
    }

    // Compiles text as a script of its own and refreshes the model.
    void Compile(const std::string& text)
    {
        model.LoadAndCompileScript(CString(folder.Write("compiled.asl", text)), CString(folder.Path("compiled.txt")),
                                   1);
        model.UpdateAssignedEndpoints();
        model.UpdateDefineOptionAndValidRangeData();
    }

    // Loads text as the existing script in the editor and compiles it.
    void Load(const std::string& text)
    {
        folder.Write(model.m_strScriptName.str() + ".asl", text);
        model.m_bNewScript = 0;
        ASSERT_EQ(writer.OpenScript(), 1);
        writer.SaveToTempAndRecompile();
    }

    std::vector<std::string> Errors() const { return ErrorsOf(*model.GetErrorHandler()); }
    std::string Text() const { return editor.GetScriptText(); }
};

} // namespace weftworktest
