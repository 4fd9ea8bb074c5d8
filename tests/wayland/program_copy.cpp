#include "program_copy.h"

#include "program_files.h"
#include "rig_support.h"

#include <QFile>
#include <QtEndian>

#include <gtest/gtest.h>

namespace wayland_rig {

ProgramCopy::ProgramCopy() : folder_(temp_.path() + QLatin1Char('/')) {
    CopyProgram(ProgramToTest(PICTAVAN_PROGRAM), Program().toStdString());
}

ProgramCopy::~ProgramCopy() {
    process_.terminate();
    if (!process_.waitForFinished(3000)) process_.kill();
    process_.waitForFinished();
}

void ProgramCopy::WriteSettings(const QByteArray& text) const {
    QFile file(SettingsPath());
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(text);
}

QByteArray ProgramCopy::ReadSettings() const {
    QFile file(SettingsPath());
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QByteArray ProgramCopy::ShotSettings(const char* mode, bool inTray, bool withPointer, const char* format) const {
    QByteArray text = "[Flags]\r\n";
    for (const char* key : {"BMP256", "BMPTrue", "GIF", "JPG"})
        text += QByteArray(key) + (qstrcmp(key, format) == 0 ? "=1\r\n" : "=0\r\n");
    text += "JPGQuality=100\r\n";
    text += "[Diretorio]\r\nDestino=" + folder_.toUtf8() + "\r\n[Config]\r\n";
    for (const char* key : {"Full", "Window", "Cut", "Area"})
        text += QByteArray(key) + (qstrcmp(key, mode) == 0 ? "=1\r\n" : "=0\r\n");
    text += inTray ? "Tray=1\r\n" : "Tray=0\r\n";
    text += withPointer ? "InclueMouse=1\r\n" : "InclueMouse=0\r\n";
    return text + "[Linux]\r\nAvisoPrintScreen=1\r\n";
}

void ProgramCopy::Start(const QProcessEnvironment& changes) {
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(changes);
    process_.setProcessEnvironment(environment);
    process_.setProcessChannelMode(QProcess::MergedChannels);
    process_.start(Program(), {});
    ASSERT_TRUE(process_.waitForStarted());
}

std::string ProgramCopy::Output() {
    output_ += process_.readAll().toStdString();
    return output_;
}

std::optional<int> ProgramCopy::WaitForExit() {
    if (!PollUntil([&] { return process_.state() == QProcess::NotRunning; })) return std::nullopt;
    return process_.exitStatus() == QProcess::NormalExit ? process_.exitCode() : -1;
}

int ProgramCopy::RunAgain(const QStringList& arguments) const { return RunTool(Program(), arguments).status; }

QImage ProgramCopy::WaitForShot(const QString& name) const {
    // Whole once it is as long as its header says (bfSize, little-endian at offset 2).
    QByteArray data;
    const bool whole = PollUntil([&] {
        QFile file(folder_ + name);
        if (!file.open(QIODevice::ReadOnly)) return false;
        data = file.readAll();
        return data.size() >= 6 && qFromLittleEndian<quint32>(data.constData() + 2) == quint32(data.size());
    });
    return whole ? QImage::fromData(data, "BMP") : QImage();
}

}  // namespace wayland_rig
