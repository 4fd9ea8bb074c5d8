// The area pick: the screen frozen into a full-screen picture on which the user marks a
// rectangle with two clicks; the rectangle becomes the predefined area.
#include "Unit3.h"

#include "Unit4.h"
#include "Unit1.h"
#include "imaging/bitmap.h"
#include "ui/message_box.h"

#include <QTimer>

namespace {

// Time for hidden windows to vanish from the screen, before and after taking hold of it.
constexpr int kVanishDelayMs = 50;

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

// What the windows looked like when a pick began, to put them back afterwards.
struct TForm3::PickStart {
    QObject* sender = nullptr;
    bool timerWasOn = false;
    bool wasShown = false;
};

void TForm3::Button2Click(QObject* sender) { PickArea(sender, nullptr); }

void TForm3::PickArea(QObject* sender, std::function<void(bool picked)> afterPick) {
    PickOpen = true;
    const PickStart start{sender, TIMERSHOT->Enabled(), isVisible()};
    TIMERSHOT->SetEnabled(false);
    if (!Form1->InTray) Form1->hide();
    hide();  // its modal display goes on (exec): it comes back as the modal window it was

    IScreenSource& screen = *Form1->DesktopCanvas;
    screen.Sleep(kVanishDelayMs);
    screen.Sleep(kVanishDelayMs);
    screen.RequestPicture({}, [this, start, afterPick = std::move(afterPick)](PictureResult result) {
        bool picked = false;
        {
            const PickOpenScope pickOpen(PickOpen);
            picked = RunPick(std::move(result));
            if (Form1->ShutdownStarted()) return;  // the program was closed while the pick was open
            EndPick(start);
        }
        if (afterPick) afterPick(picked);
    });
}

// Shows the frozen screen until the user has marked an area, which becomes the predefined
// area. False when the desktop gave no picture (the user is told why).
bool TForm3::RunPick(PictureResult result) {
    if (!result.picture) {
        ShowMessage(MessageKind::Error, QString::fromStdString(result.failure));
        return false;
    }
    const TBitmap grab = GrabPrimaryScreen(*result.picture);
    result.picture.reset();
    Form4->PreparePick(*Form1->DesktopCanvas, grab, Form1->PrimaryScreen());
    Form4->FormCreate();
    Form4->exec();
    if (Form1->ShutdownStarted()) return false;

    Edit2->setText(QString::number(Form4->PickedArea.Left));
    Edit3->setText(QString::number(Form4->PickedArea.Top));
    Edit4->setText(QString::number(Form4->PickedArea.Right));
    Edit5->setText(QString::number(Form4->PickedArea.Bottom));
    return true;
}

// The timer and the windows as they were before the pick.
void TForm3::EndPick(const PickStart& start) {
    TIMERSHOT->SetEnabled(start.timerWasOn);
    if (start.sender != Form1) {
        Form1->show();
        show();
    } else if (start.wasShown) {
        ShowAgainAfterShot();
    }
}

// A shot in the pick-at-each-shot mode, asked for while this window was open, hid it for the
// pick; it comes back, still modal, once that shot is over and the main window shown again.
void TForm3::ShowAgainAfterShot() {
    QTimer::singleShot(0, this, [this] { show(); });
}
