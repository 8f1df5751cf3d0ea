// What a device-emulation document needs of the program around it when it
// imports a script: the folder its error log goes to (one that outlives the
// program, so that the log the user is told of can still be opened after
// it ends) and a way to show the log to the user. The shell implements it;
// tests hand in their own.
#pragma once

#include <string>

class IDevEmScriptHost
{
public:
    virtual ~IDevEmScriptHost() = default;
    // The user's folder of log files.
    virtual std::string GetScriptLogFolder() const = 0;
    // Opens a written error log for the user (a viewer started with the
    // path as an argument, never through a shell command line).
    virtual void ShowScriptLog(const std::string& path) = 0;
};
