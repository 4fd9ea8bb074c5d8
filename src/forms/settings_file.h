// The settings file, and how its three kinds of value reach the controls
// and come back from them: flags ("1" is on, anything else off), whole numbers and texts.
#pragma once

#include "settingsfile/ini_file.h"

#include <string>

class QCheckBox;
class QLineEdit;
class QRadioButton;

inline constexpr char kSettingsFileName[] = "pictavan.ini";

std::string SettingsFilePath(const std::string& settingsFolder);
// Makes the settings folder, and any missing parent, readable by the user alone when it does
// not exist yet. Raises FileCreateError naming the settings file.
void MakeSettingsFolder(const std::string& settingsFolder);

// Readers: set the control as a user would, so its handlers run on a change. A number key
// whose text is not a whole number raises EConvertError.
void ReadFlag(const TIniFile& file, const char* section, const char* key, const char* defaultValue,
              QRadioButton* button);
void ReadFlag(const TIniFile& file, const char* section, const char* key, const char* defaultValue,
              QCheckBox* box);
int ReadNumber(const TIniFile& file, const char* section, const char* key, const char* defaultValue);
void ReadText(const TIniFile& file, const char* section, const char* key, QLineEdit* edit);

// Writers.
void WriteFlag(TIniFile& file, const char* section, const char* key, bool on);
void WriteNumber(TIniFile& file, const char* section, const char* key, int value);
void WriteText(TIniFile& file, const char* section, const char* key, const QLineEdit* edit);
