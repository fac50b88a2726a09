// The settings file: an INI text kept exactly as written ("key=value", values verbatim,
// no quoting or escaping), plus the one-call accessors every window uses.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// One INI file in memory. Lines the class does not change (comments, unknown keys,
// blank lines, order) are written back as they were. Sections and keys are found
// without regard to letter case; an empty section or key name never matches.
class TzIniFile {
public:
    // Reads the file; a missing or unreadable file is an empty one.
    explicit TzIniFile(std::string fileName);
    // Writes pending changes (errors are lost here: call UpdateFile to see them).
    ~TzIniFile();
    TzIniFile(const TzIniFile&) = delete;
    TzIniFile& operator=(const TzIniFile&) = delete;

    const std::string& FileName() const { return m_fileName; }

    std::string ReadString(std::string_view section, std::string_view key, std::string_view def) const;
    // Missing or not a whole decimal 32-bit number -> def.
    int32_t ReadInteger(std::string_view section, std::string_view key, int32_t def) const;
    // Missing or empty -> def; first character "1" -> true; anything else -> false.
    bool ReadBool(std::string_view section, std::string_view key, bool def) const;
    bool ValueExists(std::string_view section, std::string_view key) const;
    bool SectionExists(std::string_view section) const;
    // Key names of a section in file order.
    std::vector<std::string> ReadSection(std::string_view section) const;

    // Changes in memory; UpdateFile (or the destructor) puts them on disk.
    // Values must not contain line breaks (they would split the line); such values
    // are refused and false is returned.
    bool WriteString(std::string_view section, std::string_view key, std::string_view value);
    bool WriteInteger(std::string_view section, std::string_view key, int32_t value);
    bool WriteBool(std::string_view section, std::string_view key, bool value); // "1"/"0"
    void DeleteKey(std::string_view section, std::string_view key);
    void EraseSection(std::string_view section);

    bool Modified() const { return m_dirty; }
    // Writes the file atomically (mode 0600) when there are changes. False on failure,
    // with ErrorString() saying why; the changes stay pending.
    bool UpdateFile();
    const std::string& ErrorString() const { return m_error; }

    // The file's text as it would be written now.
    std::string Text() const;

private:
    struct Line {
        std::string text;    // the line as read or written
        std::string section; // set on a section header line
        std::string key;     // set on a key line
        size_t valuePos = 0; // offset of the value in text
        bool isSection = false;
        bool isKey = false;
    };
    // Index of the header line of the section, or npos.
    size_t FindSection(std::string_view section) const;
    // Index of the key line inside the section starting at sec, or npos.
    size_t FindKey(size_t sec, std::string_view key) const;
    // One past the last key/comment line of the section (before trailing blank lines).
    size_t SectionEnd(size_t sec) const;
    void Parse(std::string_view text);

    std::string m_fileName;
    std::vector<Line> m_lines;
    bool m_dirty = false;
    std::string m_error;
};

// Accessors of the settings file AppIniName; each call reads the file and a write is
// on disk when it returns (false when it could not be written). Empty section or key:
// reads give "" (strings) or the default, writes do nothing and return false.
std::string GetIniStr(const std::string& section, const std::string& key, const std::string& def);
bool SaveIniStr(const std::string& section, const std::string& key, const std::string& value);
bool SaveNIStr(const std::string& section, const std::string& key, const std::string& value);
bool GetIniBool(const std::string& section, const std::string& key, bool def);
bool SaveIniBool(const std::string& section, const std::string& key, bool value);
int32_t GetIniInt(const std::string& section, const std::string& key, int32_t def);
bool SaveIniInt(const std::string& section, const std::string& key, int32_t value);
// The same on a file of the given name in the settings file's folder; "" / nothing
// when the file name, section or key is empty.
std::string GetFileIniStr(const std::string& fileName, const std::string& section, const std::string& key,
                          const std::string& def);
bool SaveFileIniStr(const std::string& fileName, const std::string& section, const std::string& key,
                    const std::string& value);
