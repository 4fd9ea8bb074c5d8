// The main window's part of the settings file, and the writer of the whole file.
#include "Unit1.h"

#include "print_key_notice.h"
#include "screen_permission.h"
#include "settings_file.h"
#include "Unit3.h"

// FormCreate calls this after presetting the default folder, so without a file that folder and the
// choices made in BuildControls stand. An exception from here sets settingsReadFailed_, and
// Panel6Click then skips GravaINI.
void TForm1::LeINI() {
    const TIniFile file(SettingsFilePath(services_.settingsFolder));
    if (!file.Exists()) return;
    const int left = ReadNumber(file, "PosWin", "X", "0");
    storedPosition_.setX(left);
    if (PlacesWindows()) move(left, y());
    const int top = ReadNumber(file, "PosWin", "Y", "0");
    storedPosition_.setY(top);
    if (PlacesWindows()) move(x(), top);
    // ConnectHandlers has already run, so a button that becomes checked here also runs its click
    // handler; JPG thereby enables TrackBar1.
    ReadFlag(file, "Flags", "BMP256", "1", RadioButton1);
    ReadFlag(file, "Flags", "BMPTrue", "0", RadioButton3);
    ReadFlag(file, "Flags", "GIF", "0", RadioButton4);
    ReadFlag(file, "Flags", "JPG", "0", RadioButton2);
    // The slider's range is 1 to 100, so a 0 read here becomes 1.
    TrackBar1->setValue(ReadNumber(file, "Flags", "JPGQuality", "0"));
    ReadText(file, "Diretorio", "Destino", Form3->Edit1);
}

// Panel6Click must call this before it clears Form3, whose controls are read here.
void TForm1::GravaINI() {
    MakeSettingsFolder(services_.settingsFolder);
    TIniFile file(SettingsFilePath(services_.settingsFolder));
    const QPoint position = PlacesWindows() ? pos() : storedPosition_;
    WriteNumber(file, "PosWin", "X", position.x());
    WriteNumber(file, "PosWin", "Y", position.y());
    WriteFlag(file, "Flags", "BMP256", RadioButton1->isChecked());
    WriteFlag(file, "Flags", "BMPTrue", RadioButton3->isChecked());
    WriteFlag(file, "Flags", "GIF", RadioButton4->isChecked());
    WriteFlag(file, "Flags", "JPG", RadioButton2->isChecked());
    WriteNumber(file, "Flags", "JPGQuality", TrackBar1->value());
    WriteText(file, "Diretorio", "Destino", Form3->Edit1);
    Form3->WriteSettings(file);
    if (printKeyNoticeShown_) RememberPrintKeyNotice(file);
    // The token is also empty when this run never loaded it, so an empty one is not stored.
    if (!screenPermission_.empty()) KeepScreenPermission(file, screenPermission_);
    file.UpdateFile();
}
