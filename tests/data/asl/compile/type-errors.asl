[ProductName = QELT]
ProtocolName = "T"
End
[Decoding]
{
a = AddField(0, 8, "A", "a", "a");
b = AddField(EOD, 8, "B", "b", "b");
c = AddField(, 8, "C", "c", "c");
d = GetData(ValueOf(zz), 8);
e = GetData(1 = EOD, 8);
f = AddField(0, 8, "F", "f", "f");
}
End
