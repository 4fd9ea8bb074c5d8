#include "kwin_screenshot.h"

#include <QDBusArgument>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusUnixFileDescriptor>
#include <QObject>
#include <QSocketNotifier>
#include <QTimer>

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace {

const QString kInvalidScreen = QStringLiteral("org.kde.KWin.ScreenShot2.Error.InvalidScreen");

// One capture: the call and the pipe that carries its pixels. KWin writes while the call
// runs, so the pipe is read as data comes (a whole screen is more than a pipe holds); the
// picture is made once both the reply and the end of the data are in.
class CaptureJob : public QObject {
public:
    CaptureJob(int readFd, KWinScreenshot::Done done, int timeoutMs)
        : readFd_(readFd), notifier_(readFd, QSocketNotifier::Read), done_(std::move(done)) {
        connect(&notifier_, &QSocketNotifier::activated, this, &CaptureJob::ReadAvailable);
        timeout_.setSingleShot(true);
        connect(&timeout_, &QTimer::timeout, this, [this] { Fail(QStringLiteral("no answer in time")); });
        timeout_.start(timeoutMs);
    }
    ~CaptureJob() override { ::close(readFd_); }

    void WatchReply(const QDBusPendingCall& call) {
        auto* watcher = new QDBusPendingCallWatcher(call, this);
        connect(watcher, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher* finished) {
            const QDBusMessage reply = finished->reply();
            // The pending call keeps the message it sent, and with it a copy of the pipe's
            // write end: the end of the data shows only once it is gone.
            finished->deleteLater();
            if (reply.type() == QDBusMessage::ErrorMessage) {
                errorName_ = reply.errorName();
                Fail(reply.errorName() + QStringLiteral(": ") + reply.errorMessage());
                return;
            }
            results_ = qdbus_cast<QVariantMap>(reply.arguments().value(0));
            replied_ = true;
            FinishWhenComplete();
        });
    }

    void Fail(const QString& failure) { Finish({QImage(), failure, errorName_}); }

private:
    void ReadAvailable() {
        char chunk[65536];
        for (;;) {
            const ssize_t count = ::read(readFd_, chunk, sizeof chunk);
            if (count > 0) {
                data_.append(chunk, count);
                continue;
            }
            if (count < 0 && errno == EINTR) continue;
            if (count < 0 && errno == EAGAIN) return;
            notifier_.setEnabled(false);
            if (count < 0) {
                Fail(QStringLiteral("reading the picture failed: ") + QString::fromLocal8Bit(strerror(errno)));
                return;
            }
            ended_ = true;
            FinishWhenComplete();
            return;
        }
    }

    void FinishWhenComplete() {
        if (replied_ && ended_) Finish(PictureFromAnswer());
    }

    WindowPicture PictureFromAnswer() const {
        if (results_.value(QStringLiteral("type")).toString() != QStringLiteral("raw"))
            return {QImage(), QStringLiteral("unknown picture type"), {}};
        const int width = results_.value(QStringLiteral("width")).toInt();
        const int height = results_.value(QStringLiteral("height")).toInt();
        const qsizetype stride = results_.value(QStringLiteral("stride")).toLongLong();
        const auto format = QImage::Format(results_.value(QStringLiteral("format")).toInt());
        if (width <= 0 || height <= 0 || format <= QImage::Format_Invalid || format >= QImage::NImageFormats)
            return {QImage(), QStringLiteral("no picture size or format in the answer"), {}};
        const QImage probe(1, 1, format);
        if (probe.isNull() || stride < qsizetype(width) * probe.depth() / 8 || data_.size() < stride * height)
            return {QImage(), QStringLiteral("the picture is shorter than its size says"), {}};
        const QImage view(reinterpret_cast<const uchar*>(data_.constData()), width, height, stride, format);
        return {view.copy(), QString(), {}};
    }

    void Finish(const WindowPicture& picture) {
        if (finished_) return;
        finished_ = true;
        timeout_.stop();
        notifier_.setEnabled(false);
        deleteLater();
        done_(picture);
    }

    int readFd_;
    QSocketNotifier notifier_;
    QTimer timeout_;
    KWinScreenshot::Done done_;
    QByteArray data_;
    QVariantMap results_;
    QString errorName_;  // of an error answer
    bool replied_ = false;
    bool ended_ = false;
    bool finished_ = false;
};

}  // namespace

KWinScreenshot::KWinScreenshot(QDBusConnection bus, int timeoutMs) : bus_(std::move(bus)), timeoutMs_(timeoutMs) {}

void KWinScreenshot::CaptureActiveWindow(const Options& options, Done done) {
    Capture(QStringLiteral("CaptureActiveWindow"), {}, options, std::move(done));
}

void KWinScreenshot::CaptureScreen(const QString& outputName, const Options& options, Done done) {
    Capture(QStringLiteral("CaptureScreen"), {outputName}, options, std::move(done));
}

// KWin checks the caller before it looks for the output: an output without a name is
// refused for its name only once the caller may take pictures.
void KWinScreenshot::AskAllowed(std::function<void(bool allowed)> answered) {
    Capture(QStringLiteral("CaptureScreen"), {QString()}, {.includeDecoration = false, .includeCursor = false},
            [answered = std::move(answered)](const WindowPicture& picture) {
                answered(!picture.image.isNull() || picture.errorName == kInvalidScreen);
            });
}

void KWinScreenshot::Capture(const QString& method, QVariantList leadingArguments, const Options& options, Done done) {
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC | O_NONBLOCK) != 0) {
        const QString failure = QStringLiteral("no pipe: ") + QString::fromLocal8Bit(strerror(errno));
        QTimer::singleShot(0, [done = std::move(done), failure] { done({QImage(), failure, {}}); });
        return;
    }
    auto* job = new CaptureJob(fds[0], std::move(done), timeoutMs_);
    QDBusMessage call =
        QDBusMessage::createMethodCall(QStringLiteral("org.kde.KWin"), QStringLiteral("/org/kde/KWin/ScreenShot2"),
                                       QStringLiteral("org.kde.KWin.ScreenShot2"), method);
    const QVariantMap callOptions{{QStringLiteral("include-decoration"), options.includeDecoration},
                                  {QStringLiteral("include-cursor"), options.includeCursor},
                                  {QStringLiteral("native-resolution"), true}};
    // The message carries its own copy of the write end; ours is closed at once, so the end
    // of the data shows once KWin has written and closed its copy and the call is over.
    call.setArguments(leadingArguments << callOptions << QVariant::fromValue(QDBusUnixFileDescriptor(fds[1])));
    ::close(fds[1]);
    job->WatchReply(bus_.asyncCall(call, timeoutMs_));
}

QImage WithoutShadow(const QImage& image) {
    const QImage argb = image.convertToFormat(QImage::Format_ARGB32);
    auto opaqueAt = [&argb](int x, int y) { return qAlpha(argb.pixel(x, y)) == 255; };
    auto rowHasOpaque = [&](int y, int left, int right) {
        for (int x = left; x <= right; ++x)
            if (opaqueAt(x, y)) return true;
        return false;
    };
    auto columnHasOpaque = [&](int x, int top, int bottom) {
        for (int y = top; y <= bottom; ++y)
            if (opaqueAt(x, y)) return true;
        return false;
    };
    int top = 0, bottom = argb.height() - 1, left = 0, right = argb.width() - 1;
    while (top <= bottom && !rowHasOpaque(top, left, right)) ++top;
    if (top > bottom) return image;
    while (!rowHasOpaque(bottom, left, right)) --bottom;
    while (!columnHasOpaque(left, top, bottom)) ++left;
    while (!columnHasOpaque(right, top, bottom)) --right;
    return image.copy(left, top, right - left + 1, bottom - top + 1);
}
