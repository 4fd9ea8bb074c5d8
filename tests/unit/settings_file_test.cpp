#include "main_window_fixture.h"

#include <QSlider>

#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;

namespace {

const char* const kFatal = "Ocorreu um erro e o programa será fechado.";

}  // namespace

// The windows are made only once the test has laid out the settings file.
class SettingsFileTest : public MainWindowTest {
public:
    void SetUp() override {
        SetMessagePresenter([this](MessageKind, const QString& text) { messages << text; });
        setenv("XDG_CONFIG_HOME", dir.File("config").c_str(), 1);
    }
    void TearDown() override {
        MainWindowTest::TearDown();
        unsetenv("XDG_CONFIG_HOME");
    }
    void Start(const std::string& ini) {
        if (!ini.empty()) std::ofstream(IniPath(), std::ios::binary) << ini;
        Create();
    }
    std::string IniPath() const { return dir.File("pictavan.ini"); }
    std::string IniText() const {
        auto bytes = ReadFileBytes(IniPath());
        return {bytes.begin(), bytes.end()};
    }
    QString Selected(std::initializer_list<QRadioButton*> group) const {
        QString names;
        for (QRadioButton* b : group)
            if (b->isChecked()) names += b->objectName();
        return names;
    }
    QString Format() const {
        return Selected({Form1->RadioButton1, Form1->RadioButton3, Form1->RadioButton4, Form1->RadioButton2});
    }
    QString Capture() const {
        return Selected({Form3->RadioButton1, Form3->RadioButton2, Form3->RadioButton3, Form3->RadioButton4});
    }
};

TEST_F(SettingsFileTest, NoFileLeavesTheDesignValues) {
    Start("");
    EXPECT_EQ(Format(), "RadioButton1");
    EXPECT_EQ(Form1->TrackBar1->value(), 100);
    EXPECT_FALSE(Form1->TrackBar1->isEnabled());
    EXPECT_EQ(Form3->Edit1->text().toStdString(), ProgramFolder());
    EXPECT_EQ(Capture(), "RadioButton1");
    for (QLineEdit* e : {Form3->Edit2, Form3->Edit3, Form3->Edit4, Form3->Edit5}) EXPECT_EQ(e->text(), "000");
    for (QCheckBox* c : {Form3->incluimouse, Form3->CTimer, Form3->Chorainicial, Form3->Chorafinal, Form3->initwin,
                         Form3->CheckBox1})
        EXPECT_FALSE(c->isChecked()) << c->objectName().toStdString();
    for (TSpinEdit* s : {Form3->HIH, Form3->HIM, Form3->HFH, Form3->HFM, Form3->tempo}) EXPECT_EQ(s->Value(), 0);
}

// Each file holds a few keys; the rest take their defaults.
TEST_F(SettingsFileTest, ValuesReachTheControlsAsAUsersChangeWould) {
    struct Case {
        const char* ini;
        std::function<void(SettingsFileTest&)> check;
    };
    const Case cases[] = {
        {"[Flags]\nJPG=1\n",
         [](SettingsFileTest& t) {
             EXPECT_EQ(t.Format(), "RadioButton2");
             EXPECT_EQ(Form1->TrackBar1->value(), 1);
             EXPECT_EQ(Form1->Label7->text(), "1");
             EXPECT_TRUE(Form1->TrackBar1->isEnabled());
         }},
        {"[Flags]\nBMP256=1\nGIF=1\n", [](SettingsFileTest& t) { EXPECT_EQ(t.Format(), "RadioButton4"); }},
        {"[Flags]\nBMP256=0\n", [](SettingsFileTest& t) { EXPECT_EQ(t.Format(), ""); }},
        {"[Config]\nFull=0\nWindow=0\nCut=0\nArea=0\n", [](SettingsFileTest& t) { EXPECT_EQ(t.Capture(), ""); }},
        {"[Config]\nWindow=1\nArea=1\n", [](SettingsFileTest& t) { EXPECT_EQ(t.Capture(), "RadioButton4"); }},
        {"[Config]\nY=5\n",
         [](SettingsFileTest&) {
             EXPECT_EQ(Form3->Edit2->text(), "");
             EXPECT_EQ(Form3->Edit3->text(), "5");
         }},
        {"[Flags]\nJPGQuality=250\n[Timer]\nHIH=30\nHIM=75\nIntervalo=1234567\n",
         [](SettingsFileTest&) {
             EXPECT_EQ(Form1->TrackBar1->value(), 100);
             EXPECT_EQ(Form3->HIH->Value(), 23);
             EXPECT_EQ(Form3->HIM->Value(), 59);
             EXPECT_EQ(Form3->tempo->Value(), 999999);
         }},
        {"[Diretorio]\nDestino=/srv/Fotos\n[Config]\nIP=/elsewhere/\n",
         [](SettingsFileTest&) { EXPECT_EQ(Form3->Edit1->text(), "/srv/Fotos"); }},
        {"[Config]\nIP=/elsewhere/\n",
         [](SettingsFileTest& t) { EXPECT_EQ(Form3->Edit1->text().toStdString(), t.ProgramFolder()); }},
        {"[Timer]\nTimer=1\nHI=1\nHF=0\n",
         [](SettingsFileTest&) {
             EXPECT_TRUE(Form3->Chorainicial->isEnabled());
             EXPECT_TRUE(Form3->HIH->isEnabled());
             EXPECT_TRUE(Form3->Chorafinal->isEnabled());
             EXPECT_FALSE(Form3->HFH->isEnabled());
         }},
        {"[Config]\nIWin=1\n",
         [](SettingsFileTest& t) {
             EXPECT_TRUE(Form3->initwin->isChecked());
             EXPECT_TRUE(fs::exists(t.dir.File("config/autostart/orvik-pictavan.desktop")));
         }},
        {"[config]\nnick=An\xF4nimo\nTRAY=1\n",
         [](SettingsFileTest&) {
             EXPECT_EQ(Form3->Edit6->text(), QString::fromUtf8("Anônimo"));
             EXPECT_TRUE(Form3->CheckBox1->isChecked());
             EXPECT_TRUE(Form1->StartInTrayPending);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.ini);
        Start(c.ini);
        c.check(*this);
        EXPECT_TRUE(messages.isEmpty());
        MainWindowTest::TearDown();
        fs::remove(IniPath());
        SetUp();
    }
}

TEST_F(SettingsFileTest, FirstRunWritesTheWholeFileInOrder) {
    Start("");
    Form1->Panel6Click();
    const std::string folder = ProgramFolder();
    EXPECT_EQ(IniText(),
              "[PosWin]\nX=0\nY=0\n"
              "[Flags]\nBMP256=1\nBMPTrue=0\nGIF=0\nJPG=0\nJPGQuality=100\n"
              "[Diretorio]\nDestino=" + folder + "\n"
              "[Config]\nFull=1\nWindow=0\nCut=0\nArea=0\nIP=" + folder + "\nX=000\nY=000\nXX=000\nYY=000\n"
              "Nick=Anônimo\nTray=0\nInclueMouse=0\nIWin=0\n"
              "[Timer]\nTimer=0\nHI=0\nHF=0\nHIH=0\nHIM=0\nHFH=0\nHFM=0\nIntervalo=0\n");
    EXPECT_TRUE(hotKey.unregistered);
}

TEST_F(SettingsFileTest, ForeignLinesSurviveAndOurKeysComeBack) {
    const std::string ini = "; kept\n[Other]\nkey=value\n[flags]\njpg=1\njpgquality=42\n";
    Start(ini);
    Form3->RadioButton3->setChecked(true);
    Form3->tempo->SetValue(1500);
    Form1->Panel6Click();
    const std::string text = IniText();
    // Our keys update theirs in place whatever their case; new ones follow in their section,
    // new sections go to the end.
    EXPECT_EQ(text.rfind("; kept\n[Other]\nkey=value\n[flags]\njpg=1\njpgquality=42\nBMP256=0\nBMPTrue=0\nGIF=0\n"
                         "[PosWin]\n",
                         0),
              0u)
        << text;

    MainWindowTest::TearDown();
    SetUp();
    Start("");
    EXPECT_EQ(Format(), "RadioButton2");
    EXPECT_EQ(Form1->TrackBar1->value(), 42);
    EXPECT_EQ(Capture(), "RadioButton3");
    EXPECT_EQ(Form3->tempo->Value(), 1500);
}

TEST_F(SettingsFileTest, BadNumberInTheSettingsWindowStopsThatReaderOnly) {
    Start("[Timer]\nTimer=1\nHIH=abc\nHIM=10\n[Flags]\nGIF=1\n");
    ASSERT_EQ(messages.size(), 1);
    EXPECT_EQ(messages[0], "'abc' is not a valid integer value");
    EXPECT_TRUE(Form3->CTimer->isChecked());
    EXPECT_EQ(Form3->HIM->Value(), 0) << "keys after the bad one keep their design values";
    EXPECT_EQ(Format(), "RadioButton4") << "the main window's reader still runs";
    EXPECT_FALSE(Form1->ShutdownStarted());
}

TEST_F(SettingsFileTest, BadNumberInTheMainWindowEndsTheRunWithoutRewritingTheFile) {
    const std::string ini = "[PosWin]\nX=12\nY=1x\n[Flags]\nGIF=1\n";
    Start(ini);
    EXPECT_EQ(messages, QStringList{kFatal});
    EXPECT_TRUE(Form1->ShutdownStarted());
    EXPECT_EQ(IniText(), ini);
}

TEST_F(SettingsFileTest, AFailedWriteIsReportedOnceAndTheShutdownEnds) {
    Start("");
    fs::create_directory(IniPath());  // something in the way of the file
    Form1->Panel6Click();
    EXPECT_EQ(messages, QStringList{kFatal});
    EXPECT_TRUE(Form1->ShutdownStarted());
    EXPECT_EQ(Form3, nullptr) << "the rest of the shutdown ran";
}
