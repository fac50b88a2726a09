// Handing work to the desktop: starting a program from a command line, showing a
// help page in the default browser, opening an address with its default
// application; and finding the program's shipped files (sounds, help pages).
#pragma once

#include "Tz_handler.h"

#include <QStringList>

#include <functional>
#include <string>
#include <vector>

class QUrl;

// Program and arguments of a command line: blanks separate, text in double
// quotation marks stays one argument (the quotes are dropped).
QStringList Tz_SplitCommandLine(const std::string& commandLine);

// Starts the program of the command line with its arguments, directly (no shell),
// without waiting. Throws std::runtime_error when it cannot be started.
void ExecACommand(const std::string& commandLine);

// The argument in double quotation marks, so a command line keeps it as one
// argument whatever it holds (a quotation mark inside is written as three).
std::string Tz_QuoteArgument(const std::string& arg);

// The file address of a help page: ResPath + "html/" + page.
std::string Tz_HelpUrl(const std::string& page);
// Opens the help page with the desktop's default browser ("xdg-open" + address).
// When the page is missing or the desktop cannot show it, onFailure gets a German
// text saying so (later, once the desktop has answered).
void Tz_ShowHelp(const std::string& page, std::function<void(const std::string& why)> onFailure = {});

// Opens a local file with the desktop's default application for it. When no
// application takes it, onNoApplication is called (later, once the desktop has
// answered). False when it could not be handed over at all.
bool OpenDocument(const std::string& path, std::function<void()> onNoApplication = {});
// "No application found for the file", in German, with where the file is.
std::string Tz_NoApplicationText(const std::string& path);
// Command line that opens a file in the text editor: gedit when it is installed,
// else the desktop's default application for plain text (one that needs no
// terminal); empty when there is none.
std::string Tz_TextEditorCommand(const std::string& path);

// Opens the address with the desktop's default application; false when the address
// is empty or invalid or the desktop refused it.
bool OpenURL(const std::string& address);

// Sets AppPath and ResPath to the folder of the shipped files: beside an installed
// program "<prefix>/share/quenfall/" for "<prefix>/bin/<exe>", else the first of
// the fallback folders that exists, else the executable's folder. exePath empty =
// the running executable.
void Tz_InitResPaths(const std::vector<std::string>& fallbacks = {}, const std::string& exePath = {});

// Replaceable starters, so tests see what would be started instead of a new window
// (for a scope: TzScopedHandler). An empty one restores the real one.
using TzProcessStarter = std::function<bool(const QString& program, const QStringList& args)>;
using TzUrlOpener = std::function<bool(const QUrl& url)>;
TzProcessStarter Tz_SetProcessStarter(TzProcessStarter starter); // empty = the real one
TzUrlOpener Tz_SetUrlOpener(TzUrlOpener opener);
