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
DefineOptions
  Buttons = ("Idle Report", 0x00; "Button Report", 0x01 - 0xFF);
EndOptions
{
  Buttons = AddField(0, 8, "Buttons", "One bit per button held: its option names the report", "BTN");
  repeat not EOD
  {
    Report = AddField(CurPos, 8, "Report Byte %d", CurPos / 8, "A byte of the report", "R");
  }
  SetTableHeader(Buttons);
}
End
