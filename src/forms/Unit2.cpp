/*
 * Builds the fixed-size about dialog and answers its clicks. The constructor makes the skin and
 * the widgets once, leaves the labels to CreateLabels and ties each click signal to a public
 * handler. Both link labels end in openUrl_, a replaceable function that starts out as the
 * desktop's own opener, while the help button shows HelpText in a modal box. Labels and link
 * handlers read the same DeveloperContact constants, so a shown address and the one opened change
 * together.
 */
#include "Unit2.h"

#include <QDesktopServices>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>

#include "ui/button_panel.h"
#include "ui/clickable_label.h"
#include "ui/cool_form.h"
#include "ui/window_fonts.h"

// Button1Click decodes these bytes as UTF-8, so the accented letters must reach the program in
// that encoding. Adjacent literals join with nothing between them: a line that loses its \r runs
// straight into the next one.
const char HelpText[] =
    "A Utilização do programa é simples.\r"
    "Selecione o tipo de arquivo na seção \"FORMATO\"\r"
    "e ajuste a qualidade jpg caso for este o selecionado.\r"
    "(100-qualidade maxima, 0-baixa qualidade).\r"
    "\r"
    "Então configure o \"Diretorio de destino\", na\r"
    "janela \"configurações\", que é o diretorio onde\r"
    "os arquivos serão salvos.\r"
    "Ainda nas opções, você pode escolher se o\r"
    "Orvik Pictavan irá salvar toda sua tela,\r"
    "somente a janela em evidência, uma área\r"
    "pré-recortada ou ainda uma área que você\r"
    "recorta no momento que teclar a tecla \"PrintScreen\".\r"
    "Você ainda pode programar um timer com hora\r"
    "de inicio e fim para que o programa tire shots\r"
    "automáticamente para você a cada intervalo\r"
    "de tempo. O timer passará a funcionar assim\r"
    "que você minimizar o programa.\r"
    "Agora minimize o programa, você deverá ver um\r"
    "ícone de uma máquina fotografica perto do \r"
    "relógio do windows. Pronto! Agora é só sair\r"
    "apertando a tecla \"PrintScreen\" do seu teclado\r"
    "para que o seu desktop seja salvo quantas\r"
    "vezes você quiser! :)";

namespace {

const QSize kClientArea(311, 267);
const QPoint kScreenPlace(215, 121);
const QSize kSkinPicture(306, 261);
const char kTitle[] = "Orvik Pictavan v1.1";
const char kHelpCaption[] = "Orvik Pictavan";

// Works for a label class whose constructor takes (text, parent), which lets QLabel and
// TClickableLabel share it. The parent owns the new label, so callers keep a plain pointer and
// delete nothing.
template <class Label>
Label* NewLabel(QWidget* parent, const char* name, const QString& text, QRect place) {
    auto* label = new Label(text, parent);
    label->setObjectName(name);
    label->setGeometry(place);
    return label;
}

// A label sized to its text, as the headings are.
QLabel* NewHeading(QWidget* parent, const char* name, const QString& text, QPoint place) {
    // The empty size is only a placeholder for adjustSize below, which has to follow setFont
    // because the bold font changes the room the text needs.
    QLabel* label = NewLabel<QLabel>(parent, name, text, QRect(place, QSize()));
    label->setFont(Skin::MsSansSerifFont(11, true));
    label->adjustSize();
    return label;
}

void Centre(QLabel* label) { label->setAlignment(Qt::AlignHCenter | Qt::AlignTop); }

// The two labels that open something look and act like links.
void MakeLink(QLabel* label, const QColor& colour) {
    label->setFont(Skin::MsSansSerifFont(11, true));
    // A palette is a value: the copy is changed and set back, and only the text colour differs
    // from what the label had.
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, colour);
    label->setPalette(palette);
    label->setCursor(Qt::PointingHandCursor);
    Centre(label);
}

}  // namespace

TForm2* Form2 = nullptr;

// openUrl_ is filled before any label exists, so a click finds something to call even if
// SetUrlOpener is never used.
TForm2::TForm2(QWidget* parent)
    : QDialog(parent), openUrl_([](const QUrl& url) { QDesktopServices::openUrl(url); }) {
    Form2 = this;
    setObjectName("Form2");
    // Child widgets inherit this font; Label2, Label4 and Label6 rely on it, as they set none of
    // their own.
    setFont(Skin::ArialFont(11));
    setFixedSize(kClientArea);
    move(kScreenPlace);
    CoolForm1 = new TCoolForm(this, kSkinPicture, kTitle);
    CoolForm1->setObjectName("CoolForm1");
    CreateLabels();

    Panel6 = new TButtonPanel("X", this);
    Panel6->setObjectName("Panel6");
    Panel6->setGeometry(258, 14, 23, 25);
    connect(Panel6, &TButtonPanel::clicked, this, &TForm2::Panel6Click);

    Button1 = new QPushButton("&Ajuda!", this);
    Button1->setObjectName("Button1");
    Button1->setGeometry(112, 224, 75, 25);
    // Push buttons in a QDialog are auto-default, so without this Enter would open the help.
    Button1->setAutoDefault(false);
    connect(Button1, &QPushButton::clicked, this, &TForm2::Button1Click);
}

// The centred labels all start at x 8 and are 281 wide, so their texts share one axis near x 148.
// A new centred label needs the same two numbers to line up; the headings stand at x 16 and are
// only as wide as their text.
void TForm2::CreateLabels() {
    using namespace DeveloperContact;
    Label1 = NewLabel<QLabel>(this, "Label1", "Orvik Pictavan", QRect(8, 64, 281, 13));
    Label1->setFont(Skin::MsSansSerifFont(11, true));
    Centre(Label1);
    Label2 = NewLabel<QLabel>(this, "Label2", "versão 1.1", QRect(8, 80, 281, 13));
    Centre(Label2);
    Label3 = NewHeading(this, "Label3", "Desenvolvido por:", QPoint(16, 104));
    Label4 = NewLabel<QLabel>(this, "Label4", Name, QRect(8, 120, 281, 13));
    Centre(Label4);
    Label5 = NewHeading(this, "Label5", "Contato:", QPoint(16, 144));
    Label6 = NewLabel<QLabel>(this, "Label6", QString("Pelo ICQ # ") + InstantMessenger,
                              QRect(8, 160, 281, 13));
    Centre(Label6);
    Label7 = NewLabel<TClickableLabel>(this, "Label7", QString("Ou pelo e-mail ") + EMail,
                                       QRect(8, 176, 281, 13));
    MakeLink(Label7, Qt::black);
    connect(Label7, &TClickableLabel::clicked, this, &TForm2::Label7Click);
    Label8 = NewLabel<TClickableLabel>(this, "Label8", WebAddress, QRect(8, 200, 281, 13));
    MakeLink(Label8, Qt::red);
    connect(Label8, &TClickableLabel::clicked, this, &TForm2::Label8Click);
}

// Replaces the opener for both links. An empty function must not be passed, since the next link
// click would throw std::bad_function_call.
void TForm2::SetUrlOpener(UrlOpener opener) { openUrl_ = std::move(opener); }

void TForm2::Panel6Click() { close(); }

// EMail holds the bare address because Label7 shows it too, so the scheme is added here;
// WebAddress already carries its own.
void TForm2::Label7Click() { openUrl_(QUrl(QString("mailto:") + DeveloperContact::EMail)); }

void TForm2::Label8Click() { openUrl_(QUrl(DeveloperContact::WebAddress)); }

// The text keeps its lines apart with carriage returns; the box shows them one below the other.
void TForm2::Button1Click() {
    QMessageBox box(QMessageBox::NoIcon, kHelpCaption, QString::fromUtf8(HelpText).replace('\r', '\n'),
                    QMessageBox::Ok, this);
    // Fixed to plain text so that the box does not guess the format: as rich text the line breaks
    // would collapse into spaces.
    box.setTextFormat(Qt::PlainText);
    box.exec();
}
