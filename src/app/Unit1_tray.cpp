// The main window's trips to and from the tray, and the tray icon's menu.
#include "Unit1.h"

#include "settings/Unit3.h"
#include "settings/shot_timer.h"

#include <QCursor>

void TForm1::Panel5Click() {
    InTray = true;
    hide();
    TrayIcon->show();
    ArmShotTimer(*Form3);
}

void TForm1::kjh1Click() {
    DisarmShotTimer(*Form3);
    InTray = false;
    TrayIcon->hide();
    show();
}

void TForm1::kjh2Click() { Panel6Click(); }

void TForm1::Cancelar1Click() {}

void TForm1::TrayIconMessage(QSystemTrayIcon::ActivationReason reason) {
    // A left press comes back at once; the right press opens the icon's menu at the cursor.
    if (reason == QSystemTrayIcon::Trigger) kjh1Click();
}
