[ProductName = QELT]
ProtocolName = "Sample Commands"
End
[Decoding]
DefineOptions
  Op = ("Read", 0x28; "Write", 0x2A; "Vendor", 0xC0 - 0xFF);
EndOptions
ValidRanges
  Len = (1, 4);
EndValidRanges
{
  Op = AddField(0, 8, "Operation", "op", "OP");
  Len = AddField(CurPos, 8, "Length", "length", "L");
  SetTableHeader(Op);
  if ValueOf(Op) = 0x28 then
  {
    repeat Count = ValueOf(Len)
    {
      Item = AddField(CurPos, 8, "Item %d", CurPos / 8 - 2, "item", "I");
    }
  }
  else
  {
    Flags = AddField(CurPos, 8, "Flags", "flags", "F", LSBLEFT);
    SubFieldOf(Flags, Separated)
    {
      Dir = AddField(0, 1, "Direction", "dir", "D");
      Rest = AddField(1, 7, "Rest", "rest", "R");
    }
    SetFieldTableHeader(Flags, "Flag bits");
  }
  Tail = AddField(CurPos, LengthOf(InputData) - CurPos, "Tail", "from %d", CurPos, "T");
}
End
