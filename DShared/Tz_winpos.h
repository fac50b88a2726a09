// Window placement in the settings file, font normalisation and text fitting for widgets.
#pragma once

#include <string>

class QFontMetrics;
class QWidget;

// Stores "left^top^right^bottom^state^" (state 3 maximised, else 1) of the window's
// own area (frame excluded, as the restore applies it) under section
// "WinPos" of AppIniName. A failed write shows "Nach <iniFileName> konnte nicht
// geschrieben werden!..." through Tz_ShowMessage and returns normally.
void SaveWindowPos(QWidget* form, const std::string& iniFileName, const std::string& key);
// Reads "WinPos"/key from iniFileName and applies bounds and, when restoreState is
// true, the state (1 normal, 2 minimised, 3 maximised). False when there is no value
// (the caller then centres the form). A value whose five fields are not all numbers
// changes nothing but still returns true, so the form keeps its own place.
bool RestoreWindowPos(QWidget* form, const std::string& iniFileName, const std::string& key, bool restoreState);
// The same, applying only left and top and keeping the form's size.
bool RestoreWindowLeftTopPos(QWidget* form, const std::string& iniFileName, const std::string& key, bool restoreState);

// Name of the dynamic int property that stands for a control's help context: the
// control's font size offset in points over ScreenFontSize.
inline constexpr const char* TzHelpContextProperty = "helpContext";
// Sets face and size of every control on the form by its kind (edit fields, combo
// boxes, text edits, tables and the folder tree: fontName, bold as asked; list
// boxes, tree views and panels (exact QFrame): fontName; labels, buttons, check and
// radio boxes, spin boxes, header views, tool bars: "Arial"). Size = ScreenFontSize
// + help context. Empty fontName = "Arial"; text from "[" on is dropped.
void SetFontSize(QWidget* form, bool bold, const std::string& fontName);

// FitStrLen measured with the given font metrics.
std::string FitStrLen(int maxWidth, const QFontMetrics& metrics, const std::string& s);
