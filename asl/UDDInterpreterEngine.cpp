#include "asl/UDDInterpreterEngine.h"

#include "asl/ErrorTexts.h"
#include "asl/PacketInterpreter.h"
#include "asl/Parser.h"
#include "asl/UDDDescriptorTable.h"
#include "asl/UDDTransferRequirement.h"

#include "asl/UDDPacket.h"

CUDDInterpreterEngine::CUDDInterpreterEngine(ZEMProducts product, CAslContext* context)
    : m_product(product), m_pContext(context ? context : &CAslContext::Program())
{
    createParts();
}

void CUDDInterpreterEngine::createParts()
{
    if (!m_pParser) {
        m_pParser = std::make_unique<CParser>();
        m_pParser->SetErrorHandler(&m_pContext->Errors());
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
            m_pContext->Errors().AddError(AslErrUndeclaredSectionType, line);
    } else if (kind == AslSectionDescriptors) {
        descriptors = m_pParser->ParseDescriptorsSection(m_pDescriptors.get());
    } else {
        m_pContext->Errors().AddError(AslErrUndeclaredSectionType, line);
    }
    const int result = header && decoding && descriptors ? 1 : 0;
    if (writeLog)
        m_pContext->Errors().LogErrosToFile(logPath);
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
    return m_pContext->Errors().GetNumberOfErrors();
}

CErrorHandler* CUDDInterpreterEngine::GetErrorHandler() const
{
    return &m_pContext->Errors();
}

CString CUDDInterpreterEngine::GetError(int index) const
{
    return m_pContext->Errors().GetErrorString(index);
}

CString CUDDInterpreterEngine::GetErrorString(int index) const
{
    return m_pContext->Errors().GetErrorString(index);
}

int CUDDInterpreterEngine::LogErrosToFile(const CString& path) const
{
    return m_pContext->Errors().LogErrosToFile(path);
}

void CUDDInterpreterEngine::RemoveAllErrors()
{
    m_pContext->Errors().RemoveAllErrors();
}

void CUDDInterpreterEngine::Reset()
{
    m_pParser.reset();
    m_pInterpreter.reset();
    m_pParameters.reset();
    m_pDescriptors.reset();
    m_bCompiled = false;
    DeleteAllMemData();
    m_pContext->Errors().RemoveAllErrors();
}

void CUDDInterpreterEngine::DeleteAllMemData()
{
    m_pContext->DeleteAllMemData();
}

int CUDDInterpreterEngine::InterpretPacket(CAdvAnlzData data, CUDDPacket& packet)
{
    DeleteAllMemData();
    m_pContext->Errors().RemoveAllErrors();
    if (!m_pInterpreter)
        return 0;
    return m_pInterpreter->Interprete(data, packet, *m_pContext);
}

int CUDDInterpreterEngine::InterpretPacket(const CByteArray& bytes, CUDDPacket& packet)
{
    return InterpretPacket(CAdvAnlzData(bytes), packet);
}

int CUDDInterpreterEngine::InterpretDescriptor(CAdvAnlzData data, CUDDPacket& packet, BYTE type,
                                               BYTE interfaceClass, BYTE interfaceSubClass,
                                               BYTE interfaceProtocol)
{
    if (!m_pDescriptors)
        return 0;
    DeleteAllMemData();
    m_pContext->Errors().RemoveAllErrors();
    return m_pDescriptors->Interpret(data, packet, type, interfaceClass, interfaceSubClass, interfaceProtocol,
                                     *m_pContext);
}

int CUDDInterpreterEngine::InterpretDescriptor(const CByteArray& bytes, CUDDPacket& packet, BYTE type,
                                               BYTE interfaceClass, BYTE interfaceSubClass,
                                               BYTE interfaceProtocol)
{
    return InterpretDescriptor(CAdvAnlzData(bytes), packet, type, interfaceClass, interfaceSubClass,
                               interfaceProtocol);
}
