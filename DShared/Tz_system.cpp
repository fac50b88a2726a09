#include "Tz_system.h"

#include "Tz_text.h"

#include <QCoreApplication>
#include <QDate>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QSaveFile>

#include <algorithm>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

// The program's own folder and its resources are fixed texts, not looked up.
std::string AppPath = "/Applications/Ostrap.app/Contents/MacOS";
std::string ResPath = "/Applications/Ostrap.app/Contents/Resources";
std::string SysProgDataPath;
std::string SysUserDataPath;
std::string MyProgDataPath;
std::string MyUserDataPath;
std::string MyAppIniName;
std::string AppIniName;
std::string DiskMode = "Fixed";
std::string ScreenFontName = "Arial";
int ScreenFontSize = 12;

namespace {

const char* const AppName = "Quenfall";

// Creates the folder and its missing parents; new folders are private (they hold the
// settings and the profile file).
bool MakePrivatePath(const std::string& folder)
{
    if (folder.empty())
        return false;
    std::string path;
    size_t pos = 0;
    while (pos <= folder.size()) {
        size_t next = folder.find('/', pos);
        if (next == std::string::npos)
            next = folder.size();
        path = folder.substr(0, next);
        pos = next + 1;
        if (path.empty())
            continue;
        if (::mkdir(path.c_str(), 0700) != 0 && errno != EEXIST)
            return false;
    }
    struct stat st;
    return ::stat(folder.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

std::string HomeFolder() { return QDir::homePath().toStdString(); }

std::string ConfigHome()
{
    // A relative XDG_CONFIG_HOME is invalid and ignored, as the XDG rules say.
    const char* xdg = std::getenv("XDG_CONFIG_HOME");
    if (xdg && xdg[0] == '/')
        return ChkPath(xdg);
    return ChkPath(HomeFolder()) + ".config/";
}

std::string RunningExecutable()
{
    if (QCoreApplication::instance())
        return QCoreApplication::applicationFilePath().toStdString();
    char buf[4096];
    ssize_t n = ::readlink("/proc/self/exe", buf, sizeof buf - 1);
    return n > 0 ? std::string(buf, size_t(n)) : std::string(AppName);
}

} // namespace

void Tz_ToolsInit()
{
    SysProgDataPath = ConfigHome() + AppName + "/";
    SysUserDataPath = ChkPath(HomeFolder());
    AppIniName = SysProgDataPath + AppName + ".cfg";
    MakePrivatePath(SysProgDataPath);
}

void Tz_InitFixedPaths(const std::string& exePath)
{
    std::string exe = exePath.empty() ? RunningExecutable() : exePath;
    std::string exeName = exe.substr(exe.rfind('/') == std::string::npos ? 0 : exe.rfind('/') + 1);
    MyProgDataPath = ChkPath(SysProgDataPath);
    MyUserDataPath = ChkPath(SysUserDataPath);
    // The backslashes belong to the file name; they are not folders.
    MyAppIniName = ChkPath(SysProgDataPath) + "Morvane\\Quenfall\\" + Tz_ChangeFileExt(exeName, ".INI");
    AppIniName = MyAppIniName;
    MakePrivatePath(MyProgDataPath);
}

std::string Tz_ChangeFileExt(std::string_view fileName, std::string_view ext)
{
    size_t slash = fileName.rfind('/');
    size_t dot = fileName.rfind('.');
    std::string base(fileName);
    if (dot != std::string_view::npos && (slash == std::string_view::npos || dot > slash))
        base.resize(dot);
    return base + std::string(ext);
}

std::string Tz_ExtractFilePath(std::string_view path)
{
    size_t slash = path.rfind('/');
    return slash == std::string_view::npos ? std::string() : std::string(path.substr(0, slash + 1));
}

std::string Tz_DateToStr(const QDate& d) { return d.toString(QString::fromLatin1(TzShortDateFormat)).toStdString(); }

std::string Tz_DateTimeToStr(const QDateTime& dt)
{
    return dt.toString(QString::fromLatin1(TzShortDateFormat) + u' ' + QString::fromLatin1(TzLongTimeFormat))
        .toStdString();
}

int64_t Tz_GetFileSize(const std::string& path)
{
    if (path.empty() || path.find('\0') != std::string::npos)
        return -1;
    struct stat st;
    if (::stat(path.c_str(), &st) != 0)
        return -1;
    return int64_t(st.st_size);
}

void Tz_Delay(uint32_t ms, bool processMessages)
{
    using Clock = std::chrono::steady_clock;
    const auto start = Clock::now();
    const auto end = start + std::chrono::milliseconds(ms);
    for (;;) {
        if (processMessages && QCoreApplication::instance())
            QCoreApplication::processEvents();
        const auto now = Clock::now();
        if (now > end)
            break;
        // Short sleeps between passes: events stay prompt without keeping a core busy.
        std::this_thread::sleep_for(
            std::min<Clock::duration>(end - now + std::chrono::milliseconds(1), std::chrono::milliseconds(5)));
    }
}

bool Tz_WriteFileAtomic(const std::string& path, std::string_view bytes, std::string* error)
{
    auto fail = [&](const QString& why) {
        if (error)
            *error = why.toStdString();
        return false;
    };
    std::string folder = Tz_ExtractFilePath(path);
    if (!folder.empty() && !MakePrivatePath(folder))
        return fail(QStringLiteral("Ordner %1 kann nicht angelegt werden").arg(QString::fromStdString(folder)));
    QSaveFile file(QString::fromStdString(path));
    // Unbuffered: a buffered save file misses a write that fails when its buffer is
    // flushed (a full disk) and renames the cut-off text over the old file.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        return fail(file.errorString());
    // The settings and the profile file hold scrambled secrets: owner only.
    file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    if (file.write(bytes.data(), qint64(bytes.size())) != qint64(bytes.size())) {
        QString why = file.errorString();
        file.cancelWriting();
        return fail(why);
    }
    // The save file ignores a failed sync; a disk that reports the lack of room only
    // then must not cost the old file either.
    if (::fsync(file.handle()) != 0 && errno != EINVAL && errno != EROFS) {
        const QString why = QString::fromLocal8Bit(std::strerror(errno));
        file.cancelWriting();
        return fail(why);
    }
    if (!file.commit())
        return fail(file.errorString());
    return true;
}

bool Tz_ReadFileBytes(const std::string& path, std::string& bytes)
{
    if (path.empty() || path.find('\0') != std::string::npos)
        return false;
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    struct stat st;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return false;
    }
    std::string out;
    char buf[65536];
    for (;;) {
        ssize_t n = ::read(fd, buf, sizeof buf);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            ::close(fd);
            return false;
        }
        if (n == 0)
            break;
        out.append(buf, size_t(n));
    }
    ::close(fd);
    bytes = std::move(out);
    return true;
}
