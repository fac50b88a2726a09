/*
 * Lays out the program's info dialog: name, version, build date, maker and an Ok button that
 * accepts it. Help context first, font pass second, bold last is the order the constructor relies
 * on.
 */
#include "AboutBox.h"

#include "QfFonts.h"
#include "Tz_winpos.h"

#include <QDate>
#include <QLabel>
#include <QLocale>
#include <QPushButton>

#ifndef QF_VERSION
#define QF_VERSION "5.1"
#endif

Tf_QuenfallInfo::Tf_QuenfallInfo(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("f_QuenfallInfo"));
    setWindowTitle(QStringLiteral("Info"));
    setFixedSize(340, 190);

    auto* name = new QLabel(QStringLiteral("Quenfall"), this);
    name->setObjectName(QStringLiteral("lbName"));
    // Read by the font pass below, so it must be set before it: the name comes out 10 larger than
    // the base size.
    name->setProperty(TzHelpContextProperty, 10);
    name->setAlignment(Qt::AlignCenter);
    name->setGeometry(10, 14, 320, 44);

    auto* version = new QLabel(QStringLiteral("Version %1").arg(QLatin1String(QF_VERSION)), this);
    version->setObjectName(QStringLiteral("lbVersion"));
    version->setAlignment(Qt::AlignCenter);
    version->setGeometry(10, 66, 320, 22);

    auto* built = new QLabel(QStringLiteral("Erstellt am %1").arg(BuildDate()), this);
    built->setObjectName(QStringLiteral("lbBuildDate"));
    built->setAlignment(Qt::AlignCenter);
    built->setGeometry(10, 92, 320, 22);

    auto* maker = new QLabel(QStringLiteral("Morvane"), this);
    maker->setObjectName(QStringLiteral("lbMaker"));
    maker->setAlignment(Qt::AlignCenter);
    maker->setGeometry(10, 116, 320, 22);

    auto* ok = new QPushButton(QStringLiteral("Ok"), this);
    ok->setObjectName(QStringLiteral("bnOk"));
    ok->setGeometry(128, 150, 85, 28);
    ok->setDefault(true);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);

    Qf_SetFontSize(this);
    // Bold is added to the font the pass has set; done earlier, the pass could override it.
    QFont f = name->font();
    f.setBold(true);
    name->setFont(f);
}

// simplified() cuts the padding to one blank, so a date such as "Feb 2 2024" matches the format
// and gives 02.02.2024. The date is when this source was compiled.
QString Tf_QuenfallInfo::BuildDate()
{
    // __DATE__ is "Feb 22 2024" (day padded with a blank) in every locale.
    const QDate d = QLocale::c().toDate(QString::fromLatin1(__DATE__).simplified(), QStringLiteral("MMM d yyyy"));
    return d.isValid() ? d.toString(QStringLiteral("dd.MM.yyyy")) : QString::fromLatin1(__DATE__);
}
