// Measures, on the GNOME rig, whether the first frames of a screen cast started with no
// dialog (as a restored portal session is: Mutter's own ScreenCast, on which the portal's
// GNOME backend builds) already hold GNOME's screen-sharing indicator in the top bar. For
// each of CASTS new casts it prints, frame by frame, how long after Start the frame came and
// which share of the indicator's place differs from a picture of that place before the cast,
// and how long the indicator stays after the cast stopped.
//   first_frame_probe [CASTS]
#include "platform/wayland/portal/pipewire_frames.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusReply>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QImage>
#include <QTemporaryDir>
#include <QTimer>

#include <cstdio>
#include <optional>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

const QString kScreenCast = QStringLiteral("org.gnome.Mutter.ScreenCast");
// Where GNOME 48 draws the indicator at 1920x1080.
const QRect kIndicator(1785, 3, 57, 27);

QDBusMessage Call(const QString& service, const QString& path, const QString& interface, const QString& method,
                  const QVariantList& arguments) {
    QDBusMessage call = QDBusMessage::createMethodCall(service, path, interface, method);
    call.setArguments(arguments);
    return QDBusConnection::sessionBus().call(call, QDBus::Block, 10000);
}

int PipeWireSocket() {
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const QByteArray path = qgetenv("XDG_RUNTIME_DIR") + "/pipewire-0";
    std::snprintf(address.sun_path, sizeof address.sun_path, "%s", path.constData());
    if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        close(fd);
        return -1;
    }
    return fd;
}

// The share of the indicator's place that differs between two pictures of the screen.
double Differing(const QImage& a, const QImage& b) {
    int differ = 0;
    for (int y = kIndicator.top(); y <= kIndicator.bottom(); ++y)
        for (int x = kIndicator.left(); x <= kIndicator.right(); ++x)
            if ((a.pixel(x, y) & 0xffffff) != (b.pixel(x, y) & 0xffffff)) ++differ;
    return double(differ) / (kIndicator.width() * kIndicator.height());
}

// The shell's own picture of the screen now (unsafe mode opens it to us).
QImage ShellPicture(const QTemporaryDir& dir) {
    const QString file = dir.filePath(QStringLiteral("before.png"));
    Call(QStringLiteral("org.gnome.Shell.Screenshot"), QStringLiteral("/org/gnome/Shell/Screenshot"),
         QStringLiteral("org.gnome.Shell.Screenshot"), QStringLiteral("Screenshot"), {false, false, file});
    return QImage(file).convertToFormat(QImage::Format_RGB32);
}

}  // namespace

class NodeWatch : public QObject {
    Q_OBJECT
public:
    std::optional<std::uint32_t> node;
public slots:
    void Added(uint id) { node = id; }
};

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const int casts = argc > 1 ? QString::fromLocal8Bit(argv[1]).toInt() : 5;
    QTemporaryDir dir;
    const QImage before = ShellPicture(dir);
    if (before.isNull()) {
        std::fprintf(stderr, "no picture from the shell\n");
        return 1;
    }
    for (int run = 0; run < casts; ++run) {
        const QDBusReply<QDBusObjectPath> session =
            Call(kScreenCast, QStringLiteral("/org/gnome/Mutter/ScreenCast"), kScreenCast, QStringLiteral("CreateSession"),
                 {QVariantMap{}});
        if (!session.isValid()) return 1;
        const QString sessionPath = session.value().path();
        const QDBusReply<QDBusObjectPath> stream =
            Call(kScreenCast, sessionPath, kScreenCast + QStringLiteral(".Session"), QStringLiteral("RecordMonitor"),
                 {QString(), QVariantMap{}});
        if (!stream.isValid()) {
            std::fprintf(stderr, "RecordMonitor: %s\n", qPrintable(stream.error().message()));
            return 1;
        }
        NodeWatch watch;
        QDBusConnection::sessionBus().connect(kScreenCast, stream.value().path(), kScreenCast + QStringLiteral(".Stream"),
                                              QStringLiteral("PipeWireStreamAdded"), &watch, SLOT(Added(uint)));
        QElapsedTimer sinceStart;
        sinceStart.start();
        Call(kScreenCast, sessionPath, kScreenCast + QStringLiteral(".Session"), QStringLiteral("Start"), {});
        while (!watch.node && sinceStart.elapsed() < 5000) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
        if (!watch.node) return 1;
        QString failure;
        std::unique_ptr<PipeWireFrames> frames = PipeWireFrames::Connect(PipeWireSocket(), *watch.node, &failure);
        if (!frames) {
            std::fprintf(stderr, "stream: %s\n", qPrintable(failure));
            return 1;
        }
        std::printf("cast %d:", run + 1);
        std::uint64_t seen = 0;
        while (sinceStart.elapsed() < 1500) {
            std::unique_ptr<PipeWireFrames::Lease> lease = frames->Hold(std::chrono::milliseconds(300), seen);
            if (!lease || frames->FramesSeen() == seen) continue;
            seen = frames->FramesSeen();
            const QImage frame = lease->View().convertToFormat(QImage::Format_RGB32);
            std::printf(" [frame %llu at %lld ms: %.0f%% of the place differs]", static_cast<unsigned long long>(seen),
                        static_cast<long long>(sinceStart.elapsed()), 100 * Differing(before, frame));
        }
        std::printf("\n");
        frames.reset();
        Call(kScreenCast, sessionPath, kScreenCast + QStringLiteral(".Session"), QStringLiteral("Stop"), {});
        // The next cast starts on a screen without the indicator again: the shell's pictures
        // show when it has gone.
        QElapsedTimer sinceStop;
        sinceStop.start();
        while (Differing(before, ShellPicture(dir)) > 0 && sinceStop.elapsed() < 20000) {
            QEventLoop loop;
            QTimer::singleShot(100, &loop, &QEventLoop::quit);
            loop.exec();
        }
        std::printf("  the indicator gone %lld ms after Stop\n", static_cast<long long>(sinceStop.elapsed()));
    }
    return 0;
}

#include "first_frame_probe.moc"
