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
