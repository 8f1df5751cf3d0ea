[ProductName = QELT]
ProtocolName = "T"
End
[Decoding]
{
a = AddField(0, 8, "A%d", 1, "a", "x %d and %b");
}
End
