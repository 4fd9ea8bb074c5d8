#include "Unit1.h"

#include "ui/application.h"
#include "ui/form_layout.h"
#include "ui/message_box.h"
#include "gif/gif_image.h"
#include "imaging/bitmap.h"
#include "imaging/picture_memory.h"
#include "imaging/jpeg_image.h"
#include "imaging/nearest_halftone.h"
#include "ui/button_panel.h"
#include "ui/cool_form.h"
#include "ui/window_fonts.h"
#include "ui/main_icon.h"
#include "Unit2.h"
#include "Unit3.h"
#include "Unit4.h"
#include "first_shot_preparation.h"
#include "print_key_notice.h"
#include "settings_file.h"

#include <QCloseEvent>
#include <QDir>
#include <QFileDialog>
#include <QFrame>
#include <QTimer>
#include <QWindow>

#include <filesystem>

TForm1* Form1 = nullptr;

namespace {

const char* const kHotKeyError = "Erro ao programar Print Screen, O programa nao funcionará.";
const char* const kFatalError = "Ocorreu um erro e o programa será fechado.";
constexpr int kHotKeyId = 1;
// How long after the first paint the first shot is prepared.
constexpr int kPrepareAfterStartMs = 1000;

QFrame* NewPanel(QWidget* parent, const char* name, int left, int top, int width, int height) {
    auto* panel = new QFrame(parent);
    panel->setFrameShape(QFrame::Panel);
    panel->setFrameShadow(QFrame::Raised);
    Place(panel, name, left, top, width, height);
    return panel;
}

}  // namespace

TForm1::TForm1(const Services& services, QWidget* parent) : QWidget(parent), services_(services) {
    Form1 = this;
    setObjectName("Form1");
    BuildControls();
    ConnectHandlers();
    FormCreate();
}

TForm1::~TForm1() = default;

void TForm1::BuildControls() {
    // The desktop shows the application's title for this window (its taskbar entry).
    setWindowTitle(ApplicationTitle());
    SetClientArea(this, 431, 324);
    setFont(Skin::ArialFont(11));
    new TCoolForm(this, QSize(426, 318), "Orvik Pictavan v1.1");

    Panel1 = NewPanel(this, "Panel1", 15, 45, 105, 127);
    Label1 = NewLabel(Panel1, "Label1", "Formato", 8, 8);
    Label1->setFont(Skin::ArialFont(11, true));
    Label1->resize(46, 14);
    RadioButton1 = NewControl<QRadioButton>(Panel1, "RadioButton1", "BMP 256", 8, 32, 89, 17);
    RadioButton1->setToolTip("Bitmap de 256 cores");
    RadioButton1->setChecked(true);
    RadioButton3 = NewControl<QRadioButton>(Panel1, "RadioButton3", "BMP True", 8, 48, 89, 17);
    RadioButton3->setToolTip("Bitmap de 16/24/32 bit True Color");
    RadioButton4 = NewControl<QRadioButton>(Panel1, "RadioButton4", "GIF 256", 8, 64, 89, 17);
    RadioButton4->setToolTip("GIF de 256 cores");
    RadioButton2 = NewControl<QRadioButton>(Panel1, "RadioButton2", "JPEG - JPG", 8, 80, 89, 17);
    RadioButton2->setToolTip("Imagem JPG");
    TrackBar1 = new QSlider(Qt::Horizontal, Panel1);
    Place(TrackBar1, "TrackBar1", 8, 96, 81, 17);
    TrackBar1->setToolTip("Qualidade JPG - Minima<  >Máxima");
    TrackBar1->setRange(1, 100);
    TrackBar1->setValue(100);
    TrackBar1->setTickPosition(QSlider::NoTicks);
    TrackBar1->setEnabled(false);
    Label7 = NewLabel(Panel1, "Label7", "100", 1, 112);
    Label7->resize(103, 13);
    Label7->setAlignment(Qt::AlignCenter);

    Panel2 = NewPanel(this, "Panel2", 15, 176, 105, 73);
    Panel2->setToolTip("Números de Shots capturados desde que o programa foi aberto");
    Label3 = NewLabel(Panel2, "Label3", "Shots salvos", 8, 8);
    Label3->setFont(Skin::ArialFont(11, true));
    Label3->setWordWrap(true);
    Label3->resize(71, 14);
    Label4 = NewLabel(Panel2, "Label4", "0", 8, 28);
    Label4->setFont(Skin::ArialFont(32, true));
    Label4->setStyleSheet("color: navy");
    Label4->setAlignment(Qt::AlignCenter);
    Label4->resize(89, 31);

    Panel3 = NewPanel(this, "Panel3", 127, 45, 285, 233);
    Label5 = NewLabel(Panel3, "Label5", "Ultimo shot", 8, 8);
    Label5->setFont(Skin::ArialFont(11, true));
    Label5->resize(63, 14);
    Image = new QLabel(Panel3);
    Place(Image, "Image", 8, 24, 267, 200);

    Panel5 = new TButtonPanel("_", this);
    Place(Panel5, "Panel5", 362, 14, 23, 25);
    Panel5->setFont(Skin::ArialFont(13, true));
    Panel6 = new TButtonPanel("X", this);
    Place(Panel6, "Panel6", 389, 14, 23, 25);
    Panel6->setFont(Skin::ArialFont(13, true));
    Button2 = NewControl<QPushButton>(this, "Button2", "&Ajuda && About", 16, 253, 105, 25);
    Button3 = NewControl<QPushButton>(this, "Button3", "&Configurações", 328, 283, 84, 21);
    Button1 = NewControl<QPushButton>(this, "Button1", "&Selecionar", 246, 283, 78, 21);
    Button1->setVisible(false);

    PopupMenu1 = new QMenu(this);
    PopupMenu1->setObjectName("PopupMenu1");
    kjh1 = PopupMenu1->addAction("&Restaurar");
    PopupMenu1->addSeparator();
    kjh2 = PopupMenu1->addAction("&Fechar");
    PopupMenu1->addSeparator();
    Cancelar1 = PopupMenu1->addAction("&Cancelar");
}

void TForm1::ConnectHandlers() {
    auto guarded = [this](void (TForm1::*handler)()) {
        return [this, handler] { RunGuarded([this, handler] { (this->*handler)(); }); };
    };
    auto onSelected = [this, guarded](QRadioButton* button, void (TForm1::*handler)()) {
        connect(button, &QRadioButton::toggled, this, [h = guarded(handler)](bool on) {
            if (on) h();
        });
    };
    onSelected(RadioButton1, &TForm1::RadioButton1Click);
    onSelected(RadioButton3, &TForm1::RadioButton3Click);
    onSelected(RadioButton4, &TForm1::RadioButton4Click);
    onSelected(RadioButton2, &TForm1::RadioButton2Click);
    connect(TrackBar1, &QSlider::valueChanged, this, guarded(&TForm1::TrackBar1Change));
    connect(Button1, &QPushButton::clicked, this, guarded(&TForm1::Button1Click));
    connect(Button2, &QPushButton::clicked, this, guarded(&TForm1::Button2Click));
    connect(Button3, &QPushButton::clicked, this, guarded(&TForm1::Button3Click));
    connect(Panel5, &TButtonPanel::clicked, this, guarded(&TForm1::Panel5Click));
    connect(Panel6, &TButtonPanel::clicked, this, guarded(&TForm1::Panel6Click));
    connect(kjh1, &QAction::triggered, this, guarded(&TForm1::kjh1Click));
    connect(kjh2, &QAction::triggered, this, guarded(&TForm1::kjh2Click));
    connect(Cancelar1, &QAction::triggered, this, guarded(&TForm1::Cancelar1Click));
}

void TForm1::FormCreate() {
    InTray = false;
    RegisterHotKey();
    ShotCount = 0;
    setWindowIcon(MainIcon());
    Form3->Edit1->setText(QString::fromStdString(services_.defaultDestination));
    try {
        LeINI();
    } catch (const std::exception& error) {
        // What was not read must not be written back over the file at the shutdown.
        settingsReadFailed_ = true;
        ApplicationEvents1Exception(error);
        return;
    }
    if (Form3->Edit1->text().isEmpty()) Form3->Edit1->setText(QString::fromStdString(services_.defaultDestination));
    StartInTrayPending = Form3->CheckBox1->isChecked();
    DesktopCanvas = services_.screen;
    KeepFreedMemory();  // given back once shots stop (ReturnMemoryWhenIdle)
    ShotBitmap = std::make_unique<TBitmap>();
    GifSource = std::make_unique<TBitmap>();
    GifImage = std::make_unique<TGIFImage>();
    JpegImage = std::make_unique<TJPEGImage>();
    ShotReady = true;
}

void TForm1::RegisterHotKey() {
    if (!services_.hotKey) {
        HotKeyAnswered(PrintKeyRegistration::Refused);
        return;
    }
    services_.hotKey->Register([this] { RunGuarded([this] { HotKeyMessage(kHotKeyId); }); },
                               [this](PrintKeyRegistration answer) { HotKeyAnswered(answer); });
}

void TForm1::HotKeyAnswered(PrintKeyRegistration answer) {
    // Where the desktop offers no key at all, the program goes on: the user binds the
    // desktop's own shortcut to it, as told once.
    if (answer == PrintKeyRegistration::NotOffered) ShowPrintKeyNoticeOnce();
    // Where another program holds the key (the desktop's own screenshot shortcut or tool), the
    // program goes on too and takes the key once it is free; the user learns how to free it,
    // once a run and from the event loop, so the main window and the tray come first.
    if (answer == PrintKeyRegistration::HeldElsewhere)
        QTimer::singleShot(0, this, [this] { RunGuarded([this] { ShowHeldKeyAdviceOnce(); }); });
    if (answer != PrintKeyRegistration::Refused) return;
    hotKeyRefused_ = true;
    ShowMessage(MessageKind::Plain, kHotKeyError);
    // The program ends at the first turn of the event loop, without the full shutdown, so
    // the settings file is left as it was.
    QMetaObject::invokeMethod(qApp, &QCoreApplication::quit, Qt::QueuedConnection);
}

void TForm1::ShowPrintKeyNoticeOnce() {
    TIniFile file(SettingsFilePath(services_.settingsFolder));
    if (PrintKeyNoticeShownBefore(file)) return;
    ShowMessage(MessageKind::Information, kPrintKeyNotice);
    printKeyNoticeShown_ = true;
    // Kept at once in an existing file; a program without a settings file yet makes none
    // here (a file with only this section would read as one without the user's settings):
    // the shutdown writes it with the rest.
    if (!file.Exists()) return;
    RememberPrintKeyNotice(file);
    file.UpdateFile();
}

// The desktop's own words where its key handler knows who holds the key, else what is known of
// freeing it on this desktop.
void TForm1::ShowHeldKeyAdviceOnce() {
    if (heldKeyAdviceShown_) return;
    heldKeyAdviceShown_ = true;
    std::string advice = services_.hotKey ? services_.hotKey->HeldKeyAdvice() : std::string();
    if (advice.empty()) advice = PrintKeyHeldNotice(CurrentDesktopEnvironment());
    ShowMessage(MessageKind::Information, QString::fromStdString(advice));
}

void TForm1::RadioButton1Click() {
    TrackBar1->setEnabled(false);
    PrepareColourTable();
}
void TForm1::RadioButton3Click() { TrackBar1->setEnabled(false); }
void TForm1::RadioButton4Click() {
    TrackBar1->setEnabled(false);
    PrepareColourTable();
}
void TForm1::RadioButton2Click() { TrackBar1->setEnabled(true); }

void TForm1::TrackBar1Change() { Label7->setText(QString::number(TrackBar1->value())); }

void TForm1::Button1Click() {
    const QString folder = QFileDialog::getExistingDirectory(nullptr, "Selecione o diretório de destino",
                                                             QString(), QFileDialog::ShowDirsOnly);
    if (folder.isEmpty()) return;
    Form3->Edit1->setText(folder.endsWith('/') ? folder : folder + '/');
}

void TForm1::Button2Click() { Form2->exec(); }

void TForm1::Button3Click() {
    Form3->exec();
    // "Incluir ponteiro" may have changed, and the user still sees a window of ours.
    PrepareUnattendedShots();
}

// An 8-bit format chosen after the start: its colour table is made now, on a thread of its
// own, rather than by the next shot. At the start the first shot's preparation makes it.
void TForm1::PrepareColourTable() {
    if (!services_.prepareFirstShot || !painted_ || colourTablePreparation_.joinable()) return;
    colourTablePreparation_ = std::jthread([] {
        try {
            NearestHalftoneTable::Get();
        } catch (const std::exception&) {
            // The shot makes it again and reports what fails then.
        }
    });
}

std::optional<ShotFormat> TForm1::SelectedFormat() const {
    if (RadioButton1->isChecked()) return ShotFormat::BMP256;
    if (RadioButton3->isChecked()) return ShotFormat::BMPTrue;
    if (RadioButton4->isChecked()) return ShotFormat::GIF;
    if (RadioButton2->isChecked()) return ShotFormat::JPG;
    return std::nullopt;
}

std::optional<CaptureMode> TForm1::SelectedCaptureMode() const {
    if (Form3->RadioButton1->isChecked()) return CaptureMode::Full;
    if (Form3->RadioButton2->isChecked()) return CaptureMode::Window;
    if (Form3->RadioButton3->isChecked()) return CaptureMode::Cut;
    if (Form3->RadioButton4->isChecked()) return CaptureMode::Area;
    return std::nullopt;
}

void TForm1::paintEvent(QPaintEvent* event) {
    QWidget::paintEvent(event);
    const bool firstPaint = !painted_;
    painted_ = true;
    if (StartInTrayPending) {
        StartInTrayPending = false;
        // Leave the paint first: the window goes to the tray from the event loop.
        QTimer::singleShot(0, this, [this] { RunGuarded([this] { Panel5Click(); }); });
    }
    // The start is over a moment after the first paint: the trip to the tray (queued above)
    // and the tray host's taking of the icon must not share the processor with it.
    if (firstPaint && services_.prepareFirstShot) {
        // Making the screen's memory keeps us and the X server busy for tens of milliseconds,
        // which the tray host's taking of the icon would wait for: it comes with the rest,
        // unless the timer may ask for a shot before that (it runs once in the tray).
        // The colour table of an 8-bit format, the bulk of a first shot's extra time, is then
        // made at once on a thread of its own: the first tick would otherwise wait for it.
        const bool timedShotsSoon = Form3->CTimer->isChecked();
        if (timedShotsSoon) {
            QTimer::singleShot(0, this, [this] { RunGuarded([this] { DesktopCanvas->PrepareForShots(); }); });
            const std::optional<ShotFormat> format = SelectedFormat();
            if (format == ShotFormat::BMP256 || format == ShotFormat::GIF) PrepareColourTable();
        }
        QTimer::singleShot(kPrepareAfterStartMs, this, [this, timedShotsSoon] {
            RunGuarded([this, timedShotsSoon] {
                if (!timedShotsSoon) DesktopCanvas->PrepareForShots();
                PrepareFirstShot();
            });
        });
    }
}

void TForm1::closeEvent(QCloseEvent* event) {
    // The toolkit's quit closes every window first; when the program ends because the hot
    // key was refused, that close must not turn into the full shutdown (which would write
    // the settings file).
    if (!hotKeyRefused_) RunGuarded([this] { Panel6Click(); });
    event->accept();
}

void TForm1::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    // A window that never asked for a place of its own is placed afresh by the window
    // manager each time it is mapped, so after a shot or a trip to the tray it would come
    // back somewhere else. Asking for the place it has now keeps it where the user left it.
    if (QWindow* window = windowHandle()) window->setPosition(window->position());
}

void TForm1::HotKeyMessage(int id) {
    if (id == kHotKeyId) ChamaSalvaTela();
}

void TForm1::ApplicationEvents1Exception(const std::exception&) {
    // One report at a time: an error raised while the box is up or while the shutdown runs
    // does not start another round.
    if (handlingError_) return;
    handlingError_ = true;
    ShowMessage(MessageKind::Plain, kFatalError);
    Panel6Click();
}

void TForm1::FreeWorkObjects() {
    firstShotPreparation_.reset();
    ShotBitmap.reset();
    GifSource.reset();
    GifImage.reset();
    JpegImage.reset();
    DesktopCanvas = nullptr;
}

void TForm1::Panel6Click() {
    if (shutdownStarted_) return;
    shutdownStarted_ = true;
    if (services_.hotKey) services_.hotKey->Unregister();
    if (TrayIcon) TrayIcon->hide();
    if (!settingsReadFailed_) {
        try {
            GravaINI();
        } catch (const std::exception& error) {
            // Reported once; the shutdown goes on.
            ApplicationEvents1Exception(error);
        }
    }
    FreeWorkObjects();
    for (QWidget* form : {static_cast<QWidget*>(Form4), static_cast<QWidget*>(Form3), static_cast<QWidget*>(Form2)})
        if (form) {
            form->hide();
            form->deleteLater();
        }
    Form4 = nullptr;
    Form3 = nullptr;
    Form2 = nullptr;
    // Queued, so that it also ends a run whose event loop has not started yet.
    QMetaObject::invokeMethod(qApp, &QCoreApplication::quit, Qt::QueuedConnection);
}
