#include "QfApplication.h"

#include "Tz_dialogs.h"

#include <QIcon>
#include <QImageReader>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>
#include <QWidget>

#ifndef QF_APP_ID
#define QF_APP_ID "de.morvane.Quenfall"
#endif

namespace {
bool g_quietErrors = false;
bool g_inErrorBox = false;
bool g_terminate = false;
} // namespace

QString Qf_ErrorText(const QString& message)
{
    QString text = message;
    // Server replies end with a line feed; the full stop belongs after the text.
    while (!text.isEmpty() && (text.back() == QLatin1Char('\n') || text.back() == QLatin1Char('\r')))
        text.chop(1);
    if (text.isEmpty())
        text = QStringLiteral("Unbekannter Fehler");
    if (!text.endsWith(QLatin1Char('.')))
        text += QLatin1Char('.');
    return text;
}

QfApplication::QfApplication(int& argc, char** argv) : QApplication(argc, argv)
{
    // The title of message boxes. Only the name is set: an explicit display name would
    // be appended to every window caption.
    setApplicationName(QStringLiteral("Quenfall"));
    // Ties the windows to the menu entry (Wayland app id) and gives them the program's
    // icon. The 48-pixel picture is built in, so the icon shows from any install folder;
    // the drawing is added where Qt can render it.
    setDesktopFileName(QStringLiteral(QF_APP_ID));
    QIcon icon(QStringLiteral(":/icons/quenfall-48.png"));
    if (QImageReader::supportedImageFormats().contains("svg"))
        icon.addFile(QStringLiteral(":/icons/quenfall.svg"));
    setWindowIcon(icon);
    // Qt's own texts (file dialogs, context menus of text fields) in German, as the
    // rest of the program; without the translation package they stay English.
    auto* qt = new QTranslator(this);
    if (qt->load(QLocale(QLocale::German, QLocale::Germany), QStringLiteral("qtbase"), QStringLiteral("_"),
                 QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        installTranslator(qt);
}

void QfApplication::SetQuietErrors(bool quiet) { g_quietErrors = quiet; }

bool QfApplication::TerminateRequested() { return g_terminate; }

bool QfApplication::ShowErrorBox(const QString& message)
{
    if (g_quietErrors)
        return true;
    TzMessageRequest req;
    req.parent = QApplication::activeWindow();
    req.icon = QMessageBox::Critical;
    req.title = QStringLiteral("Quenfall");
    req.text = Qf_ErrorText(message);
    req.buttons = QMessageBox::Ok | QMessageBox::Cancel;
    req.defaultButton = QMessageBox::Ok;
    // An error raised while the box is up (a timer, a repaint) must not open a second box.
    if (g_inErrorBox)
        return true;
    g_inErrorBox = true;
    QMessageBox::StandardButton answer = QMessageBox::Ok;
    try {
        answer = Tz_MessageBox(req);
    } catch (...) {
        answer = QMessageBox::Ok;
    }
    g_inErrorBox = false;
    if (answer == QMessageBox::Cancel) {
        // Leaves every running event loop; the window then closes and saves as usual.
        // Before the loop runs, the entry sees the flag instead.
        g_terminate = true;
        QCoreApplication::exit(1);
        return false;
    }
    return true;
}

QString Qf_CurrentExceptionText()
{
    try {
        throw;
    } catch (const std::exception& e) {
        return QString::fromUtf8(e.what()).trimmed();
    } catch (...) {
        return {};
    }
}

bool QfApplication::HandleCurrentException()
{
    try {
        throw;
    } catch (const std::exception& e) {
        return ShowErrorBox(QString::fromUtf8(e.what()));
    } catch (...) {
        return ShowErrorBox(QString());
    }
}

bool QfApplication::notify(QObject* receiver, QEvent* event)
{
    try {
        return QApplication::notify(receiver, event);
    } catch (...) {
        try {
            HandleCurrentException();
        } catch (...) {
            // Nothing may leave this function.
        }
    }
    return false;
}
