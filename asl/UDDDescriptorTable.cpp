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

#include "asl/AslContext.h"
#include "asl/UDDPacket.h"

int CUDDDescriptorDefinition::Interpret(const CAdvAnlzData& data, CUDDPacket& packet, CAslContext& context) const
{
    DWORD position = 0;
    return m_Block.Execute(data, &packet, CString(), &position, context) == 0 ? 1 : 0;
}

int CUDDDescriptorTable::Interpret(const CAdvAnlzData& data, CUDDPacket& packet, BYTE type, BYTE interfaceClass,
                                   BYTE interfaceSubClass, BYTE interfaceProtocol, CAslContext& context)
{
    const CUDDDescriptorDefinition* definition = find(type);
    if (!definition)
        return 0;
    context.DeleteAllMemData();
    for (const SInterfaceParameter& parameter : m_InterfaceParameters) {
        CAdvAnlzData value;
        switch (parameter.nKind) {
        case AslInterfaceClass:
            value.SetData(interfaceClass, 8);
            break;
        case AslInterfaceSubClass:
            value.SetData(interfaceSubClass, 8);
            break;
        case AslInterfaceProtocol:
            value.SetData(interfaceProtocol, 8);
            break;
        default:
            break;
        }
        context.SetMemValue(parameter.strId, value);
    }
    context.SetInput(data);
    packet.SetErrorHandler(&context.Errors());
    packet.SetFieldLookUpTablePtr(&m_LookUp);
    return definition->Interpret(data, packet, context);
}
