[ProductName = QELT]
ProtocolName = "T"
End
[Decoding]
{
a = GetData(Find(CurPos, 0x7E), 8);
}
End
