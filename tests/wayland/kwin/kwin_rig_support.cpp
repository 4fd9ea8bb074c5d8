#include "kwin_rig_support.h"

#include <QProcess>
#include <QStringList>

bool PressKeys(std::initializer_list<int> evdevCodes) {
    QStringList arguments;
    for (int code : evdevCodes) arguments << QString::number(code);
    return QProcess::execute(QStringLiteral(PICTAVAN_KWIN_FAKE_KEY), arguments) == 0;
}
