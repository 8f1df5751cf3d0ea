#include "asl/UDDInterpreterEngine.h"

#include "asl/ErrorTexts.h"
#include "asl/PacketInterpreter.h"
#include "asl/Parser.h"
#include "asl/UDDDescriptorTable.h"
#include "asl/UDDTransferRequirement.h"

namespace {

CErrorHandler& sharedErrors()
{
    return CErrorHandler::Shared();
}

} // namespace

CUDDInterpreterEngine::CUDDInterpreterEngine(ZEMProducts product) : m_product(product)
{
    createParts();
}

void CUDDInterpreterEngine::createParts()
{
    if (!m_pParser) {
        m_pParser = std::make_unique<CParser>();
        m_pParser->SetErrorHandler(&sharedErrors());
    }
    if (!m_pInterpreter)
        m_pInterpreter = std::make_unique<CPacketInterpreter>(m_pParser.get());
    if (m_product == ZEMProductUSB) {
        if (!m_pParameters)
            m_pParameters = std::make_unique<CUDDUSBExtractionParameters>(m_pParser.get());
        if (!m_pDescriptors)
            m_pDescriptors = std::make_unique<CUDDDescriptorTable>(m_pParser.get());
    }
}

int CUDDInterpreterEngine::LoadAndCompileScript(CString scriptPath, CString logPath, int writeLog)
{
    // A compiler and its parts serve one script: a second compile without
    // Reset starts from fresh parts (the error list is kept, as always).
    if (m_bCompiled) {
        m_pParser.reset();
        m_pInterpreter.reset();
        m_pParameters.reset();
        m_pDescriptors.reset();
    }
    createParts();
    m_bCompiled = true;
    if (!m_pParser->ReadyScriptFile(scriptPath))
        return 0;
    const int header = m_pParser->ParseHeader(m_pParameters.get());
    int decoding = 1;
    int descriptors = 1;
    int line = 0;
    int kind = m_pParser->ParseSectionKind(&line);
    if (kind == AslSectionDecoding) {
        decoding = m_pParser->ParseDecodingSection(m_pInterpreter.get());
        kind = m_pParser->ParseSectionKind(&line);
        if (kind == AslSectionDescriptors)
            descriptors = m_pParser->ParseDescriptorsSection(m_pDescriptors.get());
        else if (kind != AslSectionEnd)
            sharedErrors().AddError(AslErrUndeclaredSectionType, line);
    } else if (kind == AslSectionDescriptors) {
        descriptors = m_pParser->ParseDescriptorsSection(m_pDescriptors.get());
    } else {
        sharedErrors().AddError(AslErrUndeclaredSectionType, line);
    }
    const int result = header && decoding && descriptors ? 1 : 0;
    if (writeLog)
        sharedErrors().LogErrosToFile(logPath);
    m_pParser->CloseScriptFile();
    return result;
}

int CUDDInterpreterEngine::IsDescriptorTypeDefined(BYTE type) const
{
    return m_pDescriptors ? m_pDescriptors->IsDescriptorTypeDefined(type) : 0;
}

WORD CUDDInterpreterEngine::GetDescriptorTransferType(BYTE type) const
{
    return m_pDescriptors ? m_pDescriptors->GetDescriptorTransferType(type) : 0xFFFF;
}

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
    m_pParser.reset();
    m_pInterpreter.reset();
    m_pParameters.reset();
    m_pDescriptors.reset();
    m_bCompiled = false;
    sharedErrors().RemoveAllErrors();
}
