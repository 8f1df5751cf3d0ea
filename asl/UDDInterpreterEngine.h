// CUDDInterpreterEngine: the entry of the ASL engine. One engine holds one
// compiled script and decodes transfer data and descriptors with it.
//
// Every engine of the process reports into one shared error list: the
// errors of the last compile or decoding of any engine. Emptying it through
// one engine empties it for all, so engines are used one at a time, on one
// thread.
#pragma once

#include "asl/ErrorHandler.h"
#include "platform/CString.h"
#include "platform/Types.h"

#include <memory>

class CParser;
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
    explicit CUDDInterpreterEngine(ZEMProducts product = ZEMProductUSB);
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
    // first. With writeLog set the list is written to logPath, unless
    // the file could not be opened as a script. 1 when every part compiled.
    int LoadAndCompileScript(CString scriptPath, CString logPath, int writeLog);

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
    // Lets the compiled script go (every part) and empties the shared
    // error list.
    void Reset();

private:
    void createParts();

    ZEMProducts m_product;
    std::unique_ptr<CParser> m_pParser;
    std::unique_ptr<CPacketInterpreter> m_pInterpreter;
    std::unique_ptr<CUDDUSBExtractionParameters> m_pParameters;
    std::unique_ptr<CUDDDescriptorTable> m_pDescriptors;
    bool m_bCompiled = false;  // the parts hold a script (or its attempt)
};
