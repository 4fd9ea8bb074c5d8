// Every setting a user can change, changed through the real windows with clicks and typing,
// survives a restart: the first run writes them all in the settings file at its close, the
// second run starts with them in force (in the tray, the area, the pointer, the format and
// its quality, the destination, the start-up entry) and writes back the very same file.
#include "decoded_shot.h"
#include "program_on_rig.h"
#include "unit/jpeg_file_check.h"
#include "unit/test_files.h"
#include "x11/x11_test_support.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace e2e {
namespace {

namespace fs = std::filesystem;

// Places in the main window (client coordinates).
constexpr int kJpegRadioX = 15 + 8 + 6, kJpegRadioY = 45 + 80 + 8;
constexpr int kTrackBarX = 15 + 8 + 40, kTrackBarY = 45 + 96 + 8;
constexpr int kConfigurarX = 328 + 42, kConfigurarY = 283 + 10;

// The settings window and its controls; those inside its Panel1 (at 16, 57) are given as
// Panel1's place plus theirs. Check boxes and radio buttons are clicked on their mark, spin
// edits on their text, left of the arrows.
constexpr int kSettingsWidth = 295, kSettingsHeight = 393;
constexpr int kPanel1X = 16, kPanel1Y = 57;
struct Spot {
    int x, y;
};
constexpr Spot kAreaRadio{kPanel1X + 5 + 6, kPanel1Y + 55 + 8};
constexpr Spot kRecortar{kPanel1X + 184 + 37, kPanel1Y + 70 + 16};
constexpr Spot kIncluiMouse{kPanel1X + 7 + 6, kPanel1Y + 112 + 8};
constexpr Spot kCTimer{kPanel1X + 7 + 6, kPanel1Y + 131 + 8};
constexpr Spot kChorainicial{kPanel1X + 20 + 6, kPanel1Y + 152 + 8};
constexpr Spot kChorafinal{kPanel1X + 20 + 6, kPanel1Y + 177 + 8};
constexpr Spot kHIH{kPanel1X + 108 + 10, kPanel1Y + 148 + 11};
constexpr Spot kHIM{kPanel1X + 158 + 10, kPanel1Y + 148 + 11};
constexpr Spot kHFH{kPanel1X + 108 + 10, kPanel1Y + 173 + 11};
constexpr Spot kHFM{kPanel1X + 158 + 10, kPanel1Y + 173 + 11};
constexpr Spot kTempo{kPanel1X + 108 + 20, kPanel1Y + 198 + 11};
constexpr Spot kInitWin{kPanel1X + 7 + 6, kPanel1Y + 224 + 8};
constexpr Spot kStartInTray{kPanel1X + 7 + 6, kPanel1Y + 240 + 8};
constexpr Spot kDestination{16 + 130, 335 + 11};
constexpr Spot kOk{16 + 37, 360 + 9};

// The predefined area picked with "&Recortar": its corners as clicked, in the order
// bottom-right first, so that the pick has to sort them.
constexpr Spot kAreaFirstClick{700, 500}, kAreaSecondClick{260, 120};
constexpr int kAreaWidth = 700 - 260, kAreaHeight = 500 - 120;
// Where the pointer rests during the second run's shot, inside the area.
constexpr Spot kPointer{400, 300};

const char* const kPickTitle = "Selecione a área da tela";

using Entry = std::pair<std::string, std::string>;  // "Section/Key", value

// The section and key of every line of the settings file, in file order, with its value.
std::vector<Entry> EntriesOf(const std::string& settings) {
    std::vector<Entry> entries;
    std::istringstream lines(settings);
    std::string line, section;
    while (std::getline(lines, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.size() > 1 && line.front() == '[' && line.back() == ']') {
            section = line.substr(1, line.size() - 2);
        } else if (const std::size_t equals = line.find('='); equals != std::string::npos) {
            entries.emplace_back(section + "/" + line.substr(0, equals), line.substr(equals + 1));
        }
    }
    return entries;
}

std::string ValueOf(const std::vector<Entry>& entries, const std::string& key) {
    for (const auto& [name, value] : entries)
        if (name == key) return value;
    return "(missing)";
}

// The 29 keys as the program writes them, in their order.
const std::vector<std::string> kKeysInOrder = {
    "PosWin/X",   "PosWin/Y",     "Flags/BMP256",      "Flags/BMPTrue", "Flags/GIF",   "Flags/JPG",
    "Flags/JPGQuality", "Diretorio/Destino", "Config/Full", "Config/Window", "Config/Cut", "Config/Area",
    "Config/IP",  "Config/X",     "Config/Y",          "Config/XX",     "Config/YY",   "Config/Nick",
    "Config/Tray", "Config/InclueMouse", "Config/IWin", "Timer/Timer",  "Timer/HI",    "Timer/HF",
    "Timer/HIH",  "Timer/HIM",    "Timer/HFH",         "Timer/HFM",     "Timer/Intervalo"};

void ClickAt(WindowId window, Spot spot) { Click(window, spot.x, spot.y); }

void Keys(const std::vector<std::string>& arguments) {
    std::vector<std::string> argv = {"xdotool", "key", "--clearmodifiers"};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    RunTool(argv);
}

// Replaces the text of the field under the spot, as typed.
void TypeInto(WindowId window, Spot spot, const std::string& text) {
    ClickAt(window, spot);
    Keys({"ctrl+a"});
    RunTool({"xdotool", "type", "--delay", "20", text});
}

void PressUp(WindowId window, Spot spot, int times) {
    ClickAt(window, spot);
    Keys({"--repeat", std::to_string(times), "--delay", "20", "Up"});
}

class SettingsRoundTrip : public testing::Test {
protected:
    SettingsRoundTrip()
        : configHome_(program_.Folder() + "config"),
          autostartEntry_(configHome_ + "/autostart/orvik-pictavan.desktop"),
          destination_(program_.Folder() + "fotos/") {
        fs::create_directories(configHome_);
        fs::create_directories(destination_);
    }

    // The start-up entry goes into a private configuration folder, not the user's.
    ProgramProcess& Start() { return program_.Start({{"XDG_CONFIG_HOME", configHome_}}); }

    // Everything the first run changes, in the order a user would go through the windows.
    void ChangeEverything(ProgramProcess& process, WindowId main) {
        ClickAt(main, {kJpegRadioX, kJpegRadioY});
        // The quality: to the lowest end, three pages up and six steps: 37.
        ClickAt(main, {kTrackBarX, kTrackBarY});
        Keys({"Home", "Prior", "Prior", "Prior", "Right", "Right", "Right", "Right", "Right", "Right"});

        ClickAt(main, {kConfigurarX, kConfigurarY});
        std::optional<WindowId> settings = WaitForWindowOfSize(process, kSettingsWidth, kSettingsHeight);
        ASSERT_TRUE(settings) << process.Stderr();
        // The name the desktop shows for it (task bar, window list).
        EXPECT_EQ(RunTool({"xdotool", "getwindowname", std::to_string(*settings)}).output, "Configurações\n");
        ClickAt(*settings, kAreaRadio);
        ClickAt(*settings, kRecortar);
        const std::optional<WindowId> pick = process.WaitForWindow(kPickTitle);
        ASSERT_TRUE(pick) << process.Stderr();
        PickAreaWithTwoClicks(kAreaFirstClick.x, kAreaFirstClick.y, kAreaSecondClick.x, kAreaSecondClick.y);
        ASSERT_TRUE(process.WaitForWindowGone(*pick));
        settings = WaitForWindowOfSize(process, kSettingsWidth, kSettingsHeight);
        ASSERT_TRUE(settings) << "the settings window did not come back after the pick";

        for (Spot box : {kIncluiMouse, kCTimer, kChorainicial, kChorafinal}) ClickAt(*settings, box);
        // A time window across midnight, 22:35 to 06:50, takes no timed shot at any hour, so
        // the second run's timer, armed in the tray, cannot add shots of its own.
        PressUp(*settings, kHIH, 22);
        TypeInto(*settings, kHIM, "35");
        PressUp(*settings, kHFH, 6);
        TypeInto(*settings, kHFM, "50");
        TypeInto(*settings, kTempo, "2500");
        ClickAt(*settings, kInitWin);
        ClickAt(*settings, kStartInTray);
        TypeInto(*settings, kDestination, destination_);
        ClickAt(*settings, kOk);
        ASSERT_TRUE(process.WaitForWindowGone(*settings));
    }

    ProgramUnderTest program_;
    TestDisplay display_;
    const std::string configHome_;
    const std::string autostartEntry_;
    const std::string destination_;
};

TEST_F(SettingsRoundTrip, EverySettingChangedInTheWindowsIsBackAfterARestart) {
    ASSERT_FALSE(fs::exists(program_.SettingsPath()));
    ProgramProcess& first = Start();
    const std::optional<WindowId> main = first.WaitForMainWindow();
    ASSERT_TRUE(main) << first.Stderr();
    ASSERT_NO_FATAL_FAILURE(ChangeEverything(first, *main));
    EXPECT_TRUE(fs::exists(autostartEntry_)) << "ticking the start-up box wrote no start-up entry";
    const WindowGeometry place = GeometryOf(*main);
    first.Close(*main);
    ASSERT_EQ(first.WaitForExit(), 0) << first.Stderr();

    const std::string written = program_.ReadSettings();
    const std::vector<Entry> entries = EntriesOf(written);
    std::vector<std::string> keys;
    for (const auto& entry : entries) keys.push_back(entry.first);
    EXPECT_EQ(keys, kKeysInOrder) << written;
    const std::vector<Entry> expected = {
        {"PosWin/X", std::to_string(place.x)}, {"PosWin/Y", std::to_string(place.y)},
        {"Flags/BMP256", "0"}, {"Flags/BMPTrue", "0"}, {"Flags/GIF", "0"}, {"Flags/JPG", "1"},
        {"Flags/JPGQuality", "37"}, {"Diretorio/Destino", destination_},
        {"Config/Full", "0"}, {"Config/Window", "0"}, {"Config/Cut", "0"}, {"Config/Area", "1"},
        {"Config/IP", destination_}, {"Config/X", "260"}, {"Config/Y", "120"}, {"Config/XX", "700"},
        {"Config/YY", "500"}, {"Config/Tray", "1"}, {"Config/InclueMouse", "1"}, {"Config/IWin", "1"},
        {"Timer/Timer", "1"}, {"Timer/HI", "1"}, {"Timer/HF", "1"}, {"Timer/HIH", "22"}, {"Timer/HIM", "35"},
        {"Timer/HFH", "6"}, {"Timer/HFM", "50"}, {"Timer/Intervalo", "2500"}};
    for (const auto& [key, value] : expected) EXPECT_EQ(ValueOf(entries, key), value) << key;

    // The second run: the start-up entry is written again at start, and the window goes
    // straight to the tray.
    fs::remove(autostartEntry_);
    ProgramProcess& second = Start();
    const std::optional<WindowId> icon = WaitForTrayIcon(second);
    ASSERT_TRUE(icon) << "the second run did not start in the tray; it said:\n" << second.Stderr();
    EXPECT_TRUE(PollUntil([&] { return fs::exists(autostartEntry_); })) << "no start-up entry at the second start";

    // A shot of the predefined area, as a quality-37 progressive JPEG in the destination,
    // with the pointer drawn in where it rests.
    display_.PutPicture({0, 0, 1000, 700}, [](int, int) { return 0u; });
    RunTool({"xdotool", "mousemove", "--sync", std::to_string(kPointer.x), std::to_string(kPointer.y)});
    PressKey("Print");
    const std::string shotFile = destination_ + "shot0000.JPG";
    ASSERT_TRUE(WaitForCompleteFile(shotFile)) << second.Stderr();
    const DecodedShot shot = DecodeShotFile(shotFile);
    ASSERT_EQ(shot.error, "");
    EXPECT_EQ(shot.width, kAreaWidth);
    EXPECT_EQ(shot.height, kAreaHeight);
    EXPECT_TRUE(shot.progressive);
    int brightNearPointer = 0;
    for (int y = 0; y < 19; ++y)
        for (int x = 0; x < 11; ++x)
            brightNearPointer += (shot.Rgb(kPointer.x - kAreaSecondClick.x + x, kPointer.y - kAreaSecondClick.y + y) & 0xFF) > 128;
    EXPECT_GT(brightNearPointer, 10) << "no pointer outline in the shot";
    const std::vector<JpegSegment> segments = ReadJpegSegments(ReadFileBytes(shotFile));
    std::optional<int> lumaDc;
    for (const JpegSegment& s : segments)
        if (s.marker == 0xDB && s.payload.size() >= 2 && !lumaDc) lumaDc = s.payload[1];
    // libjpeg's scaling of the standard table's 16 at quality 37: 16 * (5000 / 37) / 100.
    EXPECT_EQ(lumaDc, 22);

    Click(*icon, 11, 11);
    const std::optional<WindowId> mainAgain = second.WaitForMainWindow();
    ASSERT_TRUE(mainAgain) << second.Stderr();
    const WindowGeometry placeAgain = GeometryOf(*mainAgain);
    EXPECT_EQ(placeAgain.x, place.x);
    EXPECT_EQ(placeAgain.y, place.y);
    second.Close(*mainAgain);
    ASSERT_EQ(second.WaitForExit(), 0) << second.Stderr();
    EXPECT_EQ(program_.ReadSettings(), written);
}

}  // namespace
}  // namespace e2e
