/*
 * Translates between attribute letters and the DOS attribute word, merging bits in when reading
 * and giving each bit a fixed column when writing.
 */
#include "IdFTPListItemClasses.h"

bool TIdDOSAttributes::AddAttribute(const std::string& letters)
{
    uint32_t add = 0;
    for (char c : letters) {
        switch (c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c) {
        case 'R':
            add |= ReadOnly;
            break;
        case 'A':
            add |= Archive;
            break;
        case 'S':
            add |= System;
            break;
        case 'H':
            add |= Hidden;
            break;
        case 'W':
        case '-':
        case 'D':
            break;
        default:
            return false;
        }
    }
    // Merged only once every letter has passed, so "RX" changes nothing, while bits from earlier
    // calls stay set.
    FileAttributes |= add;
    return true;
}

std::string TIdDOSAttributes::GetAsString() const
{
    std::string text(6, ' ');
    const struct {
        uint32_t bit;
        char letter;
    } map[] = {{ReadOnly, 'R'}, {Hidden, 'H'}, {System, 'S'}, {Directory, 'D'}, {Archive, 'A'}, {Normal, 'N'}};
    // ReadOnly plus Archive (1 + 32 = 33) gives "R   A ".
    for (size_t i = 0; i < 6; ++i)
        if (FileAttributes & map[i].bit)
            text[i] = map[i].letter;
    return text;
}
