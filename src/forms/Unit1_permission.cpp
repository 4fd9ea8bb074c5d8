// The desktop's grant for shots without a dialog: asked for while the user sees a window of
// ours, so never first at a timed shot hours later, and kept for the next run.
#include "Unit1.h"

#include "screen_permission.h"
#include "ui/application.h"
#include "settings_file.h"
#include "Unit3.h"

#include <QPointer>
#include <QShowEvent>

void TForm1::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    ShowPendingPreview();
    // Also at a start straight into the tray: the window shows for a moment first.
    PrepareUnattendedShots();
}

void TForm1::PrepareUnattendedShots() {
    if (!DesktopCanvas || settingsReadFailed_) return;
    if (!screenPermissionRead_) {
        screenPermission_ = KeptScreenPermission(TIniFile(SettingsFilePath(services_.settingsFolder)));
        screenPermissionRead_ = true;
    }
    DesktopCanvas->PrepareUnattendedPictures({.permission = screenPermission_,
                                              .pointer = Form3->incluimouse->isChecked(),
                                              // The answer may come after the window is gone.
                                              .keep = [self = QPointer(this)](const std::string& token) {
                                                  if (self) RunGuarded([&] { self->RememberScreenPermission(token); });
                                              }});
}

void TForm1::RememberScreenPermission(const std::string& token) {
    screenPermission_ = token;
    // Kept at once in an existing file; a program without a settings file yet makes none
    // here: the shutdown writes it with the rest.
    TIniFile file(SettingsFilePath(services_.settingsFolder));
    if (!file.Exists()) return;
    KeepScreenPermission(file, token);
    file.UpdateFile();
}
