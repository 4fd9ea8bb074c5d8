#include "private_bus.h"

#include <QByteArray>

#include <csignal>
#include <cstdlib>
#include <string>
#include <cstdio>
#include <fcntl.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// A session bus that starts no services: the machine's own would be found otherwise (a real
// portal, say, started on demand in place of the stand-in a test put there).
constexpr char kConfig[] = R"(<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>session</type>
  <listen>unix:tmpdir=/tmp</listen>
  <auth>EXTERNAL</auth>
  <policy context="default">
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
    <allow own="*"/>
  </policy>
</busconfig>
)";

}  // namespace

PrivateBus::PrivateBus() {
    char configPath[] = "/tmp/pictavan-bus-XXXXXX.conf";
    const int config = mkstemps(configPath, 5);
    if (config < 0) return;
    const bool written = write(config, kConfig, sizeof kConfig - 1) == ssize_t(sizeof kConfig - 1);
    close(config);
    configPath_ = configPath;
    if (!written) return;
    const std::string configOption = "--config-file=" + configPath_;

    int out[2];
    if (pipe(out) != 0) return;
    pid_ = fork();
    if (pid_ == 0) {
        // Gone with the test program, even when it crashes.
        prctl(PR_SET_PDEATHSIG, SIGTERM);
        const int devNull = open("/dev/null", O_RDWR);
        dup2(devNull, STDIN_FILENO);
        dup2(devNull, STDERR_FILENO);
        dup2(out[1], STDOUT_FILENO);
        close(out[0]);
        close(out[1]);
        execlp("dbus-daemon", "dbus-daemon", configOption.c_str(), "--nofork", "--nopidfile", "--print-address=1",
               static_cast<char*>(nullptr));
        _exit(127);
    }
    close(out[1]);
    if (pid_ < 0) {
        close(out[0]);
        return;
    }
    // The daemon prints its address once it accepts connections.
    QByteArray line;
    char c;
    while (read(out[0], &c, 1) == 1 && c != '\n') line.append(c);
    close(out[0]);
    address_ = QString::fromUtf8(line);
}

PrivateBus::~PrivateBus() {
    if (pid_ > 0) {
        kill(pid_, SIGTERM);
        waitpid(pid_, nullptr, 0);
    }
    if (!configPath_.empty()) unlink(configPath_.c_str());
}

QDBusConnection PrivateBus::Connect(const QString& name) const { return QDBusConnection::connectToBus(address_, name); }
