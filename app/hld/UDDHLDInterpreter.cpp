#include "app/hld/UDDHLDInterpreter.h"

#include "asl/UDDInterpreterEngine.h"

CUDDHLDInterpreter::CUDDHLDInterpreter(const CString& scriptPath)
    : m_pEngine(new CUDDInterpreterEngine(ZEMProductUSB)), m_strScriptPath(scriptPath)
{
}

CUDDHLDInterpreter::~CUDDHLDInterpreter()
{
    delete m_pEngine;
}

const CErrorHandler* CUDDHLDInterpreter::GetScriptErrors() const
{
    return m_pEngine && m_pEngine->GetNumberOfErrors() > 0 ? m_pEngine->GetErrorHandler() : nullptr;
}
