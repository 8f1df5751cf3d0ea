#include "asl/UDDInterpreterEngine.h"

namespace {

// The error list every engine of the process shares. It lives as long as
// the library.
CErrorHandler& sharedErrors()
{
    static CErrorHandler errors;
    return errors;
}

} // namespace

CUDDInterpreterEngine::CUDDInterpreterEngine(ZEMProducts product) : m_product(product) {}

CUDDInterpreterEngine::~CUDDInterpreterEngine()
{
    Reset();
}

int CUDDInterpreterEngine::GetNumberOfErrors() const
{
    return sharedErrors().GetNumberOfErrors();
}

CErrorHandler* CUDDInterpreterEngine::GetErrorHandler() const
{
    return &sharedErrors();
}

void CUDDInterpreterEngine::RemoveAllErrors()
{
    sharedErrors().RemoveAllErrors();
}

void CUDDInterpreterEngine::Reset()
{
    sharedErrors().RemoveAllErrors();
}
