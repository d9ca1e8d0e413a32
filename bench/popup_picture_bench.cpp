// Resident memory of the pop-up window once it shows one picture, for JPEG and PNG pictures
// of several sizes: each size in a process of its own (memory freed inside a process is not
// always given back), the real window on Qt's offscreen platform, the picture's bytes
// handed to its loader by a fetcher in memory. Prints VmRSS in MB before the picture was
// loaded and once it is shown.
//
//   popup_picture_bench                 (every size, each in a child process)
//   popup_picture_bench WIDTH HEIGHT FORMAT    (one picture, in this process)
#include <QApplication>
#include <QBuffer>
#include <QElapsedTimer>
#include <QImage>
#include <QPainter>
#include <QProcess>
#include <cstdio>
#include <memory>

#include "BenchSupport.h"
#include "PictureLoader.h"
#include "TFormNotif.h"

namespace {

// A picture with detail everywhere, so that its JPEG is of a usual size for its dimensions.
QByteArray EncodedPicture(int width, int height, const char* format) {
    QImage picture(width, height, QImage::Format_RGB32);
    QPainter painter(&picture);
    painter.fillRect(picture.rect(), QColor(40, 90, 160));
    for (int y = 0; y < height; y += 40)
        for (int x = 0; x < width; x += 40)
            painter.fillRect(x, y, 20, 20, QColor((x * 7) % 256, (y * 5) % 256, ((x + y) * 3) % 256));
    painter.end();
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    picture.save(&buffer, format, 85);
    return bytes;
}

double ResidentMegabytes() {
    return ResidentKilobytes(QCoreApplication::applicationPid()) / 1024.0;
}

int MeasureOne(int width, int height, const char* format) {
    const QByteArray bytes = EncodedPicture(width, height, format);
    TFormNotif form;
    form.PictureLoading->SetFetcher([bytes](const QString&) { return QByteArray(bytes); });
    form.show();
    QApplication::processEvents();
    const double before = ResidentMegabytes();
    auto record = std::make_unique<TInfoNotification>();
    record->SetID(1);
    record->SetTitle(QStringLiteral("Registres de Lyon"));
    record->SetDescription(QStringLiteral("Des actes retrouvés."));
    record->SetURLImage(QStringLiteral("http://127.0.0.1/picture.jpg"));
    TInfoNotification* shown = record.get();
    form.AddNotification(std::move(record));
    QElapsedTimer timer;
    timer.start();
    form.Display(shown);
    while (form.PictureLoading->Running() > 0 && timer.elapsed() < 60000)
        QApplication::processEvents(QEventLoop::AllEvents, 10);
    QApplication::processEvents();
    form.repaint();
    const double elapsed = double(timer.nsecsElapsed()) / 1e6;
    std::printf("  %5d x %-5d (%-4s %6.1f MB)  resident %6.1f MB before, %6.1f MB shown  (loaded in %.0f ms)\n", width,
                height, format, bytes.size() / 1e6, before, ResidentMegabytes(), elapsed);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    if (argc == 4)
        return MeasureOne(std::atoi(argv[1]), std::atoi(argv[2]), argv[3]);
    std::printf("pop-up resident memory with one picture shown:\n");
    std::fflush(stdout);
    for (const char* format : {"JPEG", "PNG"}) {
        for (const auto& [width, height] : {std::pair{1200, 800}, {3000, 2000}, {6000, 4000}}) {
            QProcess child;
            child.setProcessChannelMode(QProcess::ForwardedChannels);
            child.start(QCoreApplication::applicationFilePath(),
                        {QString::number(width), QString::number(height), QString::fromLatin1(format)});
            child.waitForFinished(120000);
        }
    }
    return 0;
}
