[ProductName = QELT]
ProtocolName = "Example Bulk Pipe"
ProtocolTransferRequirement
{
  Endpoint = BulkOut { EndpointNumber = 0x02 EndpointType = Bulk MaximumPacketSize = 512 Direction = Out }
  Endpoint = BulkIn { EndpointNumber = 0x01 EndpointType = Bulk MaximumPacketSize = 512 Direction = In }
}
ProtocolTransferDefinition
{
  ProtocolCommand = BulkOut
  ProtocolData = BulkIn IsOptional
}
End
[Decoding]
{
  Head = AddField(0, 8, "First Byte", "The first byte of the message", "B0");
  if not EOD then
  {
    Body = AddField(CurPos, LengthOf(InputData) - CurPos, "Payload", "%d bytes", LengthOf(InputData) / 8 - 1, "DATA");
  }
  SetTableHeader(Head);
}
End
