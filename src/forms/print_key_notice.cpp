#include "print_key_notice.h"

namespace {

const char* const kHeldStart =
    "Outro programa está usando a tecla Print Screen, provavelmente a ferramenta de captura de tela do seu "
    "ambiente.\n\n"
    "O Orvik Pictavan continua funcionando (bandeja, shots programados, \"pictavan --shot\") e passa a usar a "
    "tecla Print sozinho assim que ela for liberada, sem precisar ser reiniciado.\n\n";
const char* const kHeldEnd =
    "\n\nOu associe a tecla Print ao comando \"pictavan --shot\" nos atalhos de teclado do seu ambiente.";

// How to free Print on `desktop`: its settings dialog, and a command where there is one.
const char* FreeingPrint(DesktopEnvironment desktop) {
    switch (desktop) {
    case DesktopEnvironment::Xfce:
        return "Para liberá-la no Xfce: Configurações → Teclado → Atalhos de aplicativos, remova "
               "\"xfce4-screenshooter\" (Print); ou execute\n"
               "xfconf-query -c xfce4-keyboard-shortcuts -p /commands/custom/Print -r\n"
               "e, se a tecla continuar presa, \"xfsettingsd --replace\".";
    case DesktopEnvironment::KdePlasma:
        return "Para liberá-la no KDE Plasma: Configurações do sistema → Atalhos → Spectacle, tire a tecla Print "
               "da ação \"Spectacle\".";
    case DesktopEnvironment::Mate:
        return "Para liberá-la no MATE: Sistema → Preferências → Hardware → Atalhos de teclado, \"Tirar uma "
               "captura de tela\", tecla Backspace; ou execute\n"
               "gsettings set org.mate.Marco.global-keybindings run-command-screenshot disabled";
    case DesktopEnvironment::Cinnamon:
        return "Para liberá-la no Cinnamon: Configurações do sistema → Teclado → Atalhos → Sistema → Capturas de "
               "tela e gravação, \"Tirar uma captura de tela\"; ou execute\n"
               "gsettings set org.cinnamon.desktop.keybindings.media-keys screenshot \"[]\"";
    case DesktopEnvironment::Gnome:
        return "Para liberá-la no GNOME: Configurações → Teclado → Atalhos de teclado → Capturas de tela; ou "
               "execute\n"
               "gsettings set org.gnome.shell.keybindings show-screenshot-ui \"[]\"";
    case DesktopEnvironment::Lxqt:
        return "Para liberá-la no LXQt: Configurações do LXQt → Atalhos de teclado globais, remova a ação da "
               "tecla Print.";
    case DesktopEnvironment::Other:
        break;
    }
    return "Para liberá-la, remova a tecla Print dos atalhos de teclado do seu ambiente ou do seu gerenciador de "
           "janelas.";
}

}  // namespace

const char* const kPrintKeyNotice =
    "Neste ambiente nenhum programa pode usar a tecla Print Screen diretamente.\n\n"
    "Para tirar um shot com ela, associe o comando \"pictavan --shot\" à tecla Print nos atalhos de teclado do "
    "seu ambiente.\n\n"
    "Este aviso não será mostrado novamente.";

bool PrintKeyNoticeShownBefore(const TIniFile& file) {
    return file.ReadString(kPrintKeyNoticeSection, kPrintKeyNoticeKey, "0") == "1";
}

void RememberPrintKeyNotice(TIniFile& file) { file.WriteString(kPrintKeyNoticeSection, kPrintKeyNoticeKey, "1"); }

std::string PrintKeyHeldNotice(DesktopEnvironment desktop) {
    return std::string(kHeldStart) + FreeingPrint(desktop) + kHeldEnd;
}
