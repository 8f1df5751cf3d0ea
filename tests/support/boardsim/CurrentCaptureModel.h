// What the board's current chip captures into its inrush memory, as
// models of the circuits on its inputs (test code, shared by the board
// simulator and the generator of the shipped demo curves):
//
// - Inrush: a device whose input capacitor charges through a resistor from
//   the bus the moment it is plugged in, with a steady load behind it: the
//   current is peak x exp(-t / tau) + load from t = 0 on, nothing before.
//   The input reads (amperes + offset) x counts-per-ampere, rounded: 408
//   counts an ampere from 40 at none (sensitive, 16 bits), 204 from 40
//   (wide, 16 bits), 51 and 25.5 from 5 on the 8-bit boards; it
//   saturates at 0x7F8 (0xFF on 8 bits).
// - VBus droop: the host's bus at its idle voltage, dipping as a load is
//   switched on at t = 0 and recovering to a lasting drop:
//   idle - drop - dip x exp(-t / tau); read as trunc(volts x 272).
//
// One sample every 0.2 us; the trigger (t = 0) stands at the capture
// address, the samples before it at the addresses below (wrapping).
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace boardsim {

struct InrushPulse
{
    double peakAmps = 2.0;
    double tauMicros = 40.0;
    double loadAmps = 0.05;
};

struct DroopStep
{
    double idleVolts = 5.0;
    double dropVolts = 0.05;
    double dipVolts = 0.25;
    double tauMicros = 200.0;
};

constexpr double kCaptureSampleMicros = 0.2;

double InrushAmps(const InrushPulse& pulse, double micros);
double DroopVolts(const DroopStep& step, double micros);
int InrushCounts(double amps, bool wide, bool eightBit);
int DroopCounts(double volts);

// The sample index relative to the trigger of memory address m (the
// addresses up to 8192 below the capture address hold the samples before
// it).
long SampleOffset(std::size_t m, std::uint32_t capture, std::size_t depth);

// The inrush memory's samples, address by address.
std::vector<int> InrushMemory(const InrushPulse& pulse, bool wide, bool eightBit, std::uint32_t capture,
                              std::size_t depth);
std::vector<int> DroopMemory(const DroopStep& step, std::uint32_t capture, std::size_t depth);

} // namespace boardsim
