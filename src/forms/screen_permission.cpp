#include "screen_permission.h"

std::string KeptScreenPermission(const TIniFile& file) {
    return file.ReadString(kPrintKeyNoticeSection, kScreenPermissionKey, "");
}

void KeepScreenPermission(TIniFile& file, const std::string& token) {
    file.WriteString(kPrintKeyNoticeSection, kScreenPermissionKey, token);
}
