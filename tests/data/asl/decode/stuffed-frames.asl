[ProductName = QELT]
ProtocolName = "Sample Frames"
End
[Decoding]
{
  repeat not EOD
  {
    Len = GetData(CurPos, 8);
    Frame = AddField(CurPos, 8 + ValueOf(Len) * 8, "Frame %d", ValueOf(Len), "frame at %d", Find(CurPos, 0x7E), "F");
    SubFieldOf(Frame)
    {
      FrameLength = AddField(0, 8, "Length", "length", "L");
      Payload = AddField(8, LengthOf(Frame) - 8, "Payload", "payload", "P");
    }
    Stuffed = AddField(CurPos, 8, "Stuffed", "stuffed", "S");
    BitStuff(Stuffed, 3);
  }
}
End
