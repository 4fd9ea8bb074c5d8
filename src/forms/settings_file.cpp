#include "settings_file.h"

#include "core/errors.h"
#include "platform/xdg_folders.h"
#include "settingsfile/convert.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QRadioButton>

std::string SettingsFilePath(const std::string& settingsFolder) { return settingsFolder + kSettingsFileName; }

void MakeSettingsFolder(const std::string& settingsFolder) {
    if (const int error = MakePrivateFolders(settingsFolder)) throw FileCreateError(SettingsFilePath(settingsFolder), error);
}

void ReadFlag(const TIniFile& file, const char* section, const char* key, const char* defaultValue,
              QRadioButton* button) {
    const bool on = file.ReadString(section, key, defaultValue) == "1";
    if (on || !button->isChecked()) {
        button->setChecked(on);
        return;
    }
    // A group may end up with no button selected, which the toolkit does not allow by itself.
    button->setAutoExclusive(false);
    button->setChecked(false);
    button->setAutoExclusive(true);
}

void ReadFlag(const TIniFile& file, const char* section, const char* key, const char* defaultValue,
              QCheckBox* box) {
    box->setChecked(file.ReadString(section, key, defaultValue) == "1");
}

int ReadNumber(const TIniFile& file, const char* section, const char* key, const char* defaultValue) {
    return StrToInt(file.ReadString(section, key, defaultValue));
}

void ReadText(const TIniFile& file, const char* section, const char* key, QLineEdit* edit) {
    edit->setText(QString::fromStdString(file.ReadString(section, key, "")));
}

void WriteFlag(TIniFile& file, const char* section, const char* key, bool on) {
    file.WriteString(section, key, on ? "1" : "0");
}

void WriteNumber(TIniFile& file, const char* section, const char* key, int value) {
    file.WriteString(section, key, IntToStr(value));
}

void WriteText(TIniFile& file, const char* section, const char* key, const QLineEdit* edit) {
    file.WriteString(section, key, edit->text().toStdString());
}
