/*
 * Hands programs, help pages, documents and addresses to the desktop through two replaceable
 * slots, one that starts processes and one that opens URLs. Command lines travel as text:
 * arguments are quoted when a line is built and taken apart again by the shared splitter, so
 * quoting and splitting have to agree. Where xdg-open is watched for its exit code, the outcome
 * arrives through a callback, which needs a running Qt event loop. The help functions read ResPath
 * on each call, so the resource folder has to be set before them.
 */
#include "Tz_desktop.h"

#include "Tz_handler.h"
#include "Tz_system.h"
#include "Tz_text.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTextStream>
#include <QUrl>

#include <stdexcept>

namespace {

TzHandlerSlot<TzProcessStarter> gStarter([](const QString& program, const QStringList& args) {
    return QProcess::startDetached(program, args);
});
TzHandlerSlot<TzUrlOpener> gOpener([](const QUrl& url) { return QDesktopServices::openUrl(url); });

bool IsDir(const std::string& path) { return !path.empty() && QFileInfo(QString::fromStdString(path)).isDir(); }

} // namespace

// Returns the replaced override, empty if the real starter was active; passing that value back
// restores the earlier state.
TzProcessStarter Tz_SetProcessStarter(TzProcessStarter starter) { return gStarter.Replace(std::move(starter)); }

TzUrlOpener Tz_SetUrlOpener(TzUrlOpener opener) { return gOpener.Replace(std::move(opener)); }

QStringList Tz_SplitCommandLine(const std::string& commandLine)
{
    return QProcess::splitCommand(QString::fromStdString(commandLine));
}

void ExecACommand(const std::string& commandLine)
{
    QStringList args = Tz_SplitCommandLine(commandLine);
    // An empty or blank command line splits into no arguments, and takeFirst needs a list with at
    // least one.
    if (args.isEmpty())
        throw std::runtime_error("Kein Programm angegeben.");
    const QString program = args.takeFirst();
    const bool started = gStarter(program, args);
    if (!started)
        throw std::runtime_error("Das Programm \"" + program.toStdString() + "\" konnte nicht gestartet werden.");
}

std::string Tz_HelpUrl(const std::string& page)
{
    // Full encoding turns a blank into %20, so "a b.html" ends as "a%20b.html".
    return QUrl::fromLocalFile(QString::fromStdString(ChkPath(ResPath) + "html/" + page))
        .toString(QUrl::FullyEncoded)
        .toStdString();
}

// Three quotation marks in a row are how QProcess::splitCommand spells a literal one: a"b is
// written as "a"""b" and splits back into a"b.
std::string Tz_QuoteArgument(const std::string& arg) { return "\"" + ReplaceStr(arg, "\"", "\"\"\"") + "\""; }

void Tz_ShowHelp(const std::string& page, std::function<void(const std::string& why)> onFailure)
{
    const std::string file = ChkPath(ResPath) + "html/" + page;
    const std::string cannot = "Die Hilfe \"" + page + "\" kann nicht angezeigt werden.\n\n";
    // A missing page is reported at once, before any process is started.
    if (!QFileInfo(QString::fromStdString(file)).isFile()) {
        if (onFailure)
            onFailure(cannot + "Die Hilfeseite fehlt: " + file);
        return;
    }
    const std::string noBrowser =
        cannot +
        "Auf diesem Computer ist kein Programm eingerichtet, das die Seite öffnen kann (xdg-open).\n"
        "Die Seite liegt hier: " +
        file;
    // The encoded address holds no blanks, so it stays one argument.
    const std::string commandLine = "xdg-open " + Tz_HelpUrl(page);
    // A replaced starter receives program and arguments through ExecACommand. It yields no exit
    // code, so here only a refused start counts as failure.
    if (gStarter.Overridden()) {
        try {
            ExecACommand(commandLine);
        } catch (const std::exception&) {
            if (onFailure)
                onFailure(noBrowser);
        }
        return;
    }
    // xdg-open tells by its exit code whether the desktop could open the page, so it
    // is watched instead of started detached. The process object is left alone while
    // it runs (a browser it started must not end with it) and freed when it ends.
    QStringList args = Tz_SplitCommandLine(commandLine);
    auto* proc = new QProcess;
    proc->setProgram(args.takeFirst());
    proc->setArguments(args);
    // Nobody reads the output; without the null device the process object would collect it in
    // memory.
    proc->setStandardOutputFile(QProcess::nullDevice());
    proc->setStandardErrorFile(QProcess::nullDevice());
    // Both handlers are connected before start() so that no signal is missed, and they capture
    // copies because they run after this function has returned.
    QObject::connect(proc, &QProcess::errorOccurred, proc, [proc, onFailure, noBrowser](QProcess::ProcessError e) {
        // After FailedToStart no finished signal follows, so this handler must report and free.
        // Other errors, such as a crash, do lead to finished; handling them here too would report
        // twice.
        if (e != QProcess::FailedToStart)
            return;
        if (onFailure)
            onFailure(noBrowser);
        // The object is still emitting its signal, so it is deleted later from the event loop and
        // not directly.
        proc->deleteLater();
    });
    QObject::connect(proc, &QProcess::finished, proc, [proc, onFailure, noBrowser](int code, QProcess::ExitStatus st) {
        if ((st != QProcess::NormalExit || code != 0) && onFailure)
            onFailure(noBrowser);
        proc->deleteLater();
    });
    proc->start();
}

bool OpenDocument(const std::string& path, std::function<void()> onNoApplication)
{
    if (path.empty())
        return false;
    const QUrl url = QUrl::fromLocalFile(QString::fromStdString(path));
    // The process is watched only if somebody wants the outcome and no replacement is set. In the
    // other cases, or without xdg-open, the plain opener is used.
    const QString xdgOpen = gOpener.Overridden() || !onNoApplication
                                ? QString()
                                : QStandardPaths::findExecutable(QStringLiteral("xdg-open"));
    if (xdgOpen.isEmpty()) {
        // On this route the answer is known immediately, so the callback runs before the function
        // returns.
        const bool opened = gOpener(url);
        if (!opened && onNoApplication)
            onNoApplication();
        return opened;
    }
    // Starting xdg-open succeeds even where no application takes the file; its exit code
    // tells. The process object is freed when it ends, never ended by the program.
    auto* proc = new QProcess;
    proc->setProgram(xdgOpen);
    // The address is passed as a ready argument, not through a command line, so it needs no
    // quoting.
    proc->setArguments({url.toString(QUrl::FullyEncoded)});
    proc->setStandardOutputFile(QProcess::nullDevice());
    proc->setStandardErrorFile(QProcess::nullDevice());
    QObject::connect(proc, &QProcess::errorOccurred, proc, [proc, onNoApplication](QProcess::ProcessError e) {
        if (e != QProcess::FailedToStart)
            return;
        // Needs no check for an empty callback: without one the function has already returned
        // above.
        onNoApplication();
        proc->deleteLater();
    });
    QObject::connect(proc, &QProcess::finished, proc, [proc, onNoApplication](int code, QProcess::ExitStatus st) {
        if (st != QProcess::NormalExit || code != 0)
            onNoApplication();
        proc->deleteLater();
    });
    proc->start();
    // True means only that the start was requested; a failure still reaches the caller later
    // through onNoApplication.
    return true;
}

std::string Tz_NoApplicationText(const std::string& path)
{
    const std::string name = QFileInfo(QString::fromStdString(path)).fileName().toStdString();
    return "Es wurde kein Programm gefunden, das die Datei \"" + name +
           "\" öffnen kann.\n\nDie Datei liegt hier: " + path;
}

namespace {

// The Exec line and Terminal flag of the desktop entry of an application id.
bool ReadDesktopEntry(const QString& id, QString& exec, bool& terminal)
{
    const QString file = QStandardPaths::locate(QStandardPaths::ApplicationsLocation, id);
    QFile f(file);
    if (file.isEmpty() || !f.open(QIODevice::ReadOnly | QIODevice::Text))
        return false;
    QTextStream in(&f);
    bool inEntry = false;
    terminal = false;
    while (!in.atEnd()) {
        const QString line = in.readLine().trimmed();
        // Other groups, such as desktop actions, can have their own Exec lines; keys count only
        // while the main group is open.
        if (line.startsWith(u'['))
            inEntry = line == QStringLiteral("[Desktop Entry]");
        else if (inEntry && line.startsWith(QStringLiteral("Exec=")))
            exec = line.mid(5);
        else if (inEntry && line.startsWith(QStringLiteral("Terminal=")))
            terminal = line.mid(9).trimmed() == QStringLiteral("true");
    }
    return !exec.isEmpty();
}

// The default application of a MIME type as the desktop's database names it.
QString DefaultApplication(const QString& mimeType)
{
    const QString tool = QStandardPaths::findExecutable(QStringLiteral("xdg-mime"));
    if (tool.isEmpty())
        return {};
    QProcess p;
    p.start(tool, {QStringLiteral("query"), QStringLiteral("default"), mimeType});
    // Blocks the caller for at most three seconds; a process that hangs is killed and waited for,
    // so it is not still running when p is destroyed.
    if (!p.waitForFinished(3000)) {
        p.kill();
        p.waitForFinished(1000);
        return {};
    }
    return QString::fromUtf8(p.readAllStandardOutput()).trimmed();
}

} // namespace

std::string Tz_TextEditorCommand(const std::string& path)
{
    if (!QStandardPaths::findExecutable(QStringLiteral("gedit")).isEmpty())
        return "gedit " + Tz_QuoteArgument(path);
    QString exec;
    bool terminal = false;
    const QString id = DefaultApplication(QStringLiteral("text/plain"));
    // The order matters: terminal holds the entry's value only after ReadDesktopEntry has run.
    if (id.isEmpty() || !ReadDesktopEntry(id, exec, terminal) || terminal)
        return {};
    // Field codes: the file goes where %f, %F, %u or %U stands, else at the end;
    // the others carry nothing here.
    std::string line;
    bool placed = false;
    // For example, "kate -b %U" with the path /tmp/a b.txt becomes "kate" "-b" "/tmp/a b.txt".
    for (const QString& arg : Tz_SplitCommandLine(exec.toStdString())) {
        std::string word;
        if (arg == QStringLiteral("%f") || arg == QStringLiteral("%F") || arg == QStringLiteral("%u") ||
            arg == QStringLiteral("%U")) {
            // The file is inserted once; a second file code is dropped.
            if (placed)
                continue;
            word = path;
            placed = true;
        } else if (arg.size() == 2 && arg.startsWith(u'%')) {
            continue;
        } else {
            word = arg.toStdString();
            // Inside a longer word a doubled percent sign stands for one: "50%%" becomes "50%".
            word = ReplaceStr(word, "%%", "%");
        }
        line += (line.empty() ? "" : " ") + Tz_QuoteArgument(word);
    }
    // Without this check, an Exec line that leaves no word would get the file appended as its
    // program.
    if (line.empty())
        return {};
    if (!placed)
        line += " " + Tz_QuoteArgument(path);
    return line;
}

bool OpenURL(const std::string& address)
{
    if (address.empty())
        return false;
    // Strict mode rejects malformed addresses instead of repairing them.
    const QUrl url(QString::fromStdString(address), QUrl::StrictMode);
    if (!url.isValid())
        return false;
    return gOpener(url);
}

void Tz_InitResPaths(const std::vector<std::string>& fallbacks, const std::string& exePath)
{
    std::string exe = exePath;
    if (exe.empty() && QCoreApplication::instance())
        exe = QCoreApplication::applicationFilePath().toStdString();
    // For /opt/q/bin/app this is /opt/q/bin/, and cleanPath below resolves the ".." to
    // /opt/q/share/quenfall.
    const std::string exeDir = ChkPath(QFileInfo(QString::fromStdString(exe)).absolutePath().toStdString());

    std::string found;
    const std::string installed = QDir::cleanPath(QString::fromStdString(exeDir + "../share/quenfall")).toStdString();
    if (IsDir(installed))
        found = installed;
    // Testing found first keeps the earliest match, and an installed folder beats every fallback.
    for (const std::string& f : fallbacks)
        if (found.empty() && IsDir(f))
            found = f;
    if (found.empty())
        found = exeDir;
    // Callers append "html/" directly, so the stored path has to end with a separator.
    AppPath = ChkPath(found);
    ResPath = AppPath;
}
