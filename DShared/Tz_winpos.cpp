#include "Tz_winpos.h"

#include "IdText.h"
#include "Tz_dialogs.h"
#include "Tz_ini.h"
#include "Tz_system.h"
#include "Tz_text.h"

#include <QAbstractButton>
#include <QAbstractSpinBox>
#include <QComboBox>
#include <QFileSystemModel>
#include <QFontMetrics>
#include <QFrame>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPlainTextEdit>
#include <QTableView>
#include <QTextEdit>
#include <QToolBar>
#include <QTreeView>
#include <QWidget>

#include <climits>

namespace {

constexpr const char* Section = "WinPos";

bool ToInt(const std::string& s, int& out)
{
    long long v = 0;
    if (!IdTryStrToInt64(s, v) || v < INT_MIN || v > INT_MAX)
        return false;
    out = int(v);
    return true;
}

// Reads the five placement fields; false when there is no value at all. ok tells
// whether all five are numbers.
bool ReadPlacement(const std::string& iniFileName, const std::string& key, int (&f)[5], bool& ok)
{
    std::string value = TzIniFile(iniFileName).ReadString(Section, key, "");
    if (GetFieldsCount('^', value) == 0)
        return false;
    ok = true;
    for (int i = 0; i < 5 && ok; ++i)
        ok = ToInt(GetFieldStr('^', value, i + 1), f[i]);
    return true;
}

void ApplyState(QWidget* form, int code)
{
    Qt::WindowStates s = form->windowState() & ~(Qt::WindowMinimized | Qt::WindowMaximized | Qt::WindowFullScreen);
    switch (code) {
    case 1:
        form->setWindowState(s);
        break;
    case 2:
        form->setWindowState(s | Qt::WindowMinimized);
        break;
    case 3:
        form->setWindowState(s | Qt::WindowMaximized);
        break;
    default:
        break;
    }
}

} // namespace

void SaveWindowPos(QWidget* form, const std::string& iniFileName, const std::string& key)
{
    if (!form)
        return;
    int state = form->isMaximized() ? 3 : 1;
    // The window's own area, without the frame: the frame is the window manager's
    // and unknown before the window is shown, so storing it would move the window by
    // the title bar on every start.
    QRect r = form->geometry();
    // A maximised or minimised window keeps the bounds it returns to, so a restored
    // window does not come back screen-sized when the user leaves the maximised state.
    if ((form->isMaximized() || form->isMinimized()) && form->normalGeometry().isValid())
        r = form->normalGeometry();
    std::string value = std::to_string(r.left()) + "^" + std::to_string(r.top()) + "^" +
                        std::to_string(r.left() + r.width()) + "^" + std::to_string(r.top() + r.height()) + "^" +
                        std::to_string(state) + "^";
    TzIniFile ini(AppIniName);
    bool written = ini.WriteString(Section, key, value) && ini.UpdateFile();
    if (!written)
        Tz_ShowMessage(QString::fromUtf8("Nach ") + QString::fromStdString(iniFileName) +
                           QString::fromUtf8(" konnte nicht geschrieben werden!\r\r"
                                             "Möglicherweise bestehen keine Schreibrechte des Anwenders."),
                       form);
}

bool RestoreWindowPos(QWidget* form, const std::string& iniFileName, const std::string& key, bool restoreState)
{
    int f[5] = {};
    bool ok = false;
    if (!form || !ReadPlacement(iniFileName, key, f, ok))
        return false;
    if (!ok)
        return true; // garbage: the form keeps the place it has
    QSize size = form->size();
    if (f[2] - f[0] > 0 && f[3] - f[1] > 0)
        size = QSize(f[2] - f[0], f[3] - f[1]);
    form->setGeometry(QRect(QPoint(f[0], f[1]), size));
    if (restoreState)
        ApplyState(form, f[4]);
    return true;
}

bool RestoreWindowLeftTopPos(QWidget* form, const std::string& iniFileName, const std::string& key, bool restoreState)
{
    int f[5] = {};
    bool ok = false;
    if (!form || !ReadPlacement(iniFileName, key, f, ok))
        return false;
    if (!ok)
        return true;
    form->setGeometry(QRect(QPoint(f[0], f[1]), form->size()));
    if (restoreState)
        ApplyState(form, f[4]);
    return true;
}

namespace {

enum class FontKind { Other, FaceAndStyle, FaceOnly, Arial };

FontKind KindOf(QWidget* w)
{
    if (qobject_cast<QLabel*>(w))
        return FontKind::Arial;
    if (qobject_cast<QLineEdit*>(w) || qobject_cast<QComboBox*>(w) || qobject_cast<QTextEdit*>(w) ||
        qobject_cast<QPlainTextEdit*>(w) || qobject_cast<QTableView*>(w))
        return FontKind::FaceAndStyle;
    if (auto* tree = qobject_cast<QTreeView*>(w)) // the folder tree shows the file system
        return qobject_cast<QFileSystemModel*>(tree->model()) ? FontKind::FaceAndStyle : FontKind::FaceOnly;
    if (qobject_cast<QListView*>(w))
        return FontKind::FaceOnly;
    if (qobject_cast<QAbstractButton*>(w) || qobject_cast<QAbstractSpinBox*>(w) || qobject_cast<QHeaderView*>(w) ||
        qobject_cast<QToolBar*>(w))
        return FontKind::Arial;
    if (w->metaObject() == &QFrame::staticMetaObject) // a panel
        return FontKind::FaceOnly;
    return FontKind::Other;
}

void ApplyFonts(QWidget* parent, bool bold, const QString& face)
{
    for (QObject* child : parent->children()) {
        auto* w = qobject_cast<QWidget*>(child);
        if (!w || w->isWindow())
            continue;
        FontKind kind = KindOf(w);
        if (kind != FontKind::Other) {
            QFont font = w->font();
            font.setFamily(kind == FontKind::Arial ? QStringLiteral("Arial") : face);
            if (kind == FontKind::FaceAndStyle)
                font.setBold(bold);
            int size = ScreenFontSize + w->property(TzHelpContextProperty).toInt();
            if (size > 0)
                font.setPointSize(size);
            w->setFont(font);
        }
        // Controls own their inner widgets (viewports, inner edits), which follow them;
        // panels and plain containers hold further controls.
        if (kind == FontKind::Other || w->metaObject() == &QFrame::staticMetaObject)
            ApplyFonts(w, bold, face);
    }
}

} // namespace

void SetFontSize(QWidget* form, bool bold, const std::string& fontName)
{
    if (!form)
        return;
    std::string name = fontName.empty() ? std::string("Arial") : fontName;
    if (name.find('[') != std::string::npos)
        name = name.substr(0, name.find('['));
    if (name.empty())
        name = "Arial";
    ApplyFonts(form, bold, QString::fromStdString(name));
}

std::string FitStrLen(int maxWidth, const QFontMetrics& metrics, const std::string& s)
{
    return FitStrLen(
        maxWidth, [&metrics](const std::string& t) { return metrics.horizontalAdvance(QString::fromUtf8(t)); }, s);
}
