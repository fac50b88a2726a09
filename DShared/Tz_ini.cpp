/*
 * Holds an INI file in memory as a list of its lines, marked as section header, key or neither,
 * and changes single lines in place so that comments, blank lines and order survive. The
 * constructor loads and parses the file, lookups go through FindSection and FindKey, and changes
 * set m_dirty until UpdateFile writes the lines back. The free functions at the end open a new
 * TzIniFile for each call, so they see what is on disk, not the unsaved changes of another object.
 */
#include "Tz_ini.h"

#include "Tz_system.h"
#include "Tz_text.h"

#include "IdText.h"

namespace {

constexpr size_t npos = std::string::npos;

std::string_view TrimBlanks(std::string_view s)
{
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t'))
        s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t'))
        s.remove_suffix(1);
    return s;
}

bool HasLineBreak(std::string_view s) { return s.find_first_of("\r\n") != std::string_view::npos; }

bool ParseInt32(std::string_view s, int32_t& out)
{
    s = TrimBlanks(s);
    long long v = 0;
    // Parsed as 64 bits and then checked, so 3000000000 is refused instead of wrapping round. out
    // is left untouched on failure.
    if (!IdTryStrToInt64(s, v) || v < INT32_MIN || v > INT32_MAX)
        return false;
    out = int32_t(v);
    return true;
}

} // namespace

TzIniFile::TzIniFile(std::string fileName) : m_fileName(std::move(fileName))
{
    std::string bytes;
    // A file that cannot be read leaves the list empty, and reads then return their defaults.
    if (Tz_ReadFileBytes(m_fileName, bytes))
        Parse(bytes);
}

TzIniFile::~TzIniFile()
{
    // A failure here goes unnoticed. Whoever needs the result calls UpdateFile first, as
    // SaveToFile does.
    if (m_dirty)
        UpdateFile();
}

void TzIniFile::Parse(std::string_view text)
{
    size_t pos = 0;
    while (pos < text.size()) {
        size_t end = text.find_first_of("\r\n", pos);
        Line line;
        // The line is kept as written, without its line break, since Text() puts out exactly this
        // text.
        line.text = std::string(text.substr(pos, end == npos ? npos : end - pos));
        if (end == npos)
            pos = text.size();
        else
            pos = end + ((text[end] == '\r' && end + 1 < text.size() && text[end + 1] == '\n') ? 2 : 1);

        std::string_view t = TrimBlanks(line.text);
        if (!t.empty() && t.front() == '[' && t.find(']') != npos) {
            line.isSection = true;
            // The name ends at the first closing bracket and loses its outer blanks: "[ Main ] x"
            // gives "Main".
            line.section = std::string(TrimBlanks(t.substr(1, t.find(']') - 1)));
        } else if (!t.empty() && t.front() != ';' && t.front() != '#') {
            size_t eq = line.text.find('=');
            // Only the first equals sign separates: "a=b=c" is the key "a" with the value "b=c".
            if (eq != npos) {
                std::string_view key = TrimBlanks(std::string_view(line.text).substr(0, eq));
                if (!key.empty()) {
                    line.isKey = true;
                    line.key = std::string(key);
                    // Counted in the untrimmed line. In " Port = 21" the equals sign is at 6, so
                    // valuePos is 7 and the value is " 21" with its blank.
                    line.valuePos = eq + 1;
                }
            }
        }
        // Lines that are neither header nor key are stored as well; otherwise they would be lost
        // on the next write.
        m_lines.push_back(std::move(line));
    }
}

size_t TzIniFile::FindSection(std::string_view section) const
{
    if (section.empty())
        return npos;
    // The first section of that name wins; a later one with the same name is not reached.
    for (size_t i = 0; i < m_lines.size(); ++i)
        if (m_lines[i].isSection && Tz_SameText(m_lines[i].section, section))
            return i;
    return npos;
}

size_t TzIniFile::FindKey(size_t sec, std::string_view key) const
{
    // Accepts npos as the section, so callers can pass the result of FindSection straight on.
    if (sec == npos || key.empty())
        return npos;
    for (size_t i = sec + 1; i < m_lines.size() && !m_lines[i].isSection; ++i)
        if (m_lines[i].isKey && Tz_SameText(m_lines[i].key, key))
            return i;
    return npos;
}

size_t TzIniFile::SectionEnd(size_t sec) const
{
    // Gives the index after the section's last line that is not blank, so a new key lands before
    // the blank lines that separate the next section. Example: header at 4, keys at 5 and 6, blank
    // line at 7 gives 7. A section without content gives sec + 1.
    size_t end = sec + 1;
    for (size_t i = sec + 1; i < m_lines.size() && !m_lines[i].isSection; ++i)
        if (!TrimBlanks(m_lines[i].text).empty())
            end = i + 1;
    return end;
}

std::string TzIniFile::ReadString(std::string_view section, std::string_view key, std::string_view def) const
{
    size_t k = FindKey(FindSection(section), key);
    if (k == npos)
        return std::string(def);
    // The value is returned untrimmed, including blanks after the equals sign.
    return m_lines[k].text.substr(m_lines[k].valuePos);
}

int32_t TzIniFile::ReadInteger(std::string_view section, std::string_view key, int32_t def) const
{
    size_t k = FindKey(FindSection(section), key);
    int32_t v;
    // v is used only when parsing succeeded; text that is not a number, or one out of range, gives
    // def.
    if (k != npos && ParseInt32(std::string_view(m_lines[k].text).substr(m_lines[k].valuePos), v))
        return v;
    return def;
}

bool TzIniFile::ReadBool(std::string_view section, std::string_view key, bool def) const
{
    size_t k = FindKey(FindSection(section), key);
    if (k == npos)
        return def;
    std::string_view v = std::string_view(m_lines[k].text).substr(m_lines[k].valuePos);
    if (v.empty())
        return def;
    // Only the first character counts: "1" and "10" are true, "0", "true" and " 1" are false.
    return v.front() == '1';
}

bool TzIniFile::ValueExists(std::string_view section, std::string_view key) const
{
    return FindKey(FindSection(section), key) != npos;
}

bool TzIniFile::SectionExists(std::string_view section) const { return FindSection(section) != npos; }

std::vector<std::string> TzIniFile::ReadSection(std::string_view section) const
{
    std::vector<std::string> keys;
    size_t sec = FindSection(section);
    if (sec == npos)
        return keys;
    // Names come in file order and in the file's spelling; a key that occurs twice is listed
    // twice.
    for (size_t i = sec + 1; i < m_lines.size() && !m_lines[i].isSection; ++i)
        if (m_lines[i].isKey)
            keys.push_back(m_lines[i].key);
    return keys;
}

bool TzIniFile::WriteString(std::string_view section, std::string_view key, std::string_view value)
{
    // Parse trims names too, so an untrimmed name written here would differ from the one found
    // after reloading.
    section = TrimBlanks(section);
    key = TrimBlanks(key);
    // Anything that would change the file's structure is refused rather than mangled.
    if (section.empty() || key.empty() || HasLineBreak(section) || HasLineBreak(key) || HasLineBreak(value) ||
        section.find(']') != std::string_view::npos || key.find('=') != std::string_view::npos || key.front() == '[' ||
        key.front() == ';' || key.front() == '#')
        return false;

    Line keyLine;
    keyLine.isKey = true;
    keyLine.key = std::string(key);
    keyLine.text = std::string(key) + "=" + std::string(value);
    keyLine.valuePos = key.size() + 1;

    size_t sec = FindSection(section);
    if (sec == npos) {
        // Sets a new section off with a blank line, unless the file is empty or already ends with
        // one.
        if (!m_lines.empty() && !TrimBlanks(m_lines.back().text).empty())
            m_lines.push_back(Line{});
        Line header;
        header.isSection = true;
        header.section = std::string(section);
        header.text = "[" + std::string(section) + "]";
        m_lines.push_back(std::move(header));
        m_lines.push_back(std::move(keyLine));
        m_dirty = true;
        return true;
    }
    size_t k = FindKey(sec, key);
    if (k == npos) {
        m_lines.insert(m_lines.begin() + std::ptrdiff_t(SectionEnd(sec)), std::move(keyLine));
        m_dirty = true;
        return true;
    }
    Line& line = m_lines[k];
    // Writing the value already present leaves m_dirty alone, so the file is not rewritten for
    // nothing.
    if (std::string_view(line.text).substr(line.valuePos) != value) {
        // Only the part after the equals sign changes: " Port = 21" set to "22" becomes " Port
        // =22", keeping the key's spelling and indent.
        line.text.replace(line.valuePos, npos, value);
        m_dirty = true;
    }
    return true;
}

bool TzIniFile::WriteInteger(std::string_view section, std::string_view key, int32_t value)
{
    return WriteString(section, key, std::to_string(value));
}

bool TzIniFile::WriteBool(std::string_view section, std::string_view key, bool value)
{
    return WriteString(section, key, value ? "1" : "0");
}

void TzIniFile::DeleteKey(std::string_view section, std::string_view key)
{
    size_t k = FindKey(FindSection(section), key);
    if (k != npos) {
        // Removes the first matching line only; if the key occurs again in the section, that later
        // line is the one found from now on.
        m_lines.erase(m_lines.begin() + std::ptrdiff_t(k));
        m_dirty = true;
    }
}

void TzIniFile::EraseSection(std::string_view section)
{
    size_t sec = FindSection(section);
    if (sec == npos)
        return;
    // Unlike SectionEnd this runs up to the next header, so trailing blank lines and comments go
    // with the section.
    size_t end = sec + 1;
    while (end < m_lines.size() && !m_lines[end].isSection)
        ++end;
    m_lines.erase(m_lines.begin() + std::ptrdiff_t(sec), m_lines.begin() + std::ptrdiff_t(end));
    m_dirty = true;
}

bool TzIniFile::UpdateFile()
{
    if (!m_dirty)
        return true;
    m_error.clear();
    // On failure m_dirty stays set, so a later call or the destructor tries again.
    if (!Tz_WriteFileAtomic(m_fileName, Text(), &m_error))
        return false;
    m_dirty = false;
    return true;
}

std::string TzIniFile::Text() const
{
    std::string out;
    for (const Line& line : m_lines) {
        // Each line ends with LF whatever the file used before, so a CR LF file is converted by
        // its first rewrite.
        out += line.text;
        out += '\n';
    }
    return out;
}

// ---- accessors of the settings file ----

namespace {

bool SaveToFile(const std::string& path, const std::string& section, const std::string& key, const std::string& value)
{
    if (section.empty() || key.empty())
        return false;
    TzIniFile ini(path);
    // The file is written only if the value was accepted. Calling UpdateFile here, not leaving it
    // to the destructor, lets a write error reach the caller.
    return ini.WriteString(section, key, value) && ini.UpdateFile();
}

} // namespace

std::string GetIniStr(const std::string& section, const std::string& key, const std::string& def)
{
    // Empty names give an empty string here, not def; GetIniBool and GetIniInt return def in that
    // case.
    if (section.empty() || key.empty())
        return {};
    return TzIniFile(AppIniName).ReadString(section, key, def);
}

bool SaveIniStr(const std::string& section, const std::string& key, const std::string& value)
{
    return SaveToFile(AppIniName, section, key, value);
}

bool SaveNIStr(const std::string& section, const std::string& key, const std::string& value)
{
    return SaveIniStr(section, key, value);
}

bool GetIniBool(const std::string& section, const std::string& key, bool def)
{
    if (section.empty() || key.empty())
        return def;
    return TzIniFile(AppIniName).ReadBool(section, key, def);
}

bool SaveIniBool(const std::string& section, const std::string& key, bool value)
{
    // Stored as the digits that ReadBool recognises by their first character.
    return SaveToFile(AppIniName, section, key, value ? "1" : "0");
}

int32_t GetIniInt(const std::string& section, const std::string& key, int32_t def)
{
    if (section.empty() || key.empty())
        return def;
    return TzIniFile(AppIniName).ReadInteger(section, key, def);
}

bool SaveIniInt(const std::string& section, const std::string& key, int32_t value)
{
    return SaveToFile(AppIniName, section, key, std::to_string(value));
}

std::string GetFileIniStr(const std::string& fileName, const std::string& section, const std::string& key,
                          const std::string& def)
{
    if (fileName.empty() || section.empty() || key.empty())
        return {};
    // The name is appended to the folder of the settings file, so it is meant relative to that
    // folder. SaveFileIniStr builds the same path, which lets both reach the same file.
    return TzIniFile(Tz_ExtractFilePath(AppIniName) + fileName).ReadString(section, key, def);
}

bool SaveFileIniStr(const std::string& fileName, const std::string& section, const std::string& key,
                    const std::string& value)
{
    if (fileName.empty())
        return false;
    return SaveToFile(Tz_ExtractFilePath(AppIniName) + fileName, section, key, value);
}
