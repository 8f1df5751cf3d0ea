// CUDDDescriptorTable: the compiled USB descriptors section of an ASL
// script: one definition (a statement block) per descriptor type, the
// section's field look-up table, and the identifiers that receive the
// class, subclass and protocol of a descriptor's interface. The compiler
// fills it.
#pragma once

#include "asl/Field.h"
#include "asl/Statements.h"
#include "platform/CString.h"
#include "platform/Types.h"

#include <memory>
#include <vector>

class CParser;

// Which interface value an identifier of the section receives.
enum AslInterfaceParameterKind : BYTE
{
    AslInterfaceClass = 0,
    AslInterfaceSubClass = 1,
    AslInterfaceProtocol = 2
};

struct SInterfaceParameter
{
    BYTE nKind = AslInterfaceClass;
    CString strId;  // as the script spells it
};

class CUDDDescriptorDefinition
{
public:
    CUDDDescriptorDefinition() = default;
    virtual ~CUDDDescriptorDefinition() = default;

    CUDDDescriptorDefinition(const CUDDDescriptorDefinition&) = delete;
    CUDDDescriptorDefinition& operator=(const CUDDDescriptorDefinition&) = delete;

    void SetDescriptorType(BYTE type) { m_nType = type; }
    BYTE GetDescriptorType() const { return m_nType; }
    BYTE GetTransferType() const { return m_nTransferType; }
    CBlock* GetBlock() { return &m_Block; }
    const CBlock* GetBlock() const { return &m_Block; }

private:
    BYTE m_nType = 0;
    BYTE m_nTransferType = 0;
    CBlock m_Block;
};

class CUDDDescriptorTable
{
public:
    explicit CUDDDescriptorTable(CParser* parser = nullptr) : m_pParser(parser) {}
    virtual ~CUDDDescriptorTable() = default;

    CUDDDescriptorTable(const CUDDDescriptorTable&) = delete;
    CUDDDescriptorTable& operator=(const CUDDDescriptorTable&) = delete;

    void SetParser(CParser* parser) { m_pParser = parser; }

    // A new definition at the end (type 0, empty block).
    CUDDDescriptorDefinition* AddDescriptorDefinition();
    int GetNumberOfDefinitions() const { return static_cast<int>(m_Definitions.size()); }
    const CUDDDescriptorDefinition* GetDefinition(int index) const
    {
        return m_Definitions[static_cast<size_t>(index)].get();
    }
    CFieldLookUpTable* GetFieldLookUpTable() { return &m_LookUp; }
    const CFieldLookUpTable* GetFieldLookUpTable() const { return &m_LookUp; }
    void AddInterfaceParameter(const CString& id, BYTE kind);
    const std::vector<SInterfaceParameter>& GetInterfaceParameters() const { return m_InterfaceParameters; }

    // 1 when a definition has the type.
    int IsDescriptorTypeDefined(BYTE type) const;
    // 0xFFFF when no definition has the type, else its transfer-type byte.
    WORD GetDescriptorTransferType(BYTE type) const;

private:
    const CUDDDescriptorDefinition* find(BYTE type) const;

    std::vector<std::unique_ptr<CUDDDescriptorDefinition>> m_Definitions;
    CParser* m_pParser;
    CFieldLookUpTable m_LookUp;
    std::vector<SInterfaceParameter> m_InterfaceParameters;
};
