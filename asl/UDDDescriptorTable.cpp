#include "asl/UDDDescriptorTable.h"

CUDDDescriptorDefinition* CUDDDescriptorTable::AddDescriptorDefinition()
{
    m_Definitions.push_back(std::make_unique<CUDDDescriptorDefinition>());
    return m_Definitions.back().get();
}

void CUDDDescriptorTable::AddInterfaceParameter(const CString& id, BYTE kind)
{
    m_InterfaceParameters.push_back(SInterfaceParameter{kind, id});
}

const CUDDDescriptorDefinition* CUDDDescriptorTable::find(BYTE type) const
{
    for (const auto& definition : m_Definitions)
        if (definition->GetDescriptorType() == type)
            return definition.get();
    return nullptr;
}

int CUDDDescriptorTable::IsDescriptorTypeDefined(BYTE type) const
{
    return find(type) ? 1 : 0;
}

WORD CUDDDescriptorTable::GetDescriptorTransferType(BYTE type) const
{
    const CUDDDescriptorDefinition* definition = find(type);
    return definition ? definition->GetTransferType() : 0xFFFF;
}
