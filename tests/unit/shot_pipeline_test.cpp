#include "forms/shot_files.h"
#include "gif_decode.h"
#include "imaging/halftone_palette.h"
#include "jpeg_file_check.h"
#include "main_window_fixture.h"

#include <QGuiApplication>
#include <QImage>
#include <QScreen>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <random>
#include <sys/resource.h>

namespace fs = std::filesystem;

namespace {

void Touch(const fs::path& path) { std::ofstream(path).put('x'); }

std::uint32_t Rgb(const QImage& image, int x, int y) { return image.pixel(x, y) & 0xFFFFFF; }

std::uint8_t NearestOf(std::uint32_t rgb) {
    return NearestHalftoneIndex(std::uint8_t(rgb >> 16), std::uint8_t(rgb >> 8), std::uint8_t(rgb));
}

}  // namespace

class ShotPipelineTest : public MainWindowTest {
public:
    void SelectFormat(ShotFormat format) {
        QRadioButton* buttons[] = {Form1->RadioButton1, Form1->RadioButton3, Form1->RadioButton4, Form1->RadioButton2};
        buttons[int(format)]->setChecked(true);
    }
    void SelectArea(int left, int top, int right, int bottom) {
        Form3->RadioButton4->setChecked(true);
        Form3->Edit2->setText(QString::number(left));
        Form3->Edit3->setText(QString::number(top));
        Form3->Edit4->setText(QString::number(right));
        Form3->Edit5->setText(QString::number(bottom));
    }
    void Shoot() { hotKey.Press(); }
    void Form3Edit1(const std::string& text) { Form3->Edit1->setText(QString::fromStdString(text)); }
    std::string Shot(const std::string& name) const { return dir.File(name); }
    bool Failed() const { return messages.contains("Ocorreu um erro e o programa será fechado."); }
};

TEST(ShotNames, FormatShotNumberPadsToFourDigits) {
    const std::pair<std::uint16_t, const char*> cases[] = {{0, "0000"}, {7, "0007"}, {42, "0042"}, {123, "0123"}, {9999, "9999"}};
    for (auto [n, text] : cases) EXPECT_EQ(FormatShotNumber(n), text);
}

TEST_F(ShotPipelineTest, NumbersAreSharedByAllFormatsAndGapsAreFilled) {
    struct Case {
        std::vector<std::string> present;
        ShotFormat format;
        std::vector<std::string> expected;  // names of two shots in a row
    };
    const Case cases[] = {
        {{"shot0000.JPG"}, ShotFormat::BMP256, {"shot0001.BMP", "shot0002.BMP"}},
        {{"shot0000.BMP", "shot0002.GIF"}, ShotFormat::JPG, {"shot0001.JPG", "shot0003.JPG"}},
        {{}, ShotFormat::GIF, {"shot0000.GIF", "shot0001.GIF"}},
    };
    for (const Case& c : cases) {
        for (const auto& entry : fs::directory_iterator(dir.Path())) fs::remove_all(entry.path());
        for (const std::string& name : c.present) Touch(dir.Path() / name);
        SelectFormat(c.format);
        for (const std::string& name : c.expected) {
            Shoot();
            EXPECT_TRUE(fs::exists(Shot(name))) << name;
        }
    }
    EXPECT_FALSE(Failed());
}

// The rule as it reads, one name at a time: the first number none of whose three names is
// a file (through links) from `first` on.
std::optional<std::uint16_t> FirstFreeByProbing(const fs::path& folder, std::uint16_t first) {
    for (unsigned n = first; n < kShotNumbers; ++n) {
        bool taken = false;
        for (const char* extension : {".BMP", ".JPG", ".GIF"}) {
            std::error_code ignored;
            const fs::path name = folder / ("shot" + FormatShotNumber(std::uint16_t(n)) + extension);
            taken = taken || (fs::exists(name, ignored) && !fs::is_directory(name, ignored));
        }
        if (!taken) return std::uint16_t(n);
    }
    return std::nullopt;
}

TEST(ShotNames, OneReadOfABigFolderFindsWhatProbingEachNameFinds) {
    TempDir dir;
    const auto name = [](unsigned n, const char* extension) { return "shot" + FormatShotNumber(std::uint16_t(n)) + extension; };
    // Every number taken but for scattered gaps, in all three formats.
    std::mt19937 random(13);
    const char* const extensions[] = {".BMP", ".JPG", ".GIF"};
    std::vector<unsigned> gaps;
    for (unsigned n = 0; n < kShotNumbers; ++n)
        if (random() % 50 == 0)
            gaps.push_back(n);
        else
            Touch(dir.Path() / name(n, extensions[n % 3]));
    ASSERT_GT(gaps.size(), 8u);
    // In the gaps: names that look like shots but are not files, and files that are not shot
    // names; and two that do take their numbers, a link to a file and a second extension.
    fs::create_directory(dir.Path() / name(gaps[0], ".BMP"));
    fs::create_directory_symlink(dir.Path() / name(gaps[0], ".BMP"), dir.Path() / name(gaps[1], ".GIF"));
    fs::create_symlink(dir.Path() / "nowhere", dir.Path() / name(gaps[2], ".JPG"));
    for (const char* decoy : {".bmp", ".JPEG", ".GIF~", ".PNG"}) Touch(dir.Path() / name(gaps[3], decoy));
    Touch(dir.Path() / ("Shot" + FormatShotNumber(std::uint16_t(gaps[4])) + ".BMP"));
    Touch(dir.Path() / (name(gaps[4], "") + "0.BMP"));
    fs::create_symlink(dir.Path() / name(gaps[5] + 1, extensions[(gaps[5] + 1) % 3]), dir.Path() / name(gaps[5], ".GIF"));
    Touch(dir.Path() / name(gaps[6], ".JPG"));

    for (const unsigned first : {0u, 1u, gaps[3], gaps[5], 4321u, 9999u})
        EXPECT_EQ(NextFreeShotNumber(dir.File(""), std::uint16_t(first)), FirstFreeByProbing(dir.Path(), std::uint16_t(first)))
            << "from " << first;
    // Shot after shot, each one filling the gap the search found, until the folder is full.
    // The lowest free number never goes down, so probing may go on from the last one.
    std::uint16_t lowest = 0;
    for (int shot = 0; shot < 1000; ++shot) {
        const std::optional<std::uint16_t> found = NextFreeShotNumber(dir.File(""));
        ASSERT_EQ(found, FirstFreeByProbing(dir.Path(), lowest)) << "shot " << shot;
        if (!found) break;
        lowest = *found;
        Touch(dir.Path() / name(*found, extensions[shot % 3]));
    }
    EXPECT_EQ(NextFreeShotNumber(dir.File("")), std::nullopt);
}

TEST_F(ShotPipelineTest, AFolderWithAShotNameIsNeitherTakenNorOverwritten) {
    fs::create_directory(dir.Path() / "shot0000.BMP");
    Shoot();
    EXPECT_TRUE(fs::is_directory(dir.Path() / "shot0000.BMP"));
    EXPECT_TRUE(fs::is_regular_file(Shot("shot0001.BMP")));
    EXPECT_FALSE(Failed());
}

TEST_F(ShotPipelineTest, DestinationIsNormalised) {
    fs::create_directory(dir.Path() / "Fotos");
    Form3->Edit1->setText(QString::fromStdString(dir.File("Fotos")));
    Shoot();
    EXPECT_TRUE(fs::exists(dir.Path() / "Fotos" / "shot0000.BMP"));
    EXPECT_EQ(Form3->Edit1->text().toStdString(), dir.File("Fotos") + "/");

    Form3->Edit1->clear();
    Shoot();
    EXPECT_TRUE(fs::exists(Shot("shot0000.BMP")));
    EXPECT_EQ(Form3->Edit1->text().toStdString(), ProgramFolder());
}

TEST_F(ShotPipelineTest, EveryFormatHoldsTheScreensPixels) {
    SelectArea(3, 5, 40, 30);  // 37 x 25: odd width, padded rows
    const int w = 37, h = 25;

    SelectFormat(ShotFormat::BMPTrue);
    Shoot();
    QImage trueColour(QString::fromStdString(Shot("shot0000.BMP")));
    ASSERT_EQ(trueColour.size(), QSize(w, h));
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) ASSERT_EQ(Rgb(trueColour, x, y), screen.Pixel(3 + x, 5 + y));

    SelectFormat(ShotFormat::BMP256);
    Shoot();
    auto bmp = ReadFileBytes(Shot("shot0001.BMP"));
    ASSERT_EQ(bmp.size(), 1078u + 40u * h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            ASSERT_EQ(bmp[1078 + std::size_t(h - 1 - y) * 40 + x], NearestOf(screen.Pixel(3 + x, 5 + y)));

    SelectFormat(ShotFormat::GIF);
    Shoot();
    DecodedGif gif = DecodeGif(ReadFileBytes(Shot("shot0002.GIF")));
    ASSERT_EQ(gif.frames.size(), 1u);
    ASSERT_EQ(gif.frames[0].indices.size(), std::size_t(w * h));
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            ASSERT_EQ(gif.frames[0].indices[y * w + x], bmp[1078 + std::size_t(h - 1 - y) * 40 + x]);
    for (int i = 0; i < 256; ++i)
        ASSERT_EQ(gif.frames[0].colors[i], (DecodedColor{bmp[54 + 4 * i + 2], bmp[54 + 4 * i + 1], bmp[54 + 4 * i]}));

    SelectFormat(ShotFormat::JPG);
    Form1->TrackBar1->setValue(100);
    Shoot();
    DecodedJpeg jpeg = DecodeJpeg(ReadFileBytes(Shot("shot0003.JPG")));
    ASSERT_TRUE(jpeg.ok) << jpeg.error;
    EXPECT_TRUE(jpeg.progressive);
    EXPECT_EQ(jpeg.width, w);
    EXPECT_EQ(jpeg.height, h);

    // A true-colour shot after an 8-bit one carries the palette.
    SelectFormat(ShotFormat::BMPTrue);
    Shoot();
    EXPECT_EQ(ReadFileBytes(Shot("shot0004.BMP")).size(), 1078u + 112u * h);
    EXPECT_EQ(Form1->Label4->text(), "5");
    EXPECT_FALSE(Failed());
}

// The bitmap made before the first shot serves that shot only in the shape it was made for,
// and the file is byte for byte the one a program without it writes: a bitmap made 8-bit
// must not give a true-colour shot the palette of a bitmap once 8-bit.
TEST_F(ShotPipelineTest, TheFirstShotWritesWhatItWouldWithoutThePreparation) {
    const QScreen* primary = QGuiApplication::primaryScreen();
    ASSERT_TRUE(primary);
    const QSize pixels = (QSizeF(primary->size()) * primary->devicePixelRatio()).toSize();
    const struct {
        ShotFormat prepared, shot;
        int width;  // of the shot; the screen's when it is the prepared shape
    } cases[] = {{ShotFormat::BMPTrue, ShotFormat::BMPTrue, pixels.width()},
                 {ShotFormat::BMP256, ShotFormat::BMP256, pixels.width()},
                 {ShotFormat::BMP256, ShotFormat::BMPTrue, pixels.width()},
                 {ShotFormat::BMPTrue, ShotFormat::BMPTrue, pixels.width() - 1}};
    for (const auto& c : cases) {
        std::vector<std::uint8_t> files[2];
        for (const bool prepared : {false, true}) {
            TearDown();
            fs::remove_all(dir.Path());
            fs::create_directories(dir.Path());
            SetUp();
            SelectArea(0, 0, c.width, pixels.height());
            SelectFormat(c.prepared);
            if (prepared) Form1->PrepareFirstShot();
            SelectFormat(c.shot);
            Shoot();
            files[prepared] = ReadFileBytes(Shot("shot0000.BMP"));
        }
        EXPECT_FALSE(files[0].empty());
        EXPECT_TRUE(files[0] == files[1]) << "prepared " << int(c.prepared) << ", shot " << int(c.shot) << ", width " << c.width;
    }
    EXPECT_FALSE(Failed());
}

TEST_F(ShotPipelineTest, PointerIsDrawnWhereTheInclusiveTestSaysSo) {
    SelectFormat(ShotFormat::BMPTrue);
    SelectArea(20, 10, 50, 40);  // L = 20, T = 10, R = 50, B = 40
    Form3->incluimouse->setChecked(true);
    struct Case {
        TPoint cursor;
        bool anyPointerPixel;
    };
    const Case cases[] = {
        {{20 - 10, 10 + 5}, true},   // drawn at (-10, 5): its right part shows at the left edge
        {{20 - 33, 10 + 5}, false},  // fails the test
        {{50, 40}, false},           // passes the test, lands wholly outside
        {{30, 20}, true},
    };
    int n = 0;
    for (const Case& c : cases) {
        screen.cursor = c.cursor;
        Shoot();
        QImage shot(QString::fromStdString(Shot("shot000" + std::to_string(n++) + ".BMP")));
        ASSERT_EQ(shot.size(), QSize(30, 30));
        int differing = 0;
        for (int y = 0; y < 30; ++y)
            for (int x = 0; x < 30; ++x) differing += Rgb(shot, x, y) != screen.Pixel(20 + x, 10 + y);
        EXPECT_EQ(differing > 0, c.anyPointerPixel) << c.cursor.x << "," << c.cursor.y;
    }
    // The arrow's tip lands on the cursor: (30, 20) is (10, 10) of the shot and is outline.
    QImage last(QString::fromStdString(Shot("shot0003.BMP")));
    EXPECT_EQ(Rgb(last, 10, 10), 0xFFFFFFu);
    EXPECT_EQ(Rgb(last, 11, 12), 0x000000u);
}

TEST_F(ShotPipelineTest, PointerOffMeansTheCursorIsNotRead) {
    Shoot();
    EXPECT_EQ(screen.cursorReads, 0);
}

TEST_F(ShotPipelineTest, WindowModeTakesTheForegroundWindowsRectangle) {
    SelectFormat(ShotFormat::BMPTrue);
    Form3->RadioButton2->setChecked(true);
    screen.activeWindow = TRect{5, 6, 25, 16};
    Shoot();
    QImage shot(QString::fromStdString(Shot("shot0000.BMP")));
    ASSERT_EQ(shot.size(), QSize(20, 10));
    EXPECT_EQ(Rgb(shot, 0, 0), screen.Pixel(5, 6));
    EXPECT_EQ(Rgb(shot, 19, 9), screen.Pixel(24, 15));

    screen.activeWindow.reset();  // nothing in front: the whole screen
    Shoot();
    EXPECT_EQ(QImage(QString::fromStdString(Shot("shot0001.BMP"))).size(), QSize(64, 48));
}

TEST_F(ShotPipelineTest, EmptyOrInvertedAreasGiveAnEmptyFile) {
    for (TRect area : {TRect{10, 10, 10, 30}, TRect{30, 30, 10, 10}}) {
        SelectArea(area.left, area.top, area.right, area.bottom);
        Shoot();
    }
    EXPECT_TRUE(ReadFileBytes(Shot("shot0000.BMP")).empty());
    EXPECT_TRUE(ReadFileBytes(Shot("shot0001.BMP")).empty());
    EXPECT_FALSE(Failed());
}

TEST_F(ShotPipelineTest, TheWindowHidesAndWaitsOnlyWhenShown) {
    Form1->show();
    Shoot();
    EXPECT_EQ(screen.sleeps, std::vector<int>{25});
    EXPECT_TRUE(Form1->isVisible());

    Form1->InTray = true;  // as in the tray: hidden, with the icon shown
    Form1->hide();
    screen.sleeps.clear();
    Shoot();
    EXPECT_TRUE(screen.sleeps.empty());
    EXPECT_FALSE(Form1->isVisible());
    EXPECT_TRUE(fs::exists(Shot("shot0001.BMP")));
}

// A desktop that would take the focus from another program's window when ours is shown again
// has ours drawn invisible in place: it is neither hidden nor shown, and is drawn again after.
TEST_F(ShotPipelineTest, AWindowWithoutTheFocusMadeInvisibleInPlaceIsNeitherHiddenNorShown) {
    windows.invisibleInPlace = true;
    Form1->show();
    QWidget other;
    other.show();
    GiveFocusTo(&other);
    ASSERT_FALSE(Form1->isActiveWindow());
    Shoot();
    EXPECT_EQ(windows.madeInvisible, 1);
    EXPECT_EQ(windows.endedInvisible, 1);
    EXPECT_EQ(windows.hiddenWaits, 0);
    EXPECT_TRUE(screen.sleeps.empty());
    EXPECT_TRUE(Form1->isVisible());
    EXPECT_TRUE(Form1->updatesEnabled());
    EXPECT_TRUE(fs::exists(Shot("shot0000.BMP")));

    // With the focus it is hidden as anywhere: the desktop gives the focus back to it.
    GiveFocusTo(Form1);
    Shoot();
    EXPECT_EQ(windows.madeInvisible, 1);
    EXPECT_EQ(windows.hiddenWaits, 1);
}

TEST_F(ShotPipelineTest, CounterWrapsAfter65535) {
    Form1->ShotCount = 65535;
    Shoot();
    EXPECT_EQ(Form1->ShotCount, 0);
    EXPECT_EQ(Form1->Label4->text(), "0");
}

TEST_F(ShotPipelineTest, NoFormatSelectedWritesNothingButCounts) {
    Form1->RadioButton1->setAutoExclusive(false);
    Form1->RadioButton1->setChecked(false);
    ASSERT_FALSE(Form1->SelectedFormat());
    Shoot();
    EXPECT_TRUE(fs::is_empty(dir.Path()));
    EXPECT_EQ(Form1->ShotCount, 1);
    EXPECT_FALSE(Failed());
}

TEST_F(ShotPipelineTest, RequestsDuringAShotAreDropped) {
    Form1->ShotReady = false;
    Shoot();
    EXPECT_EQ(screen.copies, 0);
}

// Each failure ends in the error message and the orderly shutdown, with the window left
// hidden and no file left behind under a shot's name.
TEST_F(ShotPipelineTest, FailuresEndInTheErrorHandler) {
    struct Case {
        const char* what;
        std::function<void(ShotPipelineTest&)> arrange;
    };
    const Case cases[] = {
        {"missing folder", [](ShotPipelineTest& t) { t.Form3Edit1(t.dir.File("no-such-folder")); }},
        {"area field not a number",
         [](ShotPipelineTest& t) {
             t.SelectArea(0, 0, 10, 10);
             Form3->Edit2->setText("abc");
         }},
        {"all numbers taken",
         [](ShotPipelineTest& t) {
             for (int n = 0; n < 10000; ++n) Touch(t.dir.Path() / ("shot" + FormatShotNumber(std::uint16_t(n)) + ".GIF"));
         }},
    };
    for (const Case& c : cases) {
        TearDown();
        for (const auto& entry : fs::directory_iterator(dir.Path())) fs::remove_all(entry.path());
        messages.clear();
        SetUp();
        Form1->show();
        c.arrange(*this);
        Shoot();
        EXPECT_TRUE(Failed()) << c.what;
        EXPECT_TRUE(Form1->ShutdownStarted()) << c.what;
        EXPECT_FALSE(Form1->isVisible()) << c.what;
        EXPECT_FALSE(Form1->ShotReady) << c.what;
    }
}

TEST_F(ShotPipelineTest, AFailedWriteLeavesNoFileBehind) {
    SelectFormat(ShotFormat::BMPTrue);
    std::signal(SIGXFSZ, SIG_IGN);
    rlimit old{};
    getrlimit(RLIMIT_FSIZE, &old);
    rlimit small = old;
    small.rlim_cur = 1000;  // the 64 x 48 shot needs 9270 bytes
    setrlimit(RLIMIT_FSIZE, &small);
    Shoot();
    setrlimit(RLIMIT_FSIZE, &old);
    EXPECT_TRUE(Failed());
    EXPECT_FALSE(fs::exists(Shot("shot0000.BMP")));
}
