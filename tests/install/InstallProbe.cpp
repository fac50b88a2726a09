// Loaded into an installed quenfall with LD_PRELOAD: once the main window is up it
// writes what the window shows of its installation (icon, desktop id) to the file
// named by QF_PROBE_OUT, chooses "Hilfe > Inhalt" as a user would and closes the window.
#include <QAction>
#include <QApplication>
#include <QFile>
#include <QIcon>
#include <QImage>
#include <QPixmap>
#include <QSet>
#include <QTextStream>
#include <QTimer>
#include <QWidget>

namespace {

QWidget* MainWindow()
{
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->isVisible() && w->findChild<QAction*>(QStringLiteral("Inhalt2")))
            return w;
    return nullptr;
}

void Report(QWidget* window)
{
    QFile out(qEnvironmentVariable("QF_PROBE_OUT"));
    if (!out.open(QIODevice::WriteOnly | QIODevice::Text))
        return;
    QTextStream s(&out);
    s << "desktopFileName=" << QGuiApplication::desktopFileName() << "\n";
    const QIcon icon = window->windowIcon();
    const QPixmap pixmap = icon.pixmap(48, 48);
    s << "iconNull=" << (icon.isNull() ? "yes" : "no") << "\n";
    s << "iconPixmap=" << pixmap.width() << "x" << pixmap.height() << "\n";
    // A picture drawn in more than one colour, not a blank square.
    const QImage image = pixmap.toImage();
    QSet<QRgb> colours;
    for (int y = 0; y < image.height(); y += 4)
        for (int x = 0; x < image.width(); x += 4)
            colours.insert(image.pixel(x, y));
    s << "iconColours=" << colours.size() << "\n";
}

void Probe()
{
    static int tries = 0;
    QWidget* window = MainWindow();
    if (!window) {
        // The window appears once the event loop runs; give up after ten seconds.
        if (++tries < 100)
            QTimer::singleShot(100, Probe);
        else
            QCoreApplication::exit(3);
        return;
    }
    Report(window);
    window->findChild<QAction*>(QStringLiteral("Inhalt2"))->trigger();
    QTimer::singleShot(300, window, &QWidget::close);
}

void Start() { QTimer::singleShot(0, Probe); }

} // namespace

Q_COREAPP_STARTUP_FUNCTION(Start)
