[ProductName = QELT]
ProtocolName = "Example Interrupt Reports"
ProtocolTransferRequirement
{
  Endpoint = Reports { EndpointNumber = 0x03 EndpointType = Interrupt MaximumPacketSize = 8 Direction = In }
}
ProtocolTransferDefinition
{
  ProtocolCommand = Reports
}
End
[Decoding]
{
  repeat not EOD
  {
    Report = AddField(CurPos, 8, "Report Byte %d", CurPos / 8, "A byte of the report", "R");
  }
}
End
