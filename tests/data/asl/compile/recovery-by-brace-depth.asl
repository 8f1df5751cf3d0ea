[ProductName = QELT]
ProtocolName = "T"
End
[Decoding]
{
a = AddField(0, 8 "A", "a", "a");
b = AddField(8, 8, "B", "b", "b");
c = GetData(0, 8;
d = AddField(16, 8, "D", "d", "d");
else;
f = AddField(24, 8, "F", "f", "f");
12;
e = 5;
}
End
