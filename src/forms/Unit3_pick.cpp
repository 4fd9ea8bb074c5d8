// The area pick: the screen frozen into a full-screen picture on which the user marks a
// rectangle with two clicks; the rectangle becomes the predefined area.
#include "Unit3.h"

#include "Unit4.h"
#include "Unit1.h"
#include "imaging/bitmap.h"

#include <QTimer>

namespace {

// Time for hidden windows to vanish from the screen, before and after taking hold of it.
constexpr int kVanishDelayMs = 50;

// Hides a window without ending the modal display it may be in, so that it comes back as the
// modal window it was.
void HideKeepingModalDisplay(QWidget& window) { window.QWidget::setVisible(false); }

// Marks a pick as open for as long as it runs.
class PickOpenScope {
public:
    explicit PickOpenScope(bool& flag) : flag_(flag) { flag_ = true; }
    ~PickOpenScope() { flag_ = false; }
    PickOpenScope(const PickOpenScope&) = delete;
    PickOpenScope& operator=(const PickOpenScope&) = delete;

private:
    bool& flag_;
};

}  // namespace

void TForm3::Button2Click(QObject* sender) {
    const PickOpenScope pickOpen(PickOpen);
    const bool timerWasOn = TIMERSHOT->Enabled();
    TIMERSHOT->SetEnabled(false);
    const bool wasShown = isVisible();
    if (!Form1->InTray) Form1->hide();
    HideKeepingModalDisplay(*this);

    IScreenAccess& desktop = *Form1->DesktopCanvas;
    desktop.Sleep(kVanishDelayMs);
    desktop.Sleep(kVanishDelayMs);
    const TBitmap grab = GrabPrimaryScreen(desktop);
    Form4->PreparePick(desktop, grab);
    Form4->FormCreate();
    Form4->exec();
    if (Form1->ShutdownStarted()) return;  // the program was closed while the pick was open

    Edit2->setText(QString::number(Form4->PickedArea.Left));
    Edit3->setText(QString::number(Form4->PickedArea.Top));
    Edit4->setText(QString::number(Form4->PickedArea.Right));
    Edit5->setText(QString::number(Form4->PickedArea.Bottom));
    TIMERSHOT->SetEnabled(timerWasOn);
    if (sender != Form1) {
        Form1->show();
        show();
    } else if (wasShown) {
        ShowAgainAfterShot();
    }
}

// A shot in the pick-at-each-shot mode, asked for while this window was open, hid it for the
// pick; it comes back, still modal, once that shot is over and the main window shown again.
void TForm3::ShowAgainAfterShot() {
    QTimer::singleShot(0, this, [this] { show(); });
}
