// CPacketInterpreter: the compiled decoding section of an ASL script: its
// main statement block and the field look-up table of its option and
// range blocks, with the fields its AddField statements declare. The
// compiler fills it.
#pragma once

#include "asl/Field.h"
#include "asl/Statements.h"

class CParser;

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

private:
    CParser* m_pParser;
    CBlock m_Block;
    CFieldLookUpTable m_LookUp;
};
