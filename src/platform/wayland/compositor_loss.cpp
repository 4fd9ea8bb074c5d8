#include "compositor_loss.h"

#include <QString>
#include <QtGlobal>

#include <cstdio>
#include <unistd.h>

namespace {

QtMessageHandler previousHandler = nullptr;

// The toolkit says so in a warning, from its event thread, right before it ends the process
// itself; each Qt release words the details its own way, all of them after this.
bool SaysTheConnectionBroke(QtMsgType type, const QString& message) {
    return type == QtWarningMsg && message.startsWith(QLatin1String("The Wayland connection "));
}

void EndOnConnectionLoss(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    if (previousHandler)
        previousHandler(type, context, message);
    else
        std::fprintf(stderr, "%s\n", qPrintable(qFormatLogMessage(type, context, message)));
    if (!SaysTheConnectionBroke(type, message)) return;
    std::fflush(stderr);
    // Nothing of the program can be trusted to run on: the windows' connection is gone, and
    // the settings file is only ever replaced whole, so there is no half file to finish.
    ::_exit(1);
}

}  // namespace

void EndWithStatus1WhenTheCompositorGoes() { previousHandler = qInstallMessageHandler(EndOnConnectionLoss); }
