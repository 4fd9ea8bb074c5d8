// The program at the start of an LXQt session (with-lxqt.sh): started into the tray before
// lxqt-panel exists, as autostart entries are at login, it waits minimised in the task bar,
// and its icon goes to the panel once the panel comes. The panel's status notifier is a
// StatusNotifierItem watcher and host on the session bus; the one Debian ships also has an
// XEmbed tray.
#include "desktop_watch.h"
#include "program_under_test.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <iostream>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace e2e {
namespace {

std::string Environment(const char* name) {
    const char* value = std::getenv(name);
    return value ? value : "";
}

ToolResult Bus(std::vector<std::string> argv) {
    argv.insert(argv.begin(), {"dbus-send", "--session", "--print-reply"});
    return RunTool(argv);
}

// The words in quotes of dbus-send's answer (its strings).
std::vector<std::string> Strings(const std::string& answer) {
    std::vector<std::string> strings;
    std::istringstream lines(answer);
    for (std::string line; std::getline(lines, line);) {
        const auto open = line.find("string \"");
        if (open == std::string::npos) continue;
        const auto start = open + 8;
        strings.push_back(line.substr(start, line.rfind('"') - start));
    }
    return strings;
}

// The process that owns a bus name, as the bus tells.
std::optional<pid_t> OwnerPid(const std::string& name) {
    const ToolResult answer = Bus({"--dest=org.freedesktop.DBus", "/org/freedesktop/DBus",
                                   "org.freedesktop.DBus.GetConnectionUnixProcessID", "string:" + name});
    const auto at = answer.output.find("uint32 ");
    if (answer.status != 0 || at == std::string::npos) return std::nullopt;
    return pid_t(std::stol(answer.output.substr(at + 7)));
}

struct Item {
    std::string service, path;
};

// The StatusNotifierItem of `pid` that the watcher knows ("service/path" or a bare service).
std::optional<Item> ItemOf(pid_t pid) {
    const ToolResult items = Bus({"--dest=org.kde.StatusNotifierWatcher", "/StatusNotifierWatcher",
                                  "org.freedesktop.DBus.Properties.Get", "string:org.kde.StatusNotifierWatcher",
                                  "string:RegisteredStatusNotifierItems"});
    for (const std::string& entry : Strings(items.output)) {
        const auto slash = entry.find('/');
        Item item{entry.substr(0, slash), slash == std::string::npos ? "/StatusNotifierItem" : entry.substr(slash)};
        if (OwnerPid(item.service) == pid) return item;
    }
    return std::nullopt;
}

bool WatcherRuns() {
    return Bus({"--dest=org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus.NameHasOwner",
                "string:org.kde.StatusNotifierWatcher"})
               .output.find("boolean true") != std::string::npos;
}

std::string Hex(WindowId window) {
    std::ostringstream hex;
    hex << "0x" << std::hex << window;
    return hex.str();
}

// In the task bar: listed by the window manager (_NET_CLIENT_LIST, which task bars read) and
// not asking to be left out of it.
bool InTheTaskBar(WindowId window) {
    std::istringstream list(RunTool({"xprop", "-root", "_NET_CLIENT_LIST"}).output);
    bool listed = false;
    for (std::string word; list >> word;)
        if (word == Hex(window) || word == Hex(window) + ",") listed = true;
    const std::string state = RunTool({"xprop", "-id", std::to_string(window), "_NET_WM_STATE"}).output;
    return listed && state.find("_NET_WM_STATE_SKIP_TASKBAR") == std::string::npos;
}

std::optional<WindowId> MinimisedMainWindow(ProgramProcess& process) {
    std::optional<WindowId> main;
    PollUntil([&] {
        std::istringstream windows(
            RunTool({"xdotool", "search", "--pid", std::to_string(process.Pid()), "--name", "^Orvik Pictavan$"}).output);
        for (WindowId window; windows >> window;)
            if (Iconified(window)) main = window;
        return main.has_value();
    });
    return main;
}

struct PanelCase {
    const char* what;
    std::string plugins;  // empty: the panel as Debian ships it
    bool xembedTrayToo;   // it also has an XEmbed tray, which the icon may go to instead
};

void PrintTo(const PanelCase& panel, std::ostream* out) { *out << panel.what; }

class LxqtLogin : public testing::TestWithParam<PanelCase> {
protected:
    void TearDown() override { RunTool({Environment("PICTAVAN_LXQT_PANEL_STOP")}); }
};

TEST_P(LxqtLogin, StartedBeforeThePanelTheWindowWaitsInTheTaskBarAndItsIconGoesToThePanel) {
    ASSERT_FALSE(WatcherRuns()) << "a StatusNotifierItem watcher runs before the panel";
    ProgramUnderTest program;
    program.WriteSettings("[Config]\nTray=1\n");
    ProgramProcess& process = program.Start();
    const std::optional<WindowId> main = MinimisedMainWindow(process);
    ASSERT_TRUE(main) << "no minimised main window; the program said:\n" << process.Stderr();
    EXPECT_TRUE(InTheTaskBar(*main)) << "the window waits where no task bar shows it";

    std::this_thread::sleep_for(std::chrono::seconds(3));  // the panel comes late
    std::vector<std::string> start{Environment("PICTAVAN_LXQT_PANEL_START")};
    if (!GetParam().plugins.empty()) start.push_back(GetParam().plugins);
    ASSERT_EQ(RunTool(start).status, 0) << "lxqt-panel did not start";
    // Whichever of the panel's trays the toolkit found first when the icon was made.
    std::optional<Item> item;
    std::optional<WindowId> icon;
    ASSERT_TRUE(PollUntil([&] {
        item = ItemOf(process.Pid());
        if (GetParam().xembedTrayToo && !item) icon = FindTrayIcon(process);
        return item || icon;
    })) << "no icon of ours on the panel; the program said:\n" << process.Stderr();
    EXPECT_TRUE(PollUntil([&] { return MapStateOf(*main) == "IsUnMapped"; })) << "the window stayed in the task bar";

    if (item) {
        std::cout << "the icon is a StatusNotifierItem\n";
        // What the panel asks of the item on a left click.
        ASSERT_EQ(Bus({"--dest=" + item->service, item->path, "org.kde.StatusNotifierItem.Activate", "int32:0",
                       "int32:0"})
                      .status,
                  0);
    } else {
        std::cout << "the icon is in the XEmbed tray\n";
        Click(*icon, 11, 11);
    }
    EXPECT_TRUE(process.WaitForMainWindow()) << "activating the icon did not bring the window back";
    EXPECT_TRUE(PollUntil([&] { return !Iconified(*main) && MapStateOf(*main) == "IsViewable"; }));
    EXPECT_TRUE(PollUntil([&] { return !ItemOf(process.Pid()) && !FindTrayIcon(process); }))
        << "the icon stayed on the panel";
}

INSTANTIATE_TEST_SUITE_P(Panels, LxqtLogin,
                         testing::Values(PanelCase{"AsShipped", "", true},
                                         // No XEmbed tray at all: only the session bus tells of the host.
                                         PanelCase{"StatusNotifierAlone", "taskbar,statusnotifier", false}),
                         [](const testing::TestParamInfo<PanelCase>& info) { return std::string(info.param.what); });

}  // namespace
}  // namespace e2e
