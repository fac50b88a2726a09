// Password fields that show a star for each character, whatever the style's own
// mask character is.
#pragma once

class QLineEdit;

// Password echo with "*" and at most maxLength characters.
void Qf_MakeStarPassword(QLineEdit* edit, int maxLength = 100);
