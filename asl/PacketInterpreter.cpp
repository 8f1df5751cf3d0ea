#include "asl/PacketInterpreter.h"

#include "asl/AslContext.h"
#include "asl/UDDPacket.h"

int CPacketInterpreter::Interprete(const CAdvAnlzData& data, CUDDPacket& packet, CAslContext& context)
{
    DWORD position = 0;
    context.SetInput(data);
    packet.SetErrorHandler(&context.Errors());
    packet.SetFieldLookUpTablePtr(&m_LookUp);
    const int result = m_Block.Execute(data, &packet, CString(), &position, context);
    packet.CheckProtocolErrors();
    return result == 0 ? 1 : 0;
}

CAdvAnlzData CPacketInterpreter::GetMemValue(const CAslContext& context, const CString& name)
{
    const SMemValue* value = context.FindMemValue(name);
    return value ? value->value : CAdvAnlzData();
}
