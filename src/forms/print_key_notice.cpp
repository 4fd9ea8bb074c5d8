#include "print_key_notice.h"

const char* const kPrintKeyNotice =
    "Neste ambiente nenhum programa pode usar a tecla Print Screen diretamente.\n\n"
    "Para tirar um shot com ela, associe o comando \"pictavan --shot\" à tecla Print nos atalhos de teclado do "
    "seu ambiente.\n\n"
    "Este aviso não será mostrado novamente.";

bool PrintKeyNoticeShownBefore(const TIniFile& file) {
    return file.ReadString(kPrintKeyNoticeSection, kPrintKeyNoticeKey, "0") == "1";
}

void RememberPrintKeyNotice(TIniFile& file) { file.WriteString(kPrintKeyNoticeSection, kPrintKeyNoticeKey, "1"); }
