// CMorvenalFile: the suite's file class. It opens like CFile and can tell
// the user itself why an open failed; CreateDir makes a whole folder path.
#pragma once

#include "platform/File.h"

class CMorvenalFile : public CFile
{
public:
    CMorvenalFile();
    ~CMorvenalFile() override;

    using CFile::Open;
    // Opens like CFile::Open. On failure, when report is TRUE, shows the
    // error's message in a message box. error may be null.
    virtual BOOL Open(const char* fileName, UINT openFlags, BOOL report, CFileException* error = nullptr);

    // Creates the folder and every missing folder above it; TRUE when the
    // folder exists afterwards. A trailing separator is optional. A path in
    // the Windows form of stored files ("C:\Data\Logs\") is converted first.
    static BOOL CreateDir(const CString& path);
};
