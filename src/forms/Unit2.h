// The about window: product, version, the developer and how to reach them, and the help text.
#pragma once

#include <QDialog>
#include <QString>
#include <QUrl>

#include <functional>

class QLabel;
class QPushButton;
class TButtonPanel;
class TClickableLabel;
class TCoolForm;

// Who made the program and how to reach them; the labels show these and the clicks use them.
namespace DeveloperContact {
inline constexpr char Name[] = "Orvik Pictavan";
inline constexpr char InstantMessenger[] = "000000000";
inline constexpr char EMail[] = "contato@example.org";
inline constexpr char WebAddress[] = "https://www.example.org/pictavan";
}  // namespace DeveloperContact

// The help text: 24 lines, each ended by a carriage return except the last.
extern const char HelpText[];

class TForm2 : public QDialog {
    Q_OBJECT
public:
    explicit TForm2(QWidget* parent = nullptr);

    // Opens an address with the desktop's program for it; the outcome is not looked at.
    using UrlOpener = std::function<void(const QUrl&)>;
    void SetUrlOpener(UrlOpener opener);

    void Panel6Click();
    void Label7Click();
    void Label8Click();
    void Button1Click();

    TCoolForm* CoolForm1 = nullptr;
    QLabel* Label1 = nullptr;
    QLabel* Label2 = nullptr;
    QLabel* Label3 = nullptr;
    QLabel* Label4 = nullptr;
    QLabel* Label5 = nullptr;
    QLabel* Label6 = nullptr;
    TClickableLabel* Label7 = nullptr;
    TClickableLabel* Label8 = nullptr;
    TButtonPanel* Panel6 = nullptr;
    QPushButton* Button1 = nullptr;

private:
    void CreateLabels();
    UrlOpener openUrl_;
};

extern TForm2* Form2;
