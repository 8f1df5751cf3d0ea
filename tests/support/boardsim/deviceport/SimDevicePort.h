// The board's exerciser port with simulated USB devices behind it.
//
// At each run start the port reads the exerciser program the board holds
// (its full/low-speed lane, as the memory format describes it), picks the
// bus resets and the control requests out of the host's packets, lets a
// simulated device tree answer them, and places what the analyzer would
// record of that traffic in the board's sample memory as one capture page:
// SETUP, DATA0 and the device's ACK; the IN data stages with the answer; the
// status stage (at low speed, the host's packets behind a preamble). A request nobody answers leaves its SETUP without a
// handshake; a program the port cannot read gets no answer at all. It then
// reports the root device's speed at (10, 1) and the exerciser done at (11,
// 8) bit 1; the capture ends at the run's stop.
//
// A high-speed root device behind a high-speed program (one whose upper lane
// holds anything) brings the link up at high speed: the port then reads the
// upper lane and answers with high-speed packets; a high-speed device under
// a full-speed program answers at full speed.
//
// Test code: it shares nothing with the product's packet code.
#pragma once

#include "support/SimDeviceTree.h"
#include "support/boardsim/BoardCore.h"

#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace boardsim {

class SimDevicePort
{
public:
    explicit SimDevicePort(std::unique_ptr<scansim::SimDevice> root);
    ~SimDevicePort();
    SimDevicePort(const SimDevicePort&) = delete;
    SimDevicePort& operator=(const SimDevicePort&) = delete;

    // Puts the port on the board: its run starts are answered from now on.
    void Attach(BoardCore& core);

    // What the runs asked: one line a request, its setup bytes in
    // hexadecimal, the address and the count of IN tokens, and " low" behind
    // a request sent through a preamble ("8006000100001200 0 1"), " high"
    // behind one read from the high-speed lane; "reset"
    // for each bus reset; a run starts with "run".
    std::vector<std::string> Requests() const;
    int Runs() const;

    // The requests of a program image's full/low-speed lane, as the port
    // reads them (exposed for the port's own tests).
    static CScanProgram ReadProgram(const std::vector<std::uint8_t>& image, std::vector<std::string>* lines);
    // The same for the high-speed lane; its request lines end with " high".
    static CScanProgram ReadHighSpeedProgram(const std::vector<std::uint8_t>& image, std::vector<std::string>* lines);

private:
    void OnRunStart(BoardCore& core);

    mutable std::mutex m_mutex;
    scansim::CSimScanHost m_tree;
    std::vector<std::string> m_requests;
    int m_runs = 0;
};

} // namespace boardsim
