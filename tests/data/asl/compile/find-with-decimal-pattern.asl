[ProductName = QELT]
ProtocolName = "T"
End
[Decoding]
{
a = GetData(Find(CurPos, 126), 8);
}
End
