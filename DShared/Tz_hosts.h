// Host profiles: the seven-field record, the scrambler and the file "lbHosts.dat".
#pragma once

#include <string>
#include <string_view>
#include <vector>

// Built-in scrambling key; the setting "Optionen"/"ScrambleKey" replaces it when set.
inline constexpr const char* TzDefaultScrambleKey = "QMWRTKVB7";
inline constexpr const char* TzHostsFileName = "lbHosts.dat";

// Reversible byte shift along the key, output reversed. An empty key changes nothing.
// UNKRYPT(KRYPT(t, k), k) == t unless t holds a byte 31 or 255.
std::string KRYPT(std::string_view text, std::string_view key);
std::string UNKRYPT(std::string_view text, std::string_view key);
// The key in use: "Optionen"/"ScrambleKey" from the settings file, QMWRTKVB7 when
// missing or empty.
std::string Tz_ScrambleKey();
// Settings values that must not appear in plain text (the proxy password): stored as
// KRYPT(value, Tz_ScrambleKey()); a missing key reads as def.
std::string GetIniKryptStr(const std::string& section, const std::string& key, const std::string& def);
bool SaveIniKryptStr(const std::string& section, const std::string& key, const std::string& value);

// One profile; its record is the seven fields joined by character 1, no final separator.
struct TzHostProfile {
    std::string Host, User, Password, ServerDir, LocalDir, ServerMask, LocalMask;

    std::string ToRecord() const;
    static TzHostProfile FromRecord(std::string_view record);
    bool operator==(const TzHostProfile&) const = default;
};

// ChkPath(MyProgDataPath) + "lbHosts.dat".
std::string Tz_HostsFilePath();

// Sorted without regard to case, records equal in that way kept once (first wins).
std::vector<std::string> Tz_SortHostRecords(const std::vector<std::string>& records);

// Reads the profile file: CR, LF and CR LF end a line; each line unscrambled with the
// key. Returns false, leaving records unchanged, when the file does not exist or
// cannot be read; otherwise records holds the lines sorted without regard to case.
bool Tz_LoadHostRecords(std::vector<std::string>& records, const std::string& filePath, const std::string& key);
bool Tz_LoadHostRecords(std::vector<std::string>& records); // default file and key
// Sorts (duplicates dropped), scrambles and replaces the whole file atomically (0600),
// one line per record, each ended by LF. False and *error when it could not be written.
bool Tz_SaveHostRecords(const std::vector<std::string>& records, const std::string& filePath, const std::string& key,
                        std::string* error = nullptr);
bool Tz_SaveHostRecords(const std::vector<std::string>& records, std::string* error = nullptr);
