[productname = qelt]
protocolname = "t"
end
[decoding]
{
}
end
