// The program's temporary files: each running instance keeps them in a
// folder of its own under the user's Temp folder ("run-" followed by a
// unique part), with a lock file that the instance holds locked for its
// whole run. A run removes its folder when it ends; at start the program
// removes what instances that ended without doing so left behind. The
// folders of instances still running keep their files, and files in the
// Temp folder that no instance made are never touched.
#pragma once

#include <string>

class CTempSession
{
public:
    static constexpr const char* kFolderPrefix = "run-";
    static constexpr const char* kLockName = ".lock";

    CTempSession() = default;
    // Removes the instance's files and folder and releases the lock (a run
    // that crashes leaves them to the next start).
    ~CTempSession();
    CTempSession(const CTempSession&) = delete;
    CTempSession& operator=(const CTempSession&) = delete;

    // Makes and locks a folder of this instance's own under tempRoot. False
    // when none can be made (the caller then uses tempRoot itself).
    bool Open(const std::string& tempRoot);
    bool IsOpen() const { return m_lockFd >= 0; }
    // The instance's folder, with a trailing '/'; "" before Open.
    const std::string& Folder() const { return m_folder; }

    // Removes the folders of instances that have ended (their lock can be
    // taken) with the files in them. Folders without a lock file (another
    // instance making its own) and everything else in tempRoot stay.
    // Returns how many files were removed; a file that cannot be removed
    // stays.
    static int RemoveEndedSessions(const std::string& tempRoot);

private:
    std::string m_folder;
    int m_lockFd = -1;
};
