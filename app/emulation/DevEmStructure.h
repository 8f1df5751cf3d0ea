// The Device Structure page's file and default steps, without a display:
// loading and saving the whole project, the default device of a speed
// (a configuration with one interface, its alternate setting 0 and one
// endpoint), the count and length fields kept in line with the
// descriptors, and the kind's current-setting file in the device-mode
// folder. The page's tree (and the easy window until the page is there)
// runs them on the document it edits.
#pragma once

#include "platform/CString.h"
#include "platform/Types.h"

class CAnalAdvDevModeDoc;
class CUSBDev;

class CDevEmStructure
{
public:
    // The endpoints the whole description may hold, by project kind: the
    // easy and advanced kinds share the board's seven endpoint slots, the
    // OTG dual-role device has three.
    static int EndpointLimit(int kind);

    explicit CDevEmStructure(CAnalAdvDevModeDoc& doc) : m_doc(doc) {}

    // The whole project from a file; FALSE (the project as it was) when the
    // file cannot be read. The loaded project is unmodified, but for an OTG
    // project whose host traffic is of another speed than its device: the
    // traffic goes, the speed becomes the device's, and it is modified.
    BOOL LoadStructureFile(const CString& path);
    // Writes the whole project; FALSE (the old file kept) when it cannot be
    // written.
    BOOL SaveStructureFile(const CString& path);
    // The project's devices become the default device of the speed code (0
    // high, 1 full, 2 low, 3 a high-speed device and its full-speed half),
    // each with configuration 1, interface 0, alternate setting 0 and
    // endpoint 1.
    void BuildDefaultTree(int speed);
    // The default full-speed device with the default tables; modified.
    void SetDefaultDevice();
    // The kind's current-setting file: read when load is set and it can be
    // read; otherwise the default device is written to it. The project is
    // then unmodified. FALSE when the default could not be written.
    BOOL LoadCurrentSetting(BOOL load);
    // The kind's current-setting file: the device-mode folder and the
    // kind's file name.
    CString CurrentSettingPath() const;
    // bNumConfigurations, each configuration's wTotalLength and
    // bNumInterfaces, each alternate setting's bNumEndpoints, from what the
    // devices hold; returns the endpoints of both devices.
    int UpdateDescriptorCounts();

private:
    void fillDefault(CUSBDev& device);

    CAnalAdvDevModeDoc& m_doc;
};
