// CUDDInterpreterEngine: the entry of the ASL engine. One engine holds one
// compiled script and decodes transfer data and descriptors with it.
//
// The engines of one user share a context (asl/AslContext.h): one error
// list (the errors of the last compile or decoding of any of them), the
// memory values and the input copy. The program's engines share
// CAslContext::Program(). Emptying the list through one engine empties it
// for all, so engines of one context are used one at a time, on one
// thread.
#pragma once

#include "asl/AslContext.h"
#include "asl/ErrorHandler.h"
#include "common/AdvAnlzData.h"
#include "platform/Collections.h"
#include "platform/CString.h"
#include "platform/Types.h"

#include <memory>

class CParser;
class CUDDPacket;
class CPacketInterpreter;
class CUDDDescriptorTable;
class CUDDUSBExtractionParameters;

// The product for which an engine compiles. 1, the USB analyzer, is the
// only value the suite uses; it gives the engine its USB parts.
enum ZEMProducts : int
{
    ZEMProductUSB = 1
};

class CUDDInterpreterEngine
{
public:
    // context null: the program's context.
    explicit CUDDInterpreterEngine(ZEMProducts product = ZEMProductUSB, CAslContext* context = nullptr);
    // Reset.
    virtual ~CUDDInterpreterEngine();

    CUDDInterpreterEngine(const CUDDInterpreterEngine&) = delete;
    CUDDInterpreterEngine& operator=(const CUDDInterpreterEngine&) = delete;

    ZEMProducts GetProduct() const { return m_product; }

    // Compiles the script file into the engine's parts: the protocol part,
    // then a decoding section, a USB descriptors section, or both in that
    // order. Errors go into the shared list, which is not emptied first
    // (Reset does that); a script has compiled when the list is empty
    // afterwards. A second compile without Reset replaces the parts of the
    // first. With writeLog set the list is written to logPath (as a new
    // file renamed over the old one), unless the file could not be opened
    // as a script; a log that cannot be written changes nothing else. 1
    // when every part compiled.
    int LoadAndCompileScript(CString scriptPath, CString logPath, int writeLog);

    // Decodes one transfer's data with the decoding section into packet (a
    // new packet: the engine neither empties nor names it). The memory
    // values and the error list are emptied first. 1 when the script ran
    // to its end, 0 when a statement stopped it (a run-time error) or
    // nothing is compiled.
    int InterpretPacket(CAdvAnlzData data, CUDDPacket& packet);
    int InterpretPacket(const CByteArray& bytes, CUDDPacket& packet);
    // Decodes one descriptor with the USB descriptors section, the
    // interface's class, subclass and protocol readable by the script
    // (0xFF each where the interface is unknown). 0 when the script defines
    // no such descriptor (the packet untouched) or a statement failed.
    int InterpretDescriptor(CAdvAnlzData data, CUDDPacket& packet, BYTE type, BYTE interfaceClass,
                            BYTE interfaceSubClass, BYTE interfaceProtocol);
    int InterpretDescriptor(const CByteArray& bytes, CUDDPacket& packet, BYTE type, BYTE interfaceClass,
                            BYTE interfaceSubClass, BYTE interfaceProtocol);

    // The compiled parts; null after Reset until the next compile. They
    // stay valid until Reset or the engine's end.
    CUDDUSBExtractionParameters* GetUDDUSBExtractionParameters() const { return m_pParameters.get(); }
    CPacketInterpreter* GetPacketInterpreter() const { return m_pInterpreter.get(); }
    CUDDDescriptorTable* GetDescriptorTable() const { return m_pDescriptors.get(); }
    // The compiler of the last script, with what it recorded of the text
    // (CParser::GetLayout).
    const CParser* GetParser() const { return m_pParser.get(); }

    int IsDescriptorTypeDefined(BYTE type) const;
    WORD GetDescriptorTransferType(BYTE type) const;

    // The number of records in the shared error list.
    int GetNumberOfErrors() const;
    // The text of record index of the shared error list (two names of one
    // operation).
    CString GetError(int index) const;
    CString GetErrorString(int index) const;
    // Writes the shared error list to a log file (CErrorHandler::
    // LogErrosToFile).
    int LogErrosToFile(const CString& path) const;
    // The shared error list itself; nobody deletes it.
    CErrorHandler* GetErrorHandler() const;
    // Empties the shared error list.
    void RemoveAllErrors();
    // Lets the compiled script go (every part) and empties the memory
    // values and the shared error list.
    void Reset();

    CAslContext& GetContext() const { return *m_pContext; }

protected:
    // Empties the memory values of the context.
    void DeleteAllMemData();

private:
    void createParts();

    ZEMProducts m_product;
    CAslContext* m_pContext;
    std::unique_ptr<CParser> m_pParser;
    std::unique_ptr<CPacketInterpreter> m_pInterpreter;
    std::unique_ptr<CUDDUSBExtractionParameters> m_pParameters;
    std::unique_ptr<CUDDDescriptorTable> m_pDescriptors;
    bool m_bCompiled = false;  // the parts hold a script (or its attempt)
};
