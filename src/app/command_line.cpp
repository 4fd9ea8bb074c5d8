#include "command_line.h"

Command ParseCommandLine(const std::vector<std::string>& arguments) {
    if (arguments.empty()) return {};
    if (arguments.size() > 1) return {CommandKind::BadUsage, arguments[1]};
    const std::string& option = arguments[0];
    if (option == "--shot") return {CommandKind::Shot, {}};
    if (option == "--help" || option == "-h") return {CommandKind::Help, {}};
    if (option == "--version") return {CommandKind::Version, {}};
    return {CommandKind::BadUsage, option};
}

std::string UsageText() {
    return "Uso: pictavan [--shot | --help | --version]\n"
           "\n"
           "Sem opções, inicia o Orvik Pictavan, que salva um shot a cada Print Screen.\n"
           "  --shot      pede um shot ao Orvik Pictavan em execução, como a tecla Print Screen\n"
           "  --help      mostra esta ajuda\n"
           "  --version   mostra a versão\n";
}

std::string VersionText() { return "Orvik Pictavan " PICTAVAN_VERSION; }

std::string ShotOutcomeMessage(ShotRequestOutcome outcome) {
    switch (outcome) {
        case ShotRequestOutcome::Accepted: return {};
        case ShotRequestOutcome::Refused: return "O Orvik Pictavan já está tirando um shot; o pedido foi ignorado.";
        case ShotRequestOutcome::NoInstance: return "O Orvik Pictavan não está em execução.";
        case ShotRequestOutcome::NoChannel:
            return "Não há barramento de sessão D-Bus: não é possível falar com o Orvik Pictavan.";
        case ShotRequestOutcome::Failed: return "O Orvik Pictavan não respondeu ao pedido de shot.";
    }
    return {};
}

int ShotOutcomeExitStatus(ShotRequestOutcome outcome) { return outcome == ShotRequestOutcome::Accepted ? 0 : 1; }
