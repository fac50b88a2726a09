// Saves what an X display shows as a PNG, cropped to the drawn area (the rest of a
// bare X server's screen is black). Waits until something of at least the given
// size has been drawn and has stopped changing.
// Usage: qf_grab <out.png> [min-width min-height timeout-seconds]
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QScreen>
#include <QThread>

#include <cstdio>

namespace {

QRect DrawnArea(const QImage& img)
{
    int left = img.width(), top = img.height(), right = -1, bottom = -1;
    for (int y = 0; y < img.height(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(img.constScanLine(y));
        for (int x = 0; x < img.width(); ++x) {
            if ((line[x] & 0xffffff) != 0) {
                left = std::min(left, x);
                right = std::max(right, x);
                top = std::min(top, y);
                bottom = std::max(bottom, y);
            }
        }
    }
    return right < 0 ? QRect() : QRect(QPoint(left, top), QPoint(right, bottom));
}

} // namespace

int main(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: qf_grab <out.png> [min-width min-height timeout-seconds]\n");
        return 2;
    }
    const int minW = argc > 3 ? std::atoi(argv[2]) : 400;
    const int minH = argc > 3 ? std::atoi(argv[3]) : 300;
    const int timeoutMs = (argc > 4 ? std::atoi(argv[4]) : 30) * 1000;
    QScreen* screen = QGuiApplication::primaryScreen();
    QElapsedTimer timer;
    timer.start();
    QImage last;
    int stable = 0;
    while (timer.elapsed() < timeoutMs) {
        QImage img = screen->grabWindow(0).toImage().convertToFormat(QImage::Format_RGB32);
        const QRect area = DrawnArea(img);
        if (area.width() >= minW && area.height() >= minH) {
            QImage shot = img.copy(area);
            stable = shot == last ? stable + 1 : 0;
            last = shot;
            if (stable >= 3)
                return shot.save(QString::fromLocal8Bit(argv[1])) ? 0 : 1;
        }
        QThread::msleep(300);
    }
    std::fprintf(stderr, "qf_grab: nothing of %dx%d drawn within the time\n", minW, minH);
    return 1;
}
