[ProductName = QELT]
ProtocolName = "T"
End
[Decoding]
{
a = GetData(0, 8)
b = GetData(8, 8);
}
End
