/*
 * Scrambles text with a key and stores host profiles and single settings in that form. A profile
 * becomes a record through ToRecord, is sorted and scrambled by Tz_SaveHostRecords and written as
 * one line of the hosts file; Tz_LoadHostRecords goes the opposite way, and FromRecord splits the
 * record again. Reading and writing have to use the same key, which the short overloads and the
 * settings functions take from Tz_ScrambleKey.
 */
#include "Tz_hosts.h"

#include "Tz_ini.h"
#include "Tz_system.h"
#include "Tz_text.h"

#include <algorithm>

std::string KRYPT(std::string_view text, std::string_view key)
{
    if (key.empty())
        return std::string(text);
    std::string out(text.size(), '\0');
    size_t k = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        // k counts from 1 and wraps after the last key byte: a key of three bytes gives 1, 2, 3,
        // 1. An even key byte shifts up by one, an odd one down.
        k = k < key.size() ? k + 1 : 1;
        int shift = (static_cast<unsigned char>(key[k - 1]) % 2 == 0) ? 1 : -1;
        int b = static_cast<unsigned char>(text[i]);
        // Control characters stay as they are, so the field separator and line breaks pass
        // unchanged, and no shifted byte falls below 31. Example with the key "a" (97, odd): "AB"
        // shifts to "@A" and is stored reversed as "A@".
        if (b >= 32 && b <= 254)
            b += shift;
        // Built back to front: the last byte of the text comes first.
        out[text.size() - 1 - i] = static_cast<char>(b);
    }
    return out;
}

std::string UNKRYPT(std::string_view text, std::string_view key)
{
    if (key.empty())
        return std::string(text);
    std::string out;
    out.reserve(text.size());
    size_t k = 0;
    // Reads from the last byte to the first, which undoes the reversal and meets the key bytes in
    // the same order as KRYPT did. The test before the decrement lets the unsigned index stop at
    // 0.
    for (size_t i = text.size(); i-- > 0;) {
        k = k < key.size() ? k + 1 : 1;
        int shift = (static_cast<unsigned char>(key[k - 1]) % 2 == 0) ? -1 : 1;
        int b = static_cast<unsigned char>(text[i]);
        // One wider at both ends than in KRYPT, since shifted bytes can reach 31 and 255.
        if (b >= 31 && b <= 255)
            b += shift;
        out += static_cast<char>(b & 0xFF);
    }
    return out;
}

// The setting is read anew on each call. Changing it does not convert what was stored with the
// earlier key.
std::string Tz_ScrambleKey()
{
    // An empty setting would store everything in plain text; keep the built-in key then.
    std::string key = GetIniStr("Optionen", "ScrambleKey", TzDefaultScrambleKey);
    return key.empty() ? std::string(TzDefaultScrambleKey) : key;
}

std::string GetIniKryptStr(const std::string& section, const std::string& key, const std::string& def)
{
    TzIniFile ini(AppIniName);
    // Tested before reading so that def comes back as given and is not unscrambled. A key that
    // exists with an empty value gives an empty string, not def.
    if (section.empty() || key.empty() || !ini.ValueExists(section, key))
        return def;
    return UNKRYPT(ini.ReadString(section, key, ""), Tz_ScrambleKey());
}

bool SaveIniKryptStr(const std::string& section, const std::string& key, const std::string& value)
{
    // KRYPT leaves line breaks in place, so a value containing one is refused by the settings file
    // and gives false.
    return SaveIniStr(section, key, KRYPT(value, Tz_ScrambleKey()));
}

std::string TzHostProfile::ToRecord() const
{
    const char sep = TzSepRecord;
    return Host + sep + User + sep + Password + sep + ServerDir + sep + LocalDir + sep + ServerMask + sep + LocalMask;
}

TzHostProfile TzHostProfile::FromRecord(std::string_view record)
{
    TzHostProfile p;
    // The order has to match the one in ToRecord; a field added or moved there must change here
    // too.
    std::string* fields[] = {&p.Host, &p.User, &p.Password, &p.ServerDir, &p.LocalDir, &p.ServerMask, &p.LocalMask};
    for (int i = 0; i < 7; ++i)
        *fields[i] = GetFieldStr(TzSepRecord, record, i + 1);
    return p;
}

std::string Tz_HostsFilePath() { return ChkPath(MyProgDataPath) + TzHostsFileName; }

std::vector<std::string> Tz_SortHostRecords(const std::vector<std::string>& records)
{
    std::vector<std::string> sorted = records;
    // unique compares neighbours only, so equal records must be brought together first. The stable
    // sort keeps them in their given order, which makes the first one the survivor.
    std::stable_sort(sorted.begin(), sorted.end(),
                     [](const std::string& a, const std::string& b) { return Tz_CompareText(a, b) < 0; });
    sorted.erase(std::unique(sorted.begin(), sorted.end(),
                             [](const std::string& a, const std::string& b) { return Tz_SameText(a, b); }),
                 sorted.end());
    return sorted;
}

bool Tz_LoadHostRecords(std::vector<std::string>& records, const std::string& filePath, const std::string& key)
{
    std::string bytes;
    if (!Tz_ReadFileBytes(filePath, bytes))
        return false;
    std::vector<std::string> lines;
    size_t pos = 0;
    while (pos < bytes.size()) {
        // Lines can be split before unscrambling, because KRYPT does not turn other characters
        // into line breaks.
        size_t end = bytes.find_first_of("\r\n", pos);
        if (end == std::string::npos) {
            lines.push_back(UNKRYPT(std::string_view(bytes).substr(pos), key));
            break;
        }
        lines.push_back(UNKRYPT(std::string_view(bytes).substr(pos, end - pos), key));
        // CR LF counts as one line end; taken as two it would add an empty record after each line.
        pos = end + ((bytes[end] == '\r' && end + 1 < bytes.size() && bytes[end + 1] == '\n') ? 2 : 1);
    }
    // Shown sorted; duplicates in a foreign file are shown as they are.
    std::stable_sort(lines.begin(), lines.end(),
                     [](const std::string& a, const std::string& b) { return Tz_CompareText(a, b) < 0; });
    // Assigned only after everything has been read, so a failed read leaves the caller's list
    // alone.
    records = std::move(lines);
    return true;
}

bool Tz_LoadHostRecords(std::vector<std::string>& records)
{
    return Tz_LoadHostRecords(records, Tz_HostsFilePath(), Tz_ScrambleKey());
}

bool Tz_SaveHostRecords(const std::vector<std::string>& records, const std::string& filePath, const std::string& key,
                        std::string* error)
{
    // The whole text is built before anything is written, so a refused record leaves the existing
    // file as it was.
    std::string text;
    for (const std::string& record : Tz_SortHostRecords(records)) {
        // A line break would split the record into two broken profiles on reading.
        if (record.find_first_of("\r\n") != std::string::npos) {
            if (error)
                *error = "Ein Profil enthält einen Zeilenumbruch und kann nicht gespeichert werden.";
            return false;
        }
        text += KRYPT(record, key);
        text += '\n';
    }
    return Tz_WriteFileAtomic(filePath, text, error);
}

bool Tz_SaveHostRecords(const std::vector<std::string>& records, std::string* error)
{
    return Tz_SaveHostRecords(records, Tz_HostsFilePath(), Tz_ScrambleKey(), error);
}
