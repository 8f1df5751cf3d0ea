// The host's adapters as the adapter choice reads them, in network
// namespaces of 0, 1 and 2 veth interfaces made by a child process (the
// test process keeps its own namespaces). Skipped, with the kernel's reason,
// where namespaces are refused.
#include "devselect/AdapterChoice.h"

#include "support/ChildProcess.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <sstream>
#include <thread>

namespace {

bool WriteFile(const std::string& path, const std::string& text)
{
    std::ofstream file(path);
    file << text;
    file.flush();
    return static_cast<bool>(file);
}

std::string ReadLine(const std::string& path)
{
    std::ifstream file(path);
    std::string line;
    std::getline(file, line);
    return line;
}

bool Ip(const std::vector<std::string>& args)
{
    const std::string ip = testsupport::FindProgram("ip");
    if (ip.empty())
        return false;
    std::vector<std::string> argv = {ip};
    argv.insert(argv.end(), args.begin(), args.end());
    std::string out;
    return testsupport::RunProgram(argv, out) == 0;
}

// In the child: new namespaces with `count` veth interfaces (their peers in
// a far namespace), sysfs mounted afresh; what the adapter choice sees,
// one line per adapter: name, address, MAC text, sysfs address without
// colons. "skip <reason>" when the namespaces are refused.
std::string Survey(int count, const std::string& folder)
{
    const uid_t uid = ::geteuid();
    const gid_t gid = ::getegid();
    const bool root = uid == 0;
    if (::unshare((root ? 0 : CLONE_NEWUSER) | CLONE_NEWNET | CLONE_NEWNS) != 0)
        return std::string("skip the kernel refuses new namespaces: ") + std::strerror(errno);
    if (!root) {
        WriteFile("/proc/self/setgroups", "deny");
        if (!WriteFile("/proc/self/uid_map", "0 " + std::to_string(uid) + " 1") ||
            !WriteFile("/proc/self/gid_map", "0 " + std::to_string(gid) + " 1"))
            return "skip the user namespace could not be mapped";
    }
    // sysfs shows the network namespace of whoever mounted it.
    if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
        ::mount("sysfs", "/sys", "sysfs", 0, nullptr) != 0)
        return std::string("skip sysfs could not be mounted afresh: ") + std::strerror(errno);
    int farFd = -1;
    std::thread maker([&farFd] {
        if (::unshare(CLONE_NEWNET) == 0)
            farFd = ::open("/proc/thread-self/ns/net", O_RDONLY);
    });
    maker.join();
    if (farFd < 0)
        return "skip the kernel refuses a second network namespace";
    const std::string far = "/proc/" + std::to_string(::getpid()) + "/fd/" + std::to_string(farFd);
    if (!Ip({"link", "set", "lo", "up"}))
        return "skip the ip program is missing or refused";
    for (int i = 0; i < count; ++i) {
        const std::string near = "vnear" + std::to_string(i), peer = "vfar" + std::to_string(i);
        if (!Ip({"link", "add", near, "type", "veth", "peer", "name", peer}) ||
            !Ip({"link", "set", peer, "netns", far}) ||
            !Ip({"addr", "add", "192.0.2." + std::to_string(10 + i) + "/24", "dev", near}) ||
            !Ip({"link", "set", near, "up"}))
            return "skip the veth interfaces could not be made";
    }
    std::ostringstream out;
    for (const devselect::SAdapter& a : devselect::ReadHostAdapters()) {
        std::string sys = ReadLine("/sys/class/net/" + std::string(a.description.c_str()) + "/address");
        sys.erase(std::remove(sys.begin(), sys.end(), ':'), sys.end());
        out << a.description.c_str() << " " << a.ip.c_str() << " " << devselect::AdapterAddressText(a).c_str() << " "
            << sys << "\n";
    }
    devselect::CAdapterChoice choice;
    choice.SetConfigFolder(folder.c_str());
    out << "needed " << choice.IsChoiceNeeded() << "\n";
    return out.str();
}

std::string SurveyInChild(int count, const std::string& folder)
{
    int fds[2];
    if (pipe(fds) != 0)
        return "skip no pipe";
    std::fflush(nullptr);
    const pid_t pid = fork();
    if (pid == 0) {
        ::close(fds[0]);
        const std::string text = Survey(count, folder);
        (void)!::write(fds[1], text.data(), text.size());
        ::_exit(0);
    }
    ::close(fds[1]);
    std::string text;
    char buffer[512];
    ssize_t n;
    while ((n = ::read(fds[0], buffer, sizeof buffer)) > 0)
        text.append(buffer, static_cast<size_t>(n));
    ::close(fds[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    return text;
}

std::vector<std::vector<std::string>> Lines(const std::string& text)
{
    std::vector<std::vector<std::string>> lines;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream words(line);
        std::vector<std::string> w;
        std::string word;
        while (words >> word)
            w.push_back(word);
        lines.push_back(w);
    }
    return lines;
}

TEST(HostAdapters, VethInterfacesAreTheAdaptersAndTheFileKeepsTheChoice)
{
    testsupport::TempFolder temp;
    const std::string file = temp.Root() + "/adapter.cfg";
    std::ofstream(file) << "remembered";
    for (int count : {0, 1, 2}) {
        SCOPED_TRACE(count);
        const std::string text = SurveyInChild(count, temp.Root());
        if (text.rfind("skip", 0) == 0)
            GTEST_SKIP() << text.substr(5);
        const auto lines = Lines(text);
        ASSERT_EQ(lines.size(), static_cast<size_t>(count + 1)) << text;
        for (int i = 0; i < count; ++i) {
            const auto& l = lines[static_cast<size_t>(i)];
            ASSERT_EQ(l.size(), 4u) << text;
            // Loopback is left out; index order; the namespace's own
            // addresses.
            EXPECT_EQ(l[0], "vnear" + std::to_string(i));
            EXPECT_EQ(l[1], "192.0.2." + std::to_string(10 + i));
            EXPECT_EQ(l[2].size(), 12u);
            EXPECT_EQ(l[2], l[3]);
        }
        const auto& needed = lines.back();
        ASSERT_EQ(needed.size(), 2u);
        if (count == 0) {
            // No adapter: nothing to choose and nothing lost.
            EXPECT_EQ(needed[1], "0");
            EXPECT_EQ(ReadLine(file), "remembered");
        } else if (count == 1) {
            EXPECT_EQ(needed[1], "0");
            EXPECT_EQ(ReadLine(file), lines[0][2]);
        } else {
            // The file names the first run's adapter, gone with its
            // namespace: the user chooses.
            EXPECT_EQ(needed[1], "1");
        }
    }
}

} // namespace
