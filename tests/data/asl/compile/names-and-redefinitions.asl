[ProductName = QELT]
ProtocolName = "T"
End
[Decoding]
{
v = GetData(0, 8);
v = GetData(8, 8);
v = AddField(0, 8, "V", "v", "v");
w = AddField(0, ValueOf(nothing), "W", "w", "w");
v = GetData(0, 8);
}
End
