/*
 * Runs the shared font pass, then turns its point sizes into pixels.
 */
#include "QfFonts.h"

#include "Tz_winpos.h"

#include <QWidget>

void Qf_SetFontSize(QWidget* form, bool bold, const char* fontName)
{
    SetFontSize(form, bold, fontName);
    for (QWidget* w : form->findChildren<QWidget*>()) {
        if (!w->testAttribute(Qt::WA_SetFont))
            continue;
        QFont f = w->font();
        // pointSize() is -1 for a font already sized in pixels, which stays as is.
        if (f.pointSize() > 0) {
            f.setPixelSize(f.pointSize());
            w->setFont(f);
        }
    }
}
