// Process-wide paths of the program, the date format, and small file and timing helpers.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

class QDate;
class QDateTime;

// Folder and file variables (UTF-8). Folders end with "/" once they passed ChkPath.
extern std::string AppPath;         // fixed text, see Tz_system.cpp
extern std::string ResPath;         // fixed text
extern std::string SysProgDataPath; // per-user configuration folder + "Quenfall/"
extern std::string SysUserDataPath; // home folder
extern std::string MyProgDataPath;  // folder of the settings file and "lbHosts.dat"
extern std::string MyUserDataPath;
extern std::string MyAppIniName;   // full path of the settings file
extern std::string AppIniName;     // the file every settings accessor opens
extern std::string DiskMode;       // always "Fixed"
extern std::string ScreenFontName; // "Arial"
extern int ScreenFontSize;         // 12

// Unit start: computes SysProgDataPath ($XDG_CONFIG_HOME or ~/.config, + "Quenfall/"),
// SysUserDataPath and the default AppIniName, and creates the configuration folder.
// Reads the environment each time it is called, so tests can point it elsewhere.
void Tz_ToolsInit();
// Start-up rule for DiskMode "Fixed": sets MyProgDataPath, MyUserDataPath, MyAppIniName
// (= MyProgDataPath + "Morvane\Quenfall\" + executable name with ".INI") and
// AppIniName, and creates MyProgDataPath. exePath empty = the running executable.
void Tz_InitFixedPaths(const std::string& exePath = {});
// The file name with its extension replaced (or added): "Quenfall" -> "Quenfall.INI".
std::string Tz_ChangeFileExt(std::string_view fileName, std::string_view ext);
// Folder part of a path including the final "/" ("" when there is none).
std::string Tz_ExtractFilePath(std::string_view path);

// Date and time texts in the program's fixed format: "22.02.2024", "22.02.2024 13:05:09".
inline constexpr const char* TzShortDateFormat = "dd.MM.yyyy"; // Qt pattern
inline constexpr const char* TzLongTimeFormat = "hh:mm:ss";
std::string Tz_DateToStr(const QDate& d);
std::string Tz_DateTimeToStr(const QDateTime& dt);

// Size of a local file or folder entry (any kind, hidden too), -1 when missing.
int64_t Tz_GetFileSize(const std::string& path);
// Busy wait of more than ms milliseconds; processMessages lets the event loop run.
void Tz_Delay(uint32_t ms, bool processMessages);

// Replaces the file's contents through a temporary file in the same folder and a
// rename, readable and writable by the owner only. False and *error on failure;
// the old file is then untouched.
bool Tz_WriteFileAtomic(const std::string& path, std::string_view bytes, std::string* error = nullptr);
// Whole file as raw bytes; false when it does not exist or cannot be read.
bool Tz_ReadFileBytes(const std::string& path, std::string& bytes);
