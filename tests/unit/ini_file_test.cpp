#include "settingsfile/ini_file.h"
#include "core/safe_file_write.h"
#include "core/errors.h"
#include "test_files.h"

#include <QSettings>
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <set>
#include <string>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <random>
#include <thread>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

struct Key {
    const char* section;
    const char* key;
    const char* value;
};

// What the program writes at the end of a first run with nothing changed, in its order.
const Key kFirstRunKeys[] = {
    {"PosWin", "X", "100"},
    {"PosWin", "Y", "50"},
    {"Flags", "BMP256", "1"},
    {"Flags", "BMPTrue", "0"},
    {"Flags", "GIF", "0"},
    {"Flags", "JPG", "0"},
    {"Flags", "JPGQuality", "100"},
    {"Diretorio", "Destino", "/opt/pictavan/"},
    {"Config", "Full", "1"},
    {"Config", "Window", "0"},
    {"Config", "Cut", "0"},
    {"Config", "Area", "0"},
    {"Config", "IP", "/opt/pictavan/"},
    {"Config", "X", "000"},
    {"Config", "Y", "000"},
    {"Config", "XX", "000"},
    {"Config", "YY", "000"},
    {"Config", "Nick", "An\xC3\xB4nimo"},
    {"Config", "Tray", "0"},
    {"Config", "InclueMouse", "0"},
    {"Config", "IWin", "0"},
    {"Timer", "Timer", "0"},
    {"Timer", "HI", "0"},
    {"Timer", "HF", "0"},
    {"Timer", "HIH", "0"},
    {"Timer", "HIM", "0"},
    {"Timer", "HFH", "0"},
    {"Timer", "HFM", "0"},
    {"Timer", "Intervalo", "0"},
};

void WriteFirstRunKeys(TIniFile& ini) {
    for (const Key& k : kFirstRunKeys) ini.WriteString(k.section, k.key, k.value);
    ini.UpdateFile();
}

std::string ReadText(const std::string& path) {
    const auto bytes = ReadFileBytes(path);
    return std::string(bytes.begin(), bytes.end());
}

void WriteText(const std::string& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
}

std::set<std::string> FolderEntries(const fs::path& folder) {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) names.insert(entry.path().filename().string());
    return names;
}

mode_t ModeOf(const std::string& path) {
    struct stat info {};
    ::stat(path.c_str(), &info);
    return info.st_mode & 07777;
}

TEST(IniFile, MissingFileGivesDefaultsAndIsNotCreatedWithoutWrites) {
    TempDir dir;
    TIniFile ini(dir.File("pictavan.ini"));
    EXPECT_FALSE(ini.Exists());
    EXPECT_EQ(ini.ReadString("Flags", "BMP256", "1"), "1");
    ini.UpdateFile();
    EXPECT_TRUE(FolderEntries(dir.Path()).empty());
}

TEST(IniFile, FirstRunFileHoldsThe29KeysInWritingOrder) {
    TempDir dir;
    const std::string path = dir.File("pictavan.ini");
    TIniFile ini(path);
    WriteFirstRunKeys(ini);
    EXPECT_TRUE(ini.Exists());
    EXPECT_EQ(ReadText(path),
              "[PosWin]\nX=100\nY=50\n"
              "[Flags]\nBMP256=1\nBMPTrue=0\nGIF=0\nJPG=0\nJPGQuality=100\n"
              "[Diretorio]\nDestino=/opt/pictavan/\n"
              "[Config]\nFull=1\nWindow=0\nCut=0\nArea=0\nIP=/opt/pictavan/\nX=000\nY=000\nXX=000\nYY=000\n"
              "Nick=An\xC3\xB4nimo\nTray=0\nInclueMouse=0\nIWin=0\n"
              "[Timer]\nTimer=0\nHI=0\nHF=0\nHIH=0\nHIM=0\nHFH=0\nHFM=0\nIntervalo=0\n");
    EXPECT_EQ(FolderEntries(dir.Path()), std::set<std::string>{"pictavan.ini"});
}

TEST(IniFile, FirstRunFileReadsTheSameInAnotherIniReader) {
    TempDir dir;
    const std::string path = dir.File("pictavan.ini");
    TIniFile ini(path);
    WriteFirstRunKeys(ini);
    QSettings other(QString::fromStdString(path), QSettings::IniFormat);
    for (const Key& k : kFirstRunKeys) {
        const QString name = QString("%1/%2").arg(k.section, k.key);
        EXPECT_EQ(other.value(name).toString().toStdString(), k.value) << name.toStdString();
    }
}

TEST(IniFile, BatchWriteChangesOnlyOurKeysOfAForeignFile) {
    // The parts of the file that must come back byte for byte.
    const std::string head = "; settings of two programs\r\n[posWIN]\r\n";
    const std::string otherProgram =
        "Y=50\r\n\r\n[Other Program]\r\nX=99\r\nColour=blue\r\n\r\n"
        "[FLAGS]\r\nBMP256=1\r\n; the quality the user liked\r\n";
    const std::string unknownKey = "Unknown=keep me\r\n";
    const std::string config = "\r\n[Config]\r\nNick=An\xF4nimo\r\n";  // reads as the value written
    TempDir dir;
    const std::string path = dir.File("pictavan.ini");
    WriteText(path, head + "x = 12\r\n" + otherProgram + "jpgquality=75\r\n" + unknownKey + config);
    ::chmod(path.c_str(), 0640);
    TIniFile ini(path);
    ASSERT_TRUE(ini.Exists());
    EXPECT_EQ(ini.ReadString("Config", "Nick", ""), "An\xC3\xB4nimo");
    WriteFirstRunKeys(ini);
    EXPECT_EQ(ReadText(path),
              head + "x = 100\r\n" + otherProgram + "jpgquality=100\r\n" + unknownKey +
                  "BMPTrue=0\r\nGIF=0\r\nJPG=0\r\n" + config +
                  "Full=1\r\nWindow=0\r\nCut=0\r\nArea=0\r\nIP=/opt/pictavan/\r\nX=000\r\nY=000\r\nXX=000\r\n"
                  "YY=000\r\nTray=0\r\nInclueMouse=0\r\nIWin=0\r\n"
                  "[Diretorio]\r\nDestino=/opt/pictavan/\r\n"
                  "[Timer]\r\nTimer=0\r\nHI=0\r\nHF=0\r\nHIH=0\r\nHIM=0\r\nHFH=0\r\nHFM=0\r\nIntervalo=0\r\n");
    EXPECT_EQ(ModeOf(path), 0640u);
}

TEST(IniFile, ASymbolicLinkStaysAndItsTargetIsWritten) {
    TempDir dir;
    fs::create_directory(dir.Path() / "dotfiles");
    const std::string target = dir.File("dotfiles/pictavan.ini");
    const std::string link = dir.File("pictavan.ini");
    WriteText(target, "[PosWin]\nX=1\n");
    fs::create_symlink(target, link);
    TIniFile ini(link);
    ini.WriteString("PosWin", "X", "2");
    ini.UpdateFile();
    EXPECT_TRUE(fs::is_symlink(link));
    EXPECT_EQ(ReadText(target), "[PosWin]\nX=2\n");
    EXPECT_EQ(FolderEntries(dir.Path()), (std::set<std::string>{"dotfiles", "pictavan.ini"}));
}

TEST(IniFile, FailedRenameLeavesNoTemporaryFile) {
    TempDir dir;
    const std::string path = dir.File("pictavan.ini");
    fs::create_directory(path);  // a folder in the file's place: the rename fails
    TIniFile ini(path);
    EXPECT_FALSE(ini.Exists());
    ini.WriteString("PosWin", "X", "1");
    try {
        ini.UpdateFile();
        ADD_FAILURE() << "no error";
    } catch (const FileCreateError& e) {
        EXPECT_EQ(std::string(e.what()), "Cannot create file \"" + path + "\". Is a directory");
    }
    EXPECT_EQ(FolderEntries(dir.Path()), std::set<std::string>{"pictavan.ini"});
}

// Runs the check in a child process that file permissions bind: root, whom they do not bind,
// becomes the user nobody there first. True when it did.
bool AsUnprivilegedUser() {
    if (::geteuid() != 0) return false;
    if (::setgid(65534) != 0 || ::setuid(65534) != 0) {
        std::cerr << "cannot drop root";
        std::exit(2);
    }
    return true;
}

// Ends the child with `code`. A child that changed its uid ends without the exit handlers:
// LeakSanitizer's exit check cannot stop a process that changed its uid on some kernels
// (it is no longer dumpable) and would end it with an error of its own. The parent's check
// still covers the code under test.
[[noreturn]] void EndChild(bool changedUser, int code) {
    if (changedUser) std::_Exit(code);
    std::exit(code);
}

// The error UpdateFile raises, written for the parent to match; exit code 0 with it, 1 when
// none.
void UpdateFileInChild(const std::string& path) {
    const bool changedUser = AsUnprivilegedUser();
    TIniFile ini(path);
    ini.WriteString("PosWin", "X", "999");
    try {
        ini.UpdateFile();
    } catch (const FileCreateError& e) {
        std::cerr << e.what() << std::flush;
        EndChild(changedUser, 0);
    }
    EndChild(changedUser, 1);
}

// A folder we may not write to, and a file we may not read in a folder we may write to (a
// file whose keys we never saw must not be replaced by ours).
TEST(IniFileDeathTest, PermissionFailureRaisesAndKeepsTheOldFile) {
    const struct {
        const char* what;
        mode_t fileMode;
        mode_t folderMode;
    } cases[] = {{"read-only folder", 0644, 0555}, {"unreadable file", 0000, 0777}};
    for (const auto& c : cases) {
        TempDir dir;
        const std::string path = dir.File("pictavan.ini");
        const std::string old = "[Other Program]\nSecret=1\n";
        WriteText(path, old);
        ::chmod(path.c_str(), c.fileMode);
        ::chmod(dir.Path().c_str(), c.folderMode);
        EXPECT_EXIT(UpdateFileInChild(path), testing::ExitedWithCode(0),
                    "Cannot create file \".*/pictavan.ini\"\\. Permission denied")
            << c.what;
        ::chmod(path.c_str(), 0644);  // readable again for a parent that is not root
        EXPECT_EQ(ReadText(path), old) << c.what;
        EXPECT_EQ(FolderEntries(dir.Path()), std::set<std::string>{"pictavan.ini"}) << c.what;
    }
}

// Writers that fail part of the way: the disk fills after half the bytes, or every write
// goes to /dev/full.
ssize_t HalfThenDiskFull(int fd, const void* data, std::size_t count) {
    static bool first = true;
    if (std::exchange(first, false)) return ::write(fd, data, count / 2);
    errno = ENOSPC;
    return -1;
}

ssize_t IntoDevFull(int, const void* data, std::size_t count) {
    const int full = ::open("/dev/full", O_WRONLY | O_CLOEXEC);
    const ssize_t n = ::write(full, data, count);
    ::close(full);
    return n;
}

TEST(ReplaceFileContents, ShortWriteRaisesAndKeepsTheOldFile) {
    for (const WriteFunction& writer : {WriteFunction(HalfThenDiskFull), WriteFunction(IntoDevFull)}) {
        TempDir dir;
        const std::string path = dir.File("pictavan.ini");
        const std::string old = "[PosWin]\nX=1\n";
        WriteText(path, old);
        try {
            ReplaceFileContents(path, std::string(10000, 'x'), writer);
            ADD_FAILURE() << "no error";
        } catch (const StreamWriteError& e) {
            EXPECT_STREQ(e.what(), "Stream write error");
        }
        EXPECT_EQ(ReadText(path), old);
        EXPECT_EQ(FolderEntries(dir.Path()), std::set<std::string>{"pictavan.ini"});
    }
}

// The settings file holding one key whose value is `value`.
void WriteOneKey(const std::string& path, const std::string& value) {
    TIniFile ini(path);
    ini.WriteString("S", "K", value);
    ini.UpdateFile();
}

// A child process that writes the settings file with `a` and `b` in turn until it is killed.
// Returns once the child runs: a fork can take long (sanitizers map much memory), and the
// kills are timed from the first write.
pid_t StartEndlessWriter(const std::string& path, const std::string& a, const std::string& b) {
    int running[2];
    if (::pipe(running) != 0) return -1;
    const pid_t pid = ::fork();
    if (pid == 0) {
        const char ready = 1;
        if (::write(running[1], &ready, 1) != 1) ::_exit(1);
        for (;;) {
            WriteOneKey(path, a);
            WriteOneKey(path, b);
        }
    }
    char ready = 0;
    if (pid > 0 && ::read(running[0], &ready, 1) != 1) ready = 0;
    ::close(running[0]);
    ::close(running[1]);
    return pid;
}

// How long writing `a` and then `b` takes in this build: sanitizers make a write many times
// longer, and the kills must land all over the writes.
long WriteCycleMicroseconds(const std::string& path, const std::string& a, const std::string& b) {
    const auto start = std::chrono::steady_clock::now();
    WriteOneKey(path, b);
    WriteOneKey(path, a);
    return long(std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - start).count());
}

bool IsTemporaryOf(const std::string& entry, const std::string& name) {
    return entry.size() == name.size() + 8 && entry.starts_with("." + name + ".");
}

// Killed at random moments of its writes, the writer leaves the old file or the new one, and
// the temporary files it leaves are gone after the start-up's clean-up; names that are not
// exactly ours, folders, links and other users' files stay.
TEST(IniFile, KilledWritesLeaveAWholeFileAndTheirTemporariesGoAtTheNextStart) {
    const std::string a(300000, 'a'), b(200000, 'b');
    const std::string fileA = "[S]\nK=" + a + "\n", fileB = "[S]\nK=" + b + "\n";
    std::mt19937 random(7);
    for (const bool throughLink : {false, true}) {
        TempDir dir;
        const fs::path written = throughLink ? dir.Path() / "dotfiles" / "pictavan.ini" : dir.Path() / "pictavan.ini";
        const std::string path = dir.File("pictavan.ini");
        fs::create_directories(written.parent_path());
        WriteText(written.string(), fileA);
        if (throughLink) fs::create_symlink(written, path);
        const fs::path folder = written.parent_path();
        std::set<std::string> strangers = {"pictavan.ini.backup", ".pictavan.ini.bak", ".pictavan.ini.ABCDEFG",
                                           ".pictavan.ini.AB-DEF", ".other.ini.ABCDEF", ".pictavan.ini.DIRXYZ",
                                           ".pictavan.ini.LINKXY"};
        for (const char* name : {"pictavan.ini.backup", ".pictavan.ini.bak", ".pictavan.ini.ABCDEFG",
                                 ".pictavan.ini.AB-DEF", ".other.ini.ABCDEF"})
            WriteText((folder / name).string(), "not ours");
        fs::create_directory(folder / ".pictavan.ini.DIRXYZ");
        fs::create_symlink(folder / ".pictavan.ini.bak", folder / ".pictavan.ini.LINKXY");
        if (::geteuid() == 0) {  // another user's file of our pattern
            WriteText((folder / ".pictavan.ini.NOBODY").string(), "not ours");
            ASSERT_EQ(::chown((folder / ".pictavan.ini.NOBODY").c_str(), 65534, 65534), 0);
            strangers.insert(".pictavan.ini.NOBODY");
        }

        const long cycle = std::max(20000L, WriteCycleMicroseconds(path, a, b));
        int leftovers = 0;
        // At least 15 kills, and more until one has landed inside a write.
        for (int kill = 0; kill < 15 || (leftovers == 0 && kill < 300); ++kill) {
            const pid_t writer = StartEndlessWriter(path, a, b);
            std::this_thread::sleep_for(std::chrono::microseconds(1000 + random() % cycle));
            ::kill(writer, SIGKILL);
            ::waitpid(writer, nullptr, 0);
            const std::string now = ReadText(path);
            EXPECT_TRUE(now == fileA || now == fileB) << "a torn file of " << now.size() << " bytes";
            for (const std::string& entry : FolderEntries(folder))
                leftovers += IsTemporaryOf(entry, "pictavan.ini") && !strangers.contains(entry);
        }
        // The kills did land inside writes: there was something to clean up.
        EXPECT_GT(leftovers, 0);

        EXPECT_TRUE(fs::is_symlink(path) == throughLink);
        RemoveInterruptedWrites(path);
        std::set<std::string> expected = strangers;
        expected.insert("pictavan.ini");
        EXPECT_EQ(FolderEntries(folder), expected) << (throughLink ? "through a link" : "");
    }
}

}  // namespace
