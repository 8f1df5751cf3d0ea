[ProductName = QELT]
ProtocolName = "Sample Class"
End
[Decoding]
DefineOptions
  K = ("Zero", 0; "Low", 0 - 1);
EndOptions
{
  K = AddField(0, 8, "Kind", "kind", "K");
}
End
[USB Descriptors]
DefineOptions
  Subtype = ("Header", 0x01; "Union", 0x06);
EndOptions
ValidRanges
  Length = (3, 5);
EndValidRanges
Cls = GetInterfaceClass;
Sub = GetInterfaceSubClass;
Descriptor(0x24)
{
  Length = AddField(0, 8, "bLength", "length", "bLength");
  Type = AddField(8, 8, "bDescriptorType", "class %d sub %d", ValueOf(Cls), ValueOf(Sub), "T");
  Subtype = AddField(16, 8, "bDescriptorSubtype", "subtype", "ST");
  SetTableHeader(Subtype);
  if ValueOf(Subtype) = 0x06 then
  {
    Master = AddField(24, 8, "bMasterInterface", "master", "M");
    repeat not EOD
    {
      Slave = AddField(CurPos, 8, "bSlaveInterface", "slave", "S");
    }
  }
  else
  {
    Version = AddField(24, 16, "bcdCDC", "version %X", Find(0, 0x10), "V");
  }
}
End
