#include "Tz_desktop.h"

#include "Tz_system.h"
#include "Tz_text.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QUrl>

#include <stdexcept>

namespace {

TzProcessStarter& Starter()
{
    static TzProcessStarter s;
    return s;
}

TzUrlOpener& Opener()
{
    static TzUrlOpener o;
    return o;
}

bool IsDir(const std::string& path)
{
    return !path.empty() && QFileInfo(QString::fromStdString(path)).isDir();
}

} // namespace

TzProcessStarter Tz_SetProcessStarter(TzProcessStarter starter)
{
    TzProcessStarter old = std::move(Starter());
    Starter() = std::move(starter);
    return old;
}

TzUrlOpener Tz_SetUrlOpener(TzUrlOpener opener)
{
    TzUrlOpener old = std::move(Opener());
    Opener() = std::move(opener);
    return old;
}

QStringList Tz_SplitCommandLine(const std::string& commandLine)
{
    return QProcess::splitCommand(QString::fromStdString(commandLine));
}

void ExecACommand(const std::string& commandLine)
{
    QStringList args = Tz_SplitCommandLine(commandLine);
    if (args.isEmpty())
        throw std::runtime_error("Kein Programm angegeben.");
    const QString program = args.takeFirst();
    const bool started = Starter() ? Starter()(program, args) : QProcess::startDetached(program, args);
    if (!started)
        throw std::runtime_error("Das Programm \"" + program.toStdString() + "\" konnte nicht gestartet werden.");
}

std::string Tz_HelpUrl(const std::string& page)
{
    return QUrl::fromLocalFile(QString::fromStdString(ChkPath(ResPath) + "html/" + page)).toString(QUrl::FullyEncoded).toStdString();
}

void Tz_ShowHelp(const std::string& page)
{
    // The encoded address holds no blanks, so it stays one argument.
    ExecACommand("xdg-open " + Tz_HelpUrl(page));
}

bool OpenURL(const std::string& address)
{
    if (address.empty())
        return false;
    const QUrl url(QString::fromStdString(address), QUrl::StrictMode);
    if (!url.isValid())
        return false;
    return Opener() ? Opener()(url) : QDesktopServices::openUrl(url);
}

void Tz_InitResPaths(const std::vector<std::string>& fallbacks, const std::string& exePath)
{
    std::string exe = exePath;
    if (exe.empty() && QCoreApplication::instance())
        exe = QCoreApplication::applicationFilePath().toStdString();
    const std::string exeDir = ChkPath(QFileInfo(QString::fromStdString(exe)).absolutePath().toStdString());

    std::string found;
    const std::string installed =
        QDir::cleanPath(QString::fromStdString(exeDir + "../share/quenfall")).toStdString();
    if (IsDir(installed))
        found = installed;
    for (const std::string& f : fallbacks)
        if (found.empty() && IsDir(f))
            found = f;
    if (found.empty())
        found = exeDir;
    AppPath = ChkPath(found);
    ResPath = AppPath;
}
