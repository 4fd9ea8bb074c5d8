// The settings window's part of the settings file.
#include "Unit3.h"

#include "settingsfile/convert.h"
#include "ui/message_box.h"
#include "settings_file.h"

void TForm3::FormCreate() {
    const TIniFile file(SettingsFilePath(settingsFolder_));
    if (!file.Exists()) return;
    try {
        ReadSettings(file);
    } catch (const EConvertError& error) {
        // The keys after the bad one keep their design values; start-up goes on.
        ShowMessage(MessageKind::Error, QString::fromStdString(error.what()));
    }
}

void TForm3::ReadSettings(const TIniFile& file) {
    ReadFlag(file, "Config", "Full", "0", RadioButton1);
    ReadFlag(file, "Config", "Window", "0", RadioButton2);
    ReadFlag(file, "Config", "Cut", "0", RadioButton3);
    ReadFlag(file, "Config", "Area", "0", RadioButton4);
    ReadText(file, "Config", "IP", Edit1);
    ReadText(file, "Config", "X", Edit2);
    ReadText(file, "Config", "Y", Edit3);
    ReadText(file, "Config", "XX", Edit4);
    ReadText(file, "Config", "YY", Edit5);
    ReadText(file, "Config", "Nick", Edit6);
    ReadFlag(file, "Config", "Tray", "0", CheckBox1);
    ReadFlag(file, "Config", "IWin", "0", initwin);
    ReadFlag(file, "Config", "InclueMouse", "0", incluimouse);
    ReadFlag(file, "Timer", "Timer", "0", CTimer);
    ReadFlag(file, "Timer", "HI", "0", Chorainicial);
    ReadFlag(file, "Timer", "HF", "0", Chorafinal);
    HIH->SetValue(ReadNumber(file, "Timer", "HIH", "0"));
    HIM->SetValue(ReadNumber(file, "Timer", "HIM", "0"));
    HFH->SetValue(ReadNumber(file, "Timer", "HFH", "0"));
    HFM->SetValue(ReadNumber(file, "Timer", "HFM", "0"));
    tempo->SetValue(ReadNumber(file, "Timer", "Intervalo", "0"));
}

void TForm3::WriteSettings(TIniFile& file) const {
    WriteFlag(file, "Config", "Full", RadioButton1->isChecked());
    WriteFlag(file, "Config", "Window", RadioButton2->isChecked());
    WriteFlag(file, "Config", "Cut", RadioButton3->isChecked());
    WriteFlag(file, "Config", "Area", RadioButton4->isChecked());
    WriteText(file, "Config", "IP", Edit1);
    WriteText(file, "Config", "X", Edit2);
    WriteText(file, "Config", "Y", Edit3);
    WriteText(file, "Config", "XX", Edit4);
    WriteText(file, "Config", "YY", Edit5);
    WriteText(file, "Config", "Nick", Edit6);
    WriteFlag(file, "Config", "Tray", CheckBox1->isChecked());
    WriteFlag(file, "Config", "InclueMouse", incluimouse->isChecked());
    WriteFlag(file, "Config", "IWin", initwin->isChecked());
    WriteFlag(file, "Timer", "Timer", CTimer->isChecked());
    WriteFlag(file, "Timer", "HI", Chorainicial->isChecked());
    WriteFlag(file, "Timer", "HF", Chorafinal->isChecked());
    WriteNumber(file, "Timer", "HIH", HIH->Value());
    WriteNumber(file, "Timer", "HIM", HIM->Value());
    WriteNumber(file, "Timer", "HFH", HFH->Value());
    WriteNumber(file, "Timer", "HFM", HFM->Value());
    WriteNumber(file, "Timer", "Intervalo", tempo->Value());
}
