/*
 * Masks password fields with a star by giving the line edit its own proxy style.
 */
#include "QfPassword.h"

#include <QLineEdit>
#include <QProxyStyle>

namespace {

class StarMaskStyle : public QProxyStyle {
public:
    int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                  QStyleHintReturn* ret) const override
    {
        if (hint == QStyle::SH_LineEdit_PasswordCharacter)
            return '*';
        return QProxyStyle::styleHint(hint, option, widget, ret);
    }
};

} // namespace

void Qf_MakeStarPassword(QLineEdit* edit, int maxLength)
{
    edit->setEchoMode(QLineEdit::Password);
    edit->setMaxLength(maxLength);
    auto* style = new StarMaskStyle;
    // setStyle takes no ownership, so the field as parent deletes the style along with itself.
    style->setParent(edit);
    edit->setStyle(style);
}
