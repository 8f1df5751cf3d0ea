// The fixture of the namespace tests: skipped with the kernel's reason when
// the namespaces could not be made; the IP helper and the address provider
// made anew for each test over the namespace's one adapter (veth0), pauses
// counted, logs in a temporary folder.
#pragma once

#include "NetLab.h"

#include "hal/HalTypes.h"
#include "hal/ZEMIpAddressProvider.h"
#include "hal/ZEMLog.h"
#include "hal/ZemIpHlpApi.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <linux/capability.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace nettest {

inline DWORD Ip(const char* dotted)
{
    return ::inet_addr(dotted);
}

class NetFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (!netlab::Available())
            GTEST_SKIP() << netlab::Reason();
        CZEMLog::SetDataRoot(m_temp.Root().c_str());
        CZemIpHlpApi::KillInstance();
        CZemIpHlpApi::SetConfigFolder(m_temp.Root().c_str());
        CZEMIpAddressProvider::SetTableFolder(m_temp.Root().c_str());
        ASSERT_EQ(CZemIpHlpApi::GetInstance()->Initialize(), 0u);
        CZemIpHlpApi::GetInstance()->SetProbeTimeout(300);
        m_previousPause = vantrel::SetPauseHandler([](DWORD) {});
    }
    void TearDown() override
    {
        if (!netlab::Available())
            return;
        vantrel::SetPauseHandler(std::move(m_previousPause));
        CZEMIpAddressProvider::DestroyInstance();
        CZemIpHlpApi::KillInstance();
        CZemIpHlpApi::SetConfigFolder("");
        CZEMLog::SetDataRoot(nullptr);
    }

    std::string Capture(const char* name) const { return m_temp.Root() + "/" + name + ".pcap"; }

    testsupport::TempFolder m_temp;
    vantrel::PauseHandler m_previousPause;
};

// Takes a capability out of the calling thread's effective set for as long
// as the object lives.
class WithoutCapability
{
public:
    explicit WithoutCapability(int capability)
    {
        Get();
        m_saved[0] = m_data[0];
        m_saved[1] = m_data[1];
        m_data[capability / 32].effective &= ~(1u << (capability % 32));
        Set(m_data);
    }
    ~WithoutCapability() { Set(m_saved); }

private:
    void Get()
    {
        __user_cap_header_struct h{_LINUX_CAPABILITY_VERSION_3, 0};
        ::syscall(SYS_capget, &h, m_data);
    }
    static void Set(__user_cap_data_struct* data)
    {
        __user_cap_header_struct h{_LINUX_CAPABILITY_VERSION_3, 0};
        ::syscall(SYS_capset, &h, data);
    }
    __user_cap_data_struct m_data[2] = {};
    __user_cap_data_struct m_saved[2] = {};
};

} // namespace nettest
