#include "asl/UDDInterpreterEngine.h"

namespace {

CErrorHandler& sharedErrors()
{
    return CErrorHandler::Shared();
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

CString CUDDInterpreterEngine::GetError(int index) const
{
    return sharedErrors().GetErrorString(index);
}

CString CUDDInterpreterEngine::GetErrorString(int index) const
{
    return sharedErrors().GetErrorString(index);
}

int CUDDInterpreterEngine::LogErrosToFile(const CString& path) const
{
    return sharedErrors().LogErrosToFile(path);
}

void CUDDInterpreterEngine::RemoveAllErrors()
{
    sharedErrors().RemoveAllErrors();
}

void CUDDInterpreterEngine::Reset()
{
    sharedErrors().RemoveAllErrors();
}
