// The newest-frame reader against the session's real PipeWire daemon, fed by a video stream
// of the tests' own with known pictures.
#include "platform/wayland/portal/pipewire_frames.h"
#include "video_source.h"

#include <QElapsedTimer>
#include <QTest>

#include <gtest/gtest.h>

namespace {

using namespace std::chrono_literals;

const QSize kFrameSize(64, 48);

QImage Picture(int seed) {
    QImage image(kFrameSize, QImage::Format_RGB32);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) image.setPixel(x, y, qRgb(x * 4 + seed, y * 5, seed * 40));
    return image;
}

class PipeWireFramesOnRig : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(QTest::qWaitFor([&] { return source_.NodeId() != 0; }, 5000)) << "PipeWire made the node";
        QString failure;
        frames_ = PipeWireFrames::Connect(ConnectToPipeWire(), source_.NodeId(), &failure);
        ASSERT_TRUE(frames_) << failure.toStdString();
        ASSERT_TRUE(QTest::qWaitFor([&] { return source_.Streaming(); }, 5000)) << "the reader is linked";
    }

    // Sends a picture and waits until the reader has it.
    void SendAndWait(const QImage& picture) {
        const auto seen = frames_->FramesSeen();
        ASSERT_TRUE(QTest::qWaitFor([&] { return source_.Send(picture); }, 2000)) << "a free buffer";
        ASSERT_TRUE(QTest::qWaitFor([&] { return frames_->FramesSeen() > seen; }, 2000)) << "the frame arrives";
    }

    TestVideoSource source_{kFrameSize};
    std::unique_ptr<PipeWireFrames> frames_;
};

TEST_F(PipeWireFramesOnRig, TheNewestFrameIsTakenPixelForPixelAndKeptWhileNothingChanges) {
    SendAndWait(Picture(1));
    SendAndWait(Picture(2));
    EXPECT_EQ(frames_->Take(300ms), Picture(2));
    EXPECT_EQ(frames_->Take(300ms), Picture(2)) << "a still screen sends nothing: the last frame serves";
    SendAndWait(Picture(3));
    EXPECT_EQ(frames_->Take(300ms), Picture(3));
}

TEST_F(PipeWireFramesOnRig, NoFrameWithinTheBoundGivesNoPicture) {
    QElapsedTimer timer;
    timer.start();
    EXPECT_TRUE(frames_->Take(300ms).isNull());
    EXPECT_GE(timer.elapsed(), 290) << "waits for the bound";
    EXPECT_LT(timer.elapsed(), 3000) << "and not for ever";
}

// Paused between shots, the reader asks for nothing, and the producer's stream stops as a
// compositor's recording does; resumed, only a frame sent since serves, never the one held.
TEST_F(PipeWireFramesOnRig, APausedReaderStopsTheProducerAndOnceResumedTakesOnlyAFrameSentSince) {
    SendAndWait(Picture(1));
    frames_->Pause();
    EXPECT_TRUE(QTest::qWaitFor([&] { return !source_.Streaming(); }, 2000)) << "the producer was not stopped";
    EXPECT_FALSE(frames_->Broken()) << "our own pause was taken for a lost producer";
    const PipeWireFrames::Resumed resumed = frames_->Resume();
    ASSERT_TRUE(QTest::qWaitFor([&] { return source_.Streaming(); }, 2000)) << "the producer did not go on";
    EXPECT_EQ(frames_->Hold(300ms, resumed.framesSeen, {}, resumed.at), nullptr) << "the frame from before the pause served";
    ASSERT_TRUE(QTest::qWaitFor([&] { return source_.Send(Picture(2)); }, 2000)) << "a free buffer";
    const std::unique_ptr<PipeWireFrames::Lease> lease = frames_->Hold(300ms, resumed.framesSeen, {}, resumed.at);
    ASSERT_TRUE(lease);
    EXPECT_EQ(lease->View(), Picture(2));
}

}  // namespace
