#include "Unit3.h"

#include "Unit1.h"
#include "ui/application.h"
#include "core/program_folder.h"
#include "ui/form_layout.h"
#include "ui/modal_display.h"
#include "platform/autostart.h"
#include "ui/button_panel.h"
#include "ui/cool_form.h"
#include "ui/window_fonts.h"

#include <QProxyStyle>

// Null until the constructor runs. The main form reads Edit1 to Edit5 through it while taking a
// shot, so the dialog must exist before the first one.
TForm3* Form3 = nullptr;

namespace {

// Check marks and radio dots 13 pixels wide and 3 pixels from their captions.
class TClassicIndicatorStyle : public QProxyStyle {
public:
    // QProxyStyle's constructor takes no owner, and a widget does not own the style it is given,
    // so the parent set here is what gets this object deleted.
    explicit TClassicIndicatorStyle(QObject* owner) { setParent(owner); }
    // Only these six metrics are fixed; the rest comes from the underlying style. Mark and gap
    // together take 13 + 3 = 16 pixels of a control's width, and the caption has to fit in what
    // remains.
    int pixelMetric(PixelMetric metric, const QStyleOption* option, const QWidget* widget) const override {
        switch (metric) {
        case PM_IndicatorWidth:
        case PM_IndicatorHeight:
        case PM_ExclusiveIndicatorWidth:
        case PM_ExclusiveIndicatorHeight:
            return 13;
        case PM_CheckBoxLabelSpacing:
        case PM_RadioButtonLabelSpacing:
            return 3;
        default:
            return QProxyStyle::pixelMetric(metric, option, widget);
        }
    }
};

}  // namespace

// An empty settingsFolder means the program's own folder. The argument may have been moved from
// once the initialiser has run, so code in the body must use settingsFolder_.
TForm3::TForm3(std::string settingsFolder, QWidget* parent)
    : QDialog(parent), settingsFolder_(settingsFolder.empty() ? ProgramFolder() : std::move(settingsFolder)) {
    // Set first, so that code reached from the calls below can already use Form3.
    Form3 = this;
    setObjectName("Form3");
    BuildControls();
    // Needs the widgets from BuildControls, and comes before FormCreate, so a box toggled from
    // there on runs its handler as a user's click would.
    ConnectHandlers();
    FormCreate();
}

TForm3::~TForm3() = default;

int TForm3::exec() { return RunModalDisplay(*this); }

// Controls inside Panel1 are placed relative to the panel, not the dialog: Edit2 at (71, 70) in a
// panel at (16, 57) appears at (87, 127). Moving the panel therefore moves its contents along with
// it.
void TForm3::BuildControls() {
    SetClientArea(this, 295, 393);
    move(488, 102);
    setFont(Skin::ArialFont(11));
    new TCoolForm(this, QSize(290, 388), "Configurações");

    Panel6 = new TButtonPanel("X", this);
    Place(Panel6, "Panel6", 258, 14, 23, 25);
    Panel6->setFont(Skin::ArialFont(13, true));
    Label1 = NewLabel(this, "Label1", "Capturar :", 16, 43);
    Label1->setFont(Skin::MsSansSerifFont(11, true));
    // The label was made before it got the bold font, so it is measured again; otherwise the
    // caption could be cut off.
    Label1->adjustSize();

    Panel1 = new QFrame(this);
    Panel1->setFrameShape(QFrame::Panel);
    Panel1->setFrameShadow(QFrame::Raised);
    Place(Panel1, "Panel1", 16, 57, 264, 262);
    RadioButton1 = NewControl<QRadioButton>(Panel1, "RadioButton1", "A tela toda", 5, 3, 113, 17);
    RadioButton2 = NewControl<QRadioButton>(Panel1, "RadioButton2", "Somente a janela ativa", 5, 20, 140, 17);
    RadioButton3 = NewControl<QRadioButton>(Panel1, "RadioButton3", "Uma área determinada da tela", 5, 37, 172, 17);
    RadioButton4 = NewControl<QRadioButton>(Panel1, "RadioButton4", "Uma área pré-definida:", 5, 55, 132, 17);
    // Radio buttons with the same parent exclude one another, so from here on one capture mode is
    // chosen. A button moved to another parent would drop out of that group.
    RadioButton1->setChecked(true);
    Label5 = NewLabel(Panel1, "Label5", "Esquerda", 24, 72);
    // Edit2 to Edit5 hold the left, top, right and bottom edges, in the order PredefinedArea reads
    // them. They are edges, not a size: 100, 50, 740, 530 gives a shot of 640 by 480.
    Edit2 = NewEdit(Panel1, "Edit2", "000", 71, 70, 31, 17, true);
    Label6 = NewLabel(Panel1, "Label6", "Topo", 120, 72);
    Edit3 = NewEdit(Panel1, "Edit3", "000", 148, 70, 31, 17, true);
    Label7 = NewLabel(Panel1, "Label7", "Direita", 38, 89);
    Edit4 = NewEdit(Panel1, "Edit4", "000", 71, 87, 31, 17, true);
    Label8 = NewLabel(Panel1, "Label8", "Baixo", 119, 89);
    Edit5 = NewEdit(Panel1, "Edit5", "000", 148, 87, 31, 17, true);
    Button2 = NewControl<QPushButton>(Panel1, "Button2", "&Recortar", 184, 70, 74, 33);
    incluimouse = NewControl<QCheckBox>(Panel1, "incluimouse", "Incluir ponteiro do mouse na captura", 7, 112, 194, 17);
    CTimer = NewControl<QCheckBox>(Panel1, "CTimer", "Ativar shots automáticos por temporizador", 7, 131, 250, 17);
    Chorainicial = NewControl<QCheckBox>(Panel1, "Chorainicial", "Horário Inicial:", 20, 152, 86, 17);
    // CTimer starts unticked and sends no signal for its starting state, so the disabled state
    // that CTimerClick would set has to be set by hand.
    Chorainicial->setEnabled(false);
    HIH = new TSpinEdit({0, 23, 1, 2, false}, Panel1);
    Place(HIH, "HIH", 108, 148, 38, 23);
    Label10 = NewLabel(Panel1, "Label10", ":", 151, 151);
    Label10->setFont(Skin::ArialFont(12, true));
    Label10->adjustSize();
    HIM = new TSpinEdit({0, 59, 5, 2, true}, Panel1);
    Place(HIM, "HIM", 158, 148, 38, 23);
    Chorafinal = NewControl<QCheckBox>(Panel1, "Chorafinal", "Horário Final:", 20, 177, 85, 17);
    Chorafinal->setEnabled(false);
    HFH = new TSpinEdit({0, 23, 1, 2, false}, Panel1);
    Place(HFH, "HFH", 108, 173, 38, 23);
    Label11 = NewLabel(Panel1, "Label11", ":", 151, 176);
    Label11->setFont(Skin::ArialFont(12, true));
    Label11->adjustSize();
    HFM = new TSpinEdit({0, 59, 5, 2, true}, Panel1);
    Place(HFM, "HFM", 158, 173, 38, 23);
    Label12 = NewLabel(Panel1, "Label12", "Capturar a cada:", 22, 203);
    tempo = new TSpinEdit({0, 999999, 100, 6, true}, Panel1);
    Place(tempo, "tempo", 108, 198, 88, 23);
    Label13 = NewLabel(Panel1, "Label13", "(msecs)", 199, 203);
    initwin = NewControl<QCheckBox>(Panel1, "initwin", "Iniciar com o Windows", 7, 224, 146, 17);
    CheckBox1 = NewControl<QCheckBox>(Panel1, "CheckBox1", "Iniciar minimizado no tray", 7, 240, 146, 17);
    // The time fields follow their check boxes, which start unticked and disabled.
    for (QWidget* w : {static_cast<QWidget*>(HIH), static_cast<QWidget*>(HIM), static_cast<QWidget*>(HFH),
                       static_cast<QWidget*>(HFM)})
        w->setEnabled(false);

    Label9 = NewLabel(this, "Label9", "Diretorio de destino", 16, 321);
    Label9->setFont(Skin::MsSansSerifFont(11, true));
    Label9->adjustSize();
    Edit1 = NewEdit(this, "Edit1", "", 16, 335, 265, 22, false);
    Button3 = NewControl<QPushButton>(this, "Button3", "&Selecionar", 203, 360, 78, 19);
    Button4 = NewControl<QPushButton>(this, "Button4", "OK", 16, 360, 75, 19);

    Label2 = NewLabel(this, "Label2", "Internet :", 8, 416);
    Panel2 = new QFrame(this);
    Place(Panel2, "Panel2", 7, 438, 265, 49);
    Label3 = NewLabel(Panel2, "Label3", "IP", 8, 8);
    EditIP = NewEdit(Panel2, "EditIP", "0.0.0.0", 24, 4, 100, 17, false);
    Label4 = NewLabel(Panel2, "Label4", "Seu Nick", 8, 28);
    Edit6 = NewEdit(Panel2, "Edit6", "Anônimo", 56, 26, 100, 17, false);
    Button1 = NewControl<QPushButton>(Panel2, "Button1", "&Conectar!", 170, 12, 75, 25);
    // Hiding Panel2 hides the controls inside it as well, so only the panel and its heading need
    // the call.
    Label2->setVisible(false);
    Panel2->setVisible(false);

    // The check marks and radio dots at their classic size and distance from the text, for
    // which the widths of the layout are made: the toolkit's wider ones cut off the captions.
    auto* classic = new TClassicIndicatorStyle(this);
    // The search goes through nested panels but finds only what exists by now, so a check box or
    // radio button created after this loop keeps the wider marks. Push buttons are
    // QAbstractButtons too, hence the type test.
    for (QAbstractButton* button : findChildren<QAbstractButton*>())
        if (qobject_cast<QCheckBox*>(button) || qobject_cast<QRadioButton*>(button)) button->setStyle(classic);
    // Enter clicks no button: in the folder field it would otherwise start an area pick.
    for (QPushButton* button : {Button1, Button2, Button3, Button4}) button->setAutoDefault(false);

    TIMERSHOT = new TTimer(this);
    TIMERSHOT->setObjectName("TIMERSHOT");
}

void TForm3::ConnectHandlers() {
    // The cast holds because BuildControls creates Panel6 as a TButtonPanel; a different class
    // there would make it invalid.
    connect(static_cast<TButtonPanel*>(Panel6), &TButtonPanel::clicked, this, [this] { RunGuarded([this] { Panel6Click(); }); });
    connect(Button4, &QPushButton::clicked, this, [this] { RunGuarded([this] { Button4Click(); }); });
    connect(Button3, &QPushButton::clicked, this, [this] { RunGuarded([this] { Button3Click(); }); });
    connect(Button2, &QPushButton::clicked, this, [this] { RunGuarded([this] { Button2Click(Button2); }); });
    // toggled, unlike clicked, also fires when code changes the tick, so the fields follow a
    // setChecked too. Setting the state a box already has fires nothing.
    connect(CTimer, &QCheckBox::toggled, this, [this] { RunGuarded([this] { CTimerClick(); }); });
    connect(Chorainicial, &QCheckBox::toggled, this, [this] { RunGuarded([this] { ChorainicialClick(); }); });
    connect(Chorafinal, &QCheckBox::toggled, this, [this] { RunGuarded([this] { ChorafinalClick(); }); });
    connect(initwin, &QCheckBox::toggled, this, [this] { RunGuarded([this] { initwinClick(); }); });
    TIMERSHOT->OnTimer = [this] { RunGuarded([this] { TIMERSHOTTimer(); }); };
}

void TForm3::Panel6Click() { close(); }

// OK and the X both end in close(), so there is no separate path that cancels changes.
void TForm3::Button4Click() { Panel6Click(); }

// The main form does the work, so Form1 must point to a live window before this button can be
// pressed.
void TForm3::Button3Click() { Form1->Button1Click(); }

// Enabling has two levels: CTimer governs the two hour boxes, and each of those governs its own
// pair of fields. Only the enabled state changes, never a tick: with Chorainicial ticked,
// switching CTimer off greys HIH and HIM, and switching it on again brings them back.
void TForm3::CTimerClick() {
    const bool on = CTimer->isChecked();
    Chorainicial->setEnabled(on);
    Chorafinal->setEnabled(on);
    HIH->setEnabled(on && Chorainicial->isChecked());
    HIM->setEnabled(on && Chorainicial->isChecked());
    HFH->setEnabled(on && Chorafinal->isChecked());
    HFM->setEnabled(on && Chorafinal->isChecked());
}

// Looks at its own box alone, which is enough for a user, who can reach the box only while CTimer
// is ticked. Code that ticks it while CTimer is off has to run CTimerClick afterwards to settle
// the fields.
void TForm3::ChorainicialClick() {
    HIH->setEnabled(Chorainicial->isChecked());
    HIM->setEnabled(Chorainicial->isChecked());
}

// Kept apart from the start-time pair, so either box can be ticked without the other.
void TForm3::ChorafinalClick() {
    HFH->setEnabled(Chorafinal->isChecked());
    HFM->setEnabled(Chorafinal->isChecked());
}

// Acts at the moment of the toggle, not when OK is pressed. Code that changes this tick once the
// handlers are connected therefore writes or removes the autostart entry too.
void TForm3::initwinClick() {
    if (initwin->isChecked())
        WriteAutostartEntry(ProgramPath());
    else
        RemoveAutostartEntry();
}
