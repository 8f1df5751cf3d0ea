// CUDDInterpreterEngine: the entry of the ASL engine. One engine holds one
// compiled script and decodes transfer data and descriptors with it.
//
// Every engine of the process reports into one shared error list: the
// errors of the last compile or decoding of any engine. Emptying it through
// one engine empties it for all, so engines are used one at a time, on one
// thread.
#pragma once

#include "asl/ErrorHandler.h"
#include "platform/Types.h"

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
    // Lets the compiled script go and empties the shared error list.
    void Reset();

private:
    ZEMProducts m_product;
};
