// CPacketInterpreter: the compiled decoding section of an ASL script: its
// main statement block and the field look-up table of its option and
// range blocks, with the fields its AddField statements declare. The
// compiler fills it.
#pragma once

#include "asl/Field.h"
#include "asl/Statements.h"

class CAslContext;
class CParser;
class CUDDPacket;

class CPacketInterpreter
{
public:
    explicit CPacketInterpreter(CParser* parser = nullptr) : m_pParser(parser) {}
    virtual ~CPacketInterpreter() = default;

    CPacketInterpreter(const CPacketInterpreter&) = delete;
    CPacketInterpreter& operator=(const CPacketInterpreter&) = delete;

    void SetParser(CParser* parser) { m_pParser = parser; }
    CParser* GetParser() const { return m_pParser; }
    CBlock* GetBlock() { return &m_Block; }
    const CBlock* GetBlock() const { return &m_Block; }
    CFieldLookUpTable* GetFieldLookupTable() { return &m_LookUp; }
    const CFieldLookUpTable* GetFieldLookupTable() const { return &m_LookUp; }

    // Decodes one packet's data into packet: the data becomes the
    // context's input copy, the packet reports into the context's error
    // list and reads the options and valid ranges of this script, the main
    // block runs from bit 0, and the packet's fields are checked against
    // their valid ranges whatever the block gave. 1 when the block ran to
    // its end, 0 when a statement stopped it.
    int Interprete(const CAdvAnlzData& data, CUDDPacket& packet, CAslContext& context);
    // The memory value of that name (case ignored), or an empty value.
    static CAdvAnlzData GetMemValue(const CAslContext& context, const CString& name);

private:
    CParser* m_pParser;
    CBlock m_Block;
    CFieldLookUpTable m_LookUp;
};
