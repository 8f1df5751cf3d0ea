// CUDDHLDInterpreter: the interpreter of one ASL script assigned to one
// device. It owns the ASL engine that decodes the device's messages; after
// a decoding the items of the trace copy the engine's errors into their own
// error lists.
#pragma once

#include "app/model/HLDInterpreter.h"
#include "platform/CString.h"

class CUDDInterpreterEngine;

class CUDDHLDInterpreter : public CHLDInterpreter
{
public:
    // Creates the engine for the script.
    explicit CUDDHLDInterpreter(const CString& scriptPath);
    // Deletes the engine.
    ~CUDDHLDInterpreter() override;

    // The engine; owned by the interpreter.
    CUDDInterpreterEngine* GetEngine() const { return m_pEngine; }

    BOOL RunsScript() const override { return TRUE; }
    // The engine's error list when its last decoding found any.
    const CErrorHandler* GetScriptErrors() const override;
    const CString& GetScriptPath() const { return m_strScriptPath; }

private:
    CUDDInterpreterEngine* m_pEngine = nullptr;
    CString m_strScriptPath;
};
