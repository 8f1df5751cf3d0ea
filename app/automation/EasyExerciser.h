// CEasyExerciser ("USB.EasyExerciser"): the exerciser of the easy capture
// project of a root object (CUsbEasyDataCapturePrj): the devices found on
// the bus and the command list the run's exerciser program is generated
// from. It holds the root's project and the table of the devices the last
// search found; only the root makes one (GetExerciser).
//
// A device index is an index into the found table (the addresses of the
// scanned tree, depth first through hubs); an endpoint index counts the
// endpoints of the device's first configuration, interface and alternate
// setting. A command kind is a row of ExerciserKinds(). Methods return a
// status code (AutomationCodes.h); a refused call changes nothing and
// writes its outputs only as each method says.
#pragma once

#include "app/automation/AutomationObject.h"
#include "platform/Types.h"

#include <array>
#include <memory>
#include <string>
#include <vector>

class CAnalCapSettings;
class CExrCommand;
class CUSBDesEP;
class IScanHost;

namespace exrpage {
struct SDeviceChain;
}

namespace automation {

// What a command kind's parameters mean.
enum class EExerciserParams
{
    None,
    DescriptorType,  // 1 device, 2 configuration
    NewAddress,      // 0 to 127
    Configuration,   // stored as given
    HubFeature,      // 0 or 1
    PortFeature,     // feature 0 to 13, port 0 to 9
    Endpoint         // the endpoint index of a found device
};

struct SExerciserKind
{
    const char* name;
    WORD request;
    EExerciserParams params;
    bool hubRequest;
};
// The 18 command kinds in the order clients number them.
const std::array<SExerciserKind, 18>& ExerciserKinds();

} // namespace automation

class CEasyExerciser : public automation::CAutomationObject
{
public:
    static constexpr const char* kProgId = "USB.EasyExerciser";
    static constexpr int kMaxFoundDevices = 128;

    CEasyExerciser(IAutomationHost& host, CAnalCapSettings& project);
    ~CEasyExerciser() override;

    const automation::SClass& Class() const override;
    static const automation::SClass& ClassRow();

    // Loop marks: start (end cleared), end (start cleared), or both.
    long SetStartOfLoop(short index, BOOL flag);
    long SetEndOfLoop(short index, BOOL flag);
    long SetRepeatCommand(short index, BOOL flag);
    long DeleteCommand(short index);
    long DeleteAllCommands();

    // A command to a found device; a parameter must be a 16-bit integer.
    long AddCommand(short kind, short device, const automation::SValue& p1, const automation::SValue& p2,
                    const automation::SValue& p3);
    // The same before the command at position (0 to count - 1).
    long InsertCommand(short position, short kind, short device, const automation::SValue& p1,
                       const automation::SValue& p2, const automation::SValue& p3);
    // A command addressed by hand: speed 0 to 2, address 0 to 127, endpoint
    // 0 to 15, endpoint type 0 to 3; not checked against the scan.
    long AddUserDefineCommand(short speed, short address, short endpoint, short endpointType, short kind,
                              const automation::SValue& p1, const automation::SValue& p2,
                              const automation::SValue& p3);
    long InsertUserDefineCommand(short position, short speed, short address, short endpoint, short endpointType,
                                 short kind, const automation::SValue& p1, const automation::SValue& p2,
                                 const automation::SValue& p3);

    // Searches the bus behind the board's exerciser port and refills the
    // found table: 3 without a live board, 38 when the search fails or a
    // file header is refused during it (the table is then empty).
    long FindDevice();
    short GetFoundDevicesNo() const;
    // The outputs are written first (0, -1, 0, -1, FALSE) and keep that
    // value when the call is refused.
    long GetDeviceEndPointsNo(short device, short& count);
    long GetEndPointType(short device, short endpoint, short& type);
    // 1 IN, 2 OUT.
    long GetEndPointDirection(short device, short endpoint, short& direction);
    long GetEndPointNo(short device, short endpoint, short& number);
    long IsDeviceHub(short device, BOOL& hub);
    // 0 Resume, 1 Bus Reset; stored as given.
    long SetStartExerciserWith(short value);
    short GetNumberOfCommands() const;
    // Loop, device, endpoint, command, selector and data texts of a
    // command; nothing is written for a refused index.
    long GetCommandProperties(short index, std::array<std::string, 6>& texts) const;

    // The found table taken anew from the project's scanned tree.
    void RefillFoundDevices();

private:
    long chainOf(short device, exrpage::SDeviceChain& chain) const;
    long endpointOf(short device, short endpoint, const CUSBDesEP*& record) const;
    long addScanned(int position, short kind, short device, const automation::SValue* params);
    long addUserDefined(int position, short speed, short address, short endpoint, short endpointType, short kind,
                        const automation::SValue* params);
    long readParameters(const automation::SExerciserKind& kind, CExrCommand& command, const automation::SValue* params,
                        short device, bool userDefined) const;
    long place(int position, const CExrCommand& command);
    CExrCommand* commandAt(short index) const;
    long setLoopMarks(short index, bool start, bool end);
    void applyScannedSpeed();

    IAutomationHost& m_host;
    CAnalCapSettings& m_project;
    std::vector<BYTE> m_found;
    // The search's host: the scanned devices keep a pointer to it.
    std::shared_ptr<IScanHost> m_scanHost;
};
