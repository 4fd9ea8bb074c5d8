// The main window's trips to and from the tray, and the tray icon's menu.
#include "Unit1.h"

#include "ui/application.h"
#include "ui/main_icon.h"
#include "Unit3.h"
#include "shot_timer.h"

#include <QEvent>
#include <QTimer>

namespace {

// Longer than a desktop takes to act on a minimise request and to tell the window whether it
// has the focus.
constexpr int kTaskBarSettleMs = 500;
// How often a window waiting in the task bar looks for a tray that came after it (a session's
// panel starts after the programs it starts): a question the toolkit answers from what it knows.
constexpr int kTrayLookMs = 1000;

}  // namespace

// Made once there is a tray: the toolkit keeps the kind of tray it finds when the icon is made.
void TForm1::MakeTrayIcon() {
    if (TrayIcon) return;
    TrayIcon = new QSystemTrayIcon(MainIcon(), this);
    TrayIcon->setToolTip("Orvik Pictavan");
    TrayIcon->setContextMenu(PopupMenu1);
    connect(TrayIcon, &QSystemTrayIcon::activated, this,
            [this](QSystemTrayIcon::ActivationReason reason) { RunGuarded([&] { TrayIconMessage(reason); }); });
}

bool TForm1::TrayIconShown() const { return TrayIcon && TrayIcon->isVisible(); }

void TForm1::Panel5Click() {
    InTray = true;
    if (services_.windows && services_.windows->TrayAvailable()) {
        MakeTrayIcon();
        hide();
        TrayIcon->show();
    } else {
        // No tray to come back from: the window goes to the task bar instead, and bringing
        // it back from there counts as leaving the tray.
        awayInTaskBar_ = false;
        showMinimized();
        QTimer::singleShot(kTaskBarSettleMs, this, [this] {
            if (InTray && !isActiveWindow()) awayInTaskBar_ = true;
        });
        LookForALateTray();
    }
    ArmShotTimer(*Form3);
    if (DesktopCanvas) DesktopCanvas->SetUnattendedShotsExpected(Form3->TIMERSHOT->IsCounting());
}

void TForm1::LookForALateTray() {
    if (!trayLook_) {
        trayLook_ = new QTimer(this);
        trayLook_->setInterval(kTrayLookMs);
        connect(trayLook_, &QTimer::timeout, this, [this] { RunGuarded([this] { MoveToALateTray(); }); });
        // A host the desktop announces is taken at once, not at the next look.
        if (services_.windows)
            services_.windows->WatchForTray([this] {
                if (trayLook_->isActive()) RunGuarded([this] { MoveToALateTray(); });
            });
    }
    trayLook_->start();
}

// The icon first, so that the window's leaving the task bar is not taken for its coming back.
void TForm1::MoveToALateTray() {
    if (!InTray || TrayIconShown()) {
        trayLook_->stop();
        return;
    }
    if (!services_.windows || !services_.windows->TrayAvailable()) return;
    trayLook_->stop();
    MakeTrayIcon();
    TrayIcon->show();
    awayInTaskBar_ = false;
    hide();
}

void TForm1::kjh1Click() {
    DisarmShotTimer(*Form3);
    // Before the show, which prepares the pictures for a window the user sees.
    if (DesktopCanvas) DesktopCanvas->SetUnattendedShotsExpected(false);
    if (trayLook_) trayLook_->stop();
    InTray = false;
    if (TrayIcon) TrayIcon->hide();
    // Before the first paint; a window waiting minimised in the task bar gets no show event.
    ShowPendingPreview();
    showNormal();
    // Brought back from the task bar by the window manager, the window would otherwise be
    // minimised again by the next shot's hide and show.
    if (services_.windows) services_.windows->MarkMapsNormal(winId());
}

void TForm1::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (InTray && !TrayIconShown() && BroughtBackFromTaskBar(*event)) RunGuarded([this] { kjh1Click(); });
}

// Where the desktop reports the minimised state, its end is the sign. Where it does not, the
// toolkit even takes the state back at once; there the window is back when it gets the focus
// once it is away: after it lost the focus to the minimising, or, never having had it (a start
// straight into the tray), once the desktop has settled without giving it.
bool TForm1::BroughtBackFromTaskBar(const QEvent& event) {
    if (!services_.windows || services_.windows->ReportsMinimised())
        return event.type() == QEvent::WindowStateChange && !isMinimized();
    if (event.type() != QEvent::ActivationChange) return false;
    if (!isActiveWindow()) awayInTaskBar_ = true;
    return isActiveWindow() && awayInTaskBar_;
}

void TForm1::ComeForward() {
    if (!CanTakeShot()) return;
    RunGuarded([this] {
        if (InTray) kjh1Click();
        showNormal();
        raise();
        activateWindow();
    });
}

void TForm1::kjh2Click() { Panel6Click(); }

void TForm1::Cancelar1Click() {}

void TForm1::TrayIconMessage(QSystemTrayIcon::ActivationReason reason) {
    // A left press comes back at once; the right press opens the icon's menu at the cursor.
    if (reason == QSystemTrayIcon::Trigger) kjh1Click();
}
