#include "quiet_show.h"

#include <QWidget>
#include <QWindow>

namespace {

// The toolkit's switch on a native window: on X11 the window is mapped with a user time of
// 0 (_NET_WM_USER_TIME), which window managers take as "do not focus".
const char* const kShowWithoutActivating = "_q_showWithoutActivating";

void SetQuiet(QWidget& window, bool quiet) {
    window.setAttribute(Qt::WA_ShowWithoutActivating, quiet);
    if (QWindow* handle = window.windowHandle()) handle->setProperty(kShowWithoutActivating, quiet);
}

}  // namespace

void ShowWithoutActivating(QWidget& window) {
    SetQuiet(window, true);
    window.show();
    SetQuiet(window, false);
}
