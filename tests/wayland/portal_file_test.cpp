#include "platform/wayland/portal/portal_file.h"

#include "unit/test_files.h"

#include <QFile>
#include <QImage>

#include <gtest/gtest.h>

#include <filesystem>

namespace {

QImage SmallPicture() {
    QImage picture(3, 2, QImage::Format_RGB32);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x) picture.setPixel(x, y, qRgb(10 + x, 20 + y, 30 * x + y));
    return picture;
}

QDateTime SecondsAgo(int seconds) { return QDateTime::currentDateTime().addSecs(-seconds); }

QUrl UrlOf(const std::string& path) { return QUrl::fromLocalFile(QString::fromStdString(path)); }

TEST(TakePortalPicture, ReadsTheFileAndRemovesItWhenTheCallWroteIt) {
    TempDir dir;
    const QDateTime callStarted = QDateTime::currentDateTime();
    ASSERT_TRUE(SmallPicture().save(QString::fromStdString(dir.File("out.png"))));

    const PortalPicture picture = TakePortalPicture(UrlOf(dir.File("out.png")), callStarted);

    EXPECT_EQ(picture.image.convertToFormat(QImage::Format_RGB32), SmallPicture()) << picture.error.toStdString();
    EXPECT_FALSE(std::filesystem::exists(dir.File("out.png")));
}

TEST(TakePortalPicture, KeepsAFileThatExistedBeforeTheCall) {
    TempDir dir;
    ASSERT_TRUE(SmallPicture().save(QString::fromStdString(dir.File("mine.png"))));

    const PortalPicture picture = TakePortalPicture(UrlOf(dir.File("mine.png")), QDateTime::currentDateTime().addSecs(60));

    EXPECT_FALSE(picture.image.isNull());
    EXPECT_TRUE(std::filesystem::exists(dir.File("mine.png")));
}

TEST(TakePortalPicture, RefusesWhatIsNotAPictureFileOfOurs) {
    TempDir dir;
    ASSERT_TRUE(SmallPicture().save(QString::fromStdString(dir.File("target.png"))));
    std::filesystem::create_symlink(dir.File("target.png"), dir.File("link.png"));
    {
        QFile broken(QString::fromStdString(dir.File("broken.png")));
        ASSERT_TRUE(broken.open(QIODevice::WriteOnly));
        broken.write("\x89PNG\r\n\x1a\n not really");
    }
    struct Case {
        const char* what;
        QUrl uri;
    };
    for (const Case& c : {Case{"a symbolic link", UrlOf(dir.File("link.png"))},
                          Case{"a folder", UrlOf(dir.Path().string())},
                          Case{"a missing file", UrlOf(dir.File("gone.png"))},
                          Case{"a remote file", QUrl("https://example.org/out.png")},
                          Case{"a broken picture", UrlOf(dir.File("broken.png"))}}) {
        const PortalPicture picture = TakePortalPicture(c.uri, SecondsAgo(5));
        EXPECT_TRUE(picture.image.isNull()) << c.what;
        EXPECT_FALSE(picture.error.isEmpty()) << c.what;
    }
    // The link is not followed to remove what it points to.
    EXPECT_TRUE(std::filesystem::exists(dir.File("target.png")));
    EXPECT_TRUE(std::filesystem::is_symlink(dir.File("link.png")));
}

}  // namespace
