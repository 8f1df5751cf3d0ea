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
DefineOptions
  Head = ("Read Command", 0x00 - 0x3F; "Write Command", 0x40 - 0x7F; "Status Command", 0x80 - 0xBF; "Vendor Command", 0xC0 - 0xFF);
EndOptions
{
  Head = AddField(0, 8, "First Byte", "The first byte of the message: its option names the message", "B0");
  if not EOD then
  {
    Body = AddField(CurPos, LengthOf(InputData) - CurPos, "Payload", "%d bytes", LengthOf(InputData) / 8 - 1, "DATA");
  }
  SetTableHeader(Head);
}
End
