// The curve file and the charge against outside ones: a modelled inrush
// curve (a decaying exponential with a known peak and time constant) is
// written with a known scale, offset, step and origin; /usr/bin/python3
// reads the file's layout on its own, integrates the clipped values with
// scipy's trapezoid, and fits the model with curve_fit. The charge must
// be the product's, the fit must give back the peak and time constant, so
// every field stands where the reader expects it and is applied as said.
#include "app/analysis/CurveData.h"
#include "common/HeaderFile.h"
#include "platform/Archive.h"
#include "platform/File.h"
#include "support/ChildProcess.h"

#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <string>
#include <vector>

namespace {

constexpr const char* kCurveOracleScript = R"(
import struct, sys
import numpy as np
from scipy.integrate import trapezoid
from scipy.optimize import curve_fit
data = open(sys.argv[1], 'rb').read()
t0 = float(sys.argv[2])
assert data[0:64].split(b'\0')[0] == b'USB'
assert data[64:128].split(b'\0')[0] == b'Curve'
assert data[128:144].split(b'\0')[0] == b'1'
version, n, reserved = struct.unpack_from('<iii', data, 208)
origin, offset, step, scale = struct.unpack_from('<4d', data, 220)
raw = np.frombuffer(data, dtype='<i4', count=n, offset=252).astype(float)
pos = 252 + 4 * n
units = []
for _ in range(2):
    length = data[pos]
    units.append(data[pos + 1:pos + 1 + length].decode())
    pos += 1 + length
assert pos == len(data)
y = np.clip(raw * scale - 0.1, 0.0, None)
y[0] = y[1]
area = trapezoid(y, dx=step)
t = np.arange(n) * step + origin
v = raw * scale + offset
model = lambda t, peak, tau: peak * np.exp(-(t - t0) / tau)
(peak, tau), _ = curve_fit(model, t, v, p0=(1.0, 1e-5))
print(version, n, reserved, units[0], units[1])
print(repr(area))
print(repr(peak), repr(tau))
)";

TEST(CurveOracle, ScipyReadsTheFileAndAgreesOnTheChargeAndTheModel)
{
    const std::string python = "/usr/bin/python3";
    std::string probe;
    if (::access(python.c_str(), X_OK) != 0 ||
        testsupport::RunProgram({python, "-c", "import scipy.optimize, scipy.integrate"}, probe) != 0)
        GTEST_SKIP() << "no " << python << " with scipy (python3-scipy)";

    // 2.5 A decaying with 20 us from t0 = 12 us, sampled from 10 us on at
    // 200 ns, 4 mA a count from -0.2 A: the tail falls below the 100 mA
    // baseline, so the clipping counts.
    constexpr double kPeak = 2.5;
    constexpr double kTau = 20e-6;
    constexpr double kT0 = 12e-6;
    CCurveData curve;
    curve.m_dTimeOrigin = 10e-6;
    curve.m_dTimeStep = 2e-7;
    curve.m_dValueScale = 0.004;
    curve.m_dValueOffset = -0.2;
    std::vector<int32_t> samples(1500);
    for (size_t i = 0; i < samples.size(); ++i) {
        const double t = static_cast<double>(i) * curve.m_dTimeStep + curve.m_dTimeOrigin;
        const double value = kPeak * std::exp(-(t - kT0) / kTau);
        samples[i] = static_cast<int32_t>(std::lround((value - curve.m_dValueOffset) / curve.m_dValueScale));
    }
    curve.SetSamples(samples);

    const std::string path = testing::TempDir() + "curve_oracle.irc";
    {
        CFile file;
        ASSERT_TRUE(file.Open(path.c_str(), CFile::modeCreate | CFile::modeWrite));
        CArchive ar(&file, CArchive::store);
        CHeaderFile header("USB");
        header.Initialize("Curve", "1");
        header.Serialize(ar);
        curve.Serialize(ar);
        ar.Close();
    }

    char t0[64];
    std::snprintf(t0, sizeof t0, "%.17g", kT0);
    std::string out;
    ASSERT_EQ(testsupport::RunProgram({python, "-c", kCurveOracleScript, path, t0}, out), 0) << out;
    std::istringstream lines(out);
    int version = 0, count = 0, reserved = 0;
    std::string timeUnit, valueUnit;
    double area = 0, peak = 0, tau = 0;
    lines >> version >> count >> reserved >> timeUnit >> valueUnit >> area >> peak >> tau;
    ASSERT_TRUE(lines) << out;
    EXPECT_EQ(version, 2);
    EXPECT_EQ(count, 1500);
    EXPECT_EQ(reserved, 255);
    EXPECT_EQ(timeUnit, "s");
    EXPECT_EQ(valueUnit, "A");

    const double charge = curve.GetAreaUnderCurve(0, curve.GetCount() - 1);
    EXPECT_NEAR(charge, area, 1e-12 * area);
    // The modelled charge above 100 mA, to the rounding of the counts.
    EXPECT_GT(charge, 30e-6);
    EXPECT_NEAR(peak, kPeak, 0.002);
    EXPECT_NEAR(tau, kTau, 0.02e-6);
}

} // namespace
