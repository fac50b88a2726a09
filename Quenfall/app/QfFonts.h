// The windows were laid out for font sizes in points of 72 per inch, where a point is
// a pixel: a 12-point label fits its 18-pixel row. Qt counts points at the screen's
// resolution (96 per inch here), which would make every text a third larger than its
// place, so after the font pass the sizes are taken as pixels.
#pragma once

class QWidget;

// SetFontSize(form, bold, fontName), then every font size it set in points becomes
// the same number of pixels.
void Qf_SetFontSize(QWidget* form, bool bold = false, const char* fontName = "");
