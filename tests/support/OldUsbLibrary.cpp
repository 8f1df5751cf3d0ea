// A USB device library older than the device manager accepts: only its
// version data and the entry point by which its file is found. The device
// manager's tests load it by name in place of the real one.
extern "C" __attribute__((section(".ostrelva_version"), used)) const char kOldVersionData[] =
    "\\VarFileInfo\\Translation\0"
    "040904B0\0"
    "\\StringFileInfo\\040904B0\\FileVersion\0"
    "7.3.1\0";

extern "C" __attribute__((visibility("default"))) int QuaskoSearch()
{
    return 0;
}
