/*
 * Supplies the list pictures and the small status and button pictures as pixmaps. Each request
 * goes first to ThemePixmap, which tries icon names in the desktop theme; a null pixmap from it
 * sends the caller to the Draw helpers or its own painter code. TzImageList does this once per
 * picture in its constructor and keeps the results for Draw, while the Tz_ functions look up or
 * paint anew on each call. QPixmap needs the application object, so none of this may run before
 * that exists.
 */
#include "QfImages.h"

#include <QIcon>
#include <QPainter>
#include <QPainterPath>

#include <initializer_list>

namespace {

// Qt looks in "hicolor" only when no desktop session names a theme; the icons the
// program asks for are in the common desktop theme.
void EnsureIconTheme()
{
    // Set on the first lookup, before any fromTheme call, so the fallback name is in place and
    // chosen once.
    static bool done = false;
    if (done)
        return;
    done = true;
    if (QIcon::fallbackThemeName().isEmpty() || QIcon::fallbackThemeName() == QLatin1String("hicolor"))
        QIcon::setFallbackThemeName(QStringLiteral("Adwaita"));
}

// The first name that yields a non-null pixmap wins, so the order of names is the order of
// preference. An icon can exist and still render to nothing, hence the second check; the null
// pixmap at the end tells the caller to draw.
QPixmap ThemePixmap(std::initializer_list<const char*> names, int size, QIcon::Mode mode = QIcon::Normal)
{
    EnsureIconTheme();
    for (const char* n : names) {
        const QIcon icon = QIcon::fromTheme(QLatin1String(n));
        if (!icon.isNull()) {
            QPixmap pm = icon.pixmap(size, size, mode);
            if (!pm.isNull())
                return pm;
        }
    }
    return {};
}

QPixmap Canvas(int size)
{
    QPixmap pm(size, size);
    // A new QPixmap has undefined contents; without the fill the unpainted parts would show
    // garbage.
    pm.fill(Qt::transparent);
    return pm;
}

// Outlines lie on half coordinates because a one-pixel pen is centred on its path: x = 3.5 covers
// exactly the column from 3 to 4 and stays sharp under antialiasing. An invalid band colour, the
// default QColor, leaves the page plain.
void DrawDocument(QPainter& p, const QColor& band, const QString& mark = {})
{
    p.setPen(QColor(90, 90, 90));
    p.setBrush(Qt::white);
    QPainterPath page;
    page.moveTo(3.5, 1.5);
    page.lineTo(10.5, 1.5);
    page.lineTo(13.5, 4.5);
    page.lineTo(13.5, 14.5);
    page.lineTo(3.5, 14.5);
    page.closeSubpath();
    p.drawPath(page);
    if (band.isValid())
        p.fillRect(QRectF(4, 9, 9, 5), band);
    if (!mark.isEmpty()) {
        QFont f = p.font();
        f.setPixelSize(5);
        f.setBold(true);
        p.setFont(f);
        p.setPen(Qt::white);
        p.drawText(QRectF(4, 9, 9, 5), Qt::AlignCenter, mark);
    }
}

void DrawFolder(QPainter& p, const QColor& fill, bool open)
{
    p.setPen(fill.darker(160));
    p.setBrush(fill.darker(115));
    p.drawRect(QRectF(1.5, 3.5, 6, 3));
    p.setBrush(fill);
    if (open) {
        QPolygonF poly{{1.5, 5.5}, {12.5, 5.5}, {14.5, 13.5}, {3.5, 13.5}};
        p.drawPolygon(poly);
    } else {
        p.drawRect(QRectF(1.5, 5.5, 13, 8));
    }
}

void DrawDrive(QPainter& p, const QColor& body, bool round)
{
    p.setPen(QColor(60, 60, 60));
    p.setBrush(body);
    if (round) {
        p.drawEllipse(QRectF(1.5, 1.5, 13, 13));
        p.setBrush(Qt::white);
        p.drawEllipse(QRectF(6, 6, 4, 4));
    } else {
        p.drawRect(QRectF(1.5, 5.5, 13, 6));
        p.fillRect(QRectF(11, 8, 2, 2), QColor(40, 200, 40));
    }
}

void DrawNetwork(QPainter& p)
{
    p.setPen(QColor(40, 40, 40));
    p.setBrush(QColor(120, 160, 220));
    p.drawRect(QRectF(1.5, 1.5, 5, 4));
    p.drawRect(QRectF(9.5, 1.5, 5, 4));
    p.drawRect(QRectF(5.5, 10.5, 5, 4));
    p.drawLine(QPointF(4, 6), QPointF(8, 10));
    p.drawLine(QPointF(12, 6), QPointF(8, 10));
}

QPixmap DrawnPicture(int index)
{
    QPixmap pm = Canvas(16);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    switch (index) {
    case picFolder:
        DrawFolder(p, QColor(250, 210, 60), false);
        break;
    case picFolderOpen:
        DrawFolder(p, QColor(230, 70, 60), true);
        break;
    case picNetwork:
        DrawNetwork(p);
        break;
    case picDisk:
        DrawDrive(p, QColor(190, 190, 190), false);
        break;
    case picNetDrive:
        DrawDrive(p, QColor(190, 190, 190), false);
        // The box ends at y = 11.5, so this stem below it is what tells the network drive from the
        // disk.
        p.drawLine(QPointF(8, 12), QPointF(8, 15));
        break;
    case picOptical:
        DrawDrive(p, QColor(215, 215, 235), true);
        break;
    case picText:
        DrawDocument(p, {});
        p.setPen(QColor(120, 120, 120));
        // Gives four text lines, at y = 5, 7, 9 and 11.
        for (int y = 5; y <= 12; y += 2)
            p.drawLine(5, y, 12, y);
        break;
    case picProgram:
        p.setPen(QColor(40, 40, 40));
        p.setBrush(Qt::white);
        p.drawRect(QRectF(1.5, 2.5, 13, 11));
        p.fillRect(QRectF(2, 3, 12, 3), QColor(40, 90, 190));
        break;
    case picArchive:
        p.setPen(QColor(110, 70, 20));
        p.setBrush(QColor(205, 160, 90));
        p.drawRect(QRectF(2.5, 4.5, 11, 9));
        p.drawLine(QPointF(8, 4.5), QPointF(8, 13.5));
        break;
    case picPicture:
        p.setPen(QColor(60, 60, 60));
        p.setBrush(QColor(150, 200, 250));
        p.drawRect(QRectF(1.5, 2.5, 13, 11));
        p.setBrush(QColor(60, 160, 60));
        p.drawPolygon(QPolygonF{{2, 13}, {7, 7}, {11, 13}});
        break;
    case picPdf:
        DrawDocument(p, QColor(200, 30, 30), QStringLiteral("PDF"));
        break;
    // picBlank and any unlisted index get the empty page.
    default:
        DrawDocument(p, {});
        break;
    }
    return pm;
}

} // namespace

TzImageList::TzImageList()
{
    // Freedesktop names, best first, per picture.
    static const std::initializer_list<const char*> names[picCount] = {
        {"text-x-generic-template"},
        {"folder"},
        {"folder-open"},
        {"network-workgroup"},
        {"drive-harddisk"},
        {"folder-remote"},
        {"drive-optical"},
        {"text-x-generic"},
        {"application-x-executable"},
        {"package-x-generic", "application-x-archive"},
        {"image-x-generic"},
        {"application-pdf"},
    };
    // The position in names is the enum value, so both lists must keep the same order. An enum
    // entry added without a name leaves an empty list at the end, which finds nothing and falls to
    // DrawnPicture.
    for (int i = 0; i < picCount; ++i) {
        QPixmap pm = ThemePixmap(names[i], 16);
        m_pics.push_back(pm.isNull() ? DrawnPicture(i) : pm);
    }
}

void TzImageList::Draw(QPainter& painter, int x, int y, int index, bool enabled) const
{
    if (index < 0 || index >= Count())
        return;
    const QPixmap& pm = m_pics[size_t(index)];
    if (enabled) {
        painter.drawPixmap(QRect(x, y, 16, 16), pm);
    } else {
        // save and restore keep the 0.4 opacity from spilling into whatever the caller paints
        // next.
        painter.save();
        painter.setOpacity(0.4);
        painter.drawPixmap(QRect(x, y, 16, 16), pm);
        painter.restore();
    }
}

QPixmap Tz_StatusPicture(TzStatusPicture which)
{
    // Two flags cover the four values: GlobeGrey sets both, CompBlue neither. Grey asks the theme
    // icon for its disabled look, or picks the grey pen and brush below.
    const bool grey = which == TzStatusPicture::CompGrey || which == TzStatusPicture::GlobeGrey;
    const bool globe = which == TzStatusPicture::GlobeGrey || which == TzStatusPicture::GlobeBlue;
    const QIcon::Mode mode = grey ? QIcon::Disabled : QIcon::Normal;
    QPixmap pm = globe ? ThemePixmap({"applications-internet", "network-workgroup"}, 15, mode)
                       : ThemePixmap({"computer"}, 15, mode);
    if (!pm.isNull())
        return pm;
    pm = Canvas(15);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor c = grey ? QColor(150, 150, 150) : QColor(40, 100, 220);
    p.setPen(c.darker(140));
    p.setBrush(c.lighter(130));
    if (globe) {
        p.drawEllipse(QRectF(1.5, 1.5, 12, 12));
        p.drawLine(QPointF(1.5, 7.5), QPointF(13.5, 7.5));
        p.drawEllipse(QRectF(4.5, 1.5, 6, 12));
    } else {
        p.drawRect(QRectF(1.5, 1.5, 12, 8));
        p.drawLine(QPointF(7.5, 9.5), QPointF(7.5, 12.5));
        p.drawLine(QPointF(4, 13.5), QPointF(11, 13.5));
    }
    return pm;
}

QPixmap Tz_FolderUpPicture()
{
    QPixmap pm = ThemePixmap({"go-up"}, 14);
    if (!pm.isNull())
        return pm;
    pm = Canvas(14);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setBrush(QColor(40, 40, 40));
    p.setPen(Qt::NoPen);
    p.drawPolygon(QPolygonF{{7, 2}, {12, 8}, {9, 8}, {9, 12}, {5, 12}, {5, 8}, {2, 8}});
    return pm;
}

QPixmap Tz_FolderChoosePicture()
{
    QPixmap pm = ThemePixmap({"folder-open", "folder"}, 14);
    if (!pm.isNull())
        return pm;
    // DrawFolder reaches x = 14.5, which a 14-pixel canvas would cut off, so the drawn version is
    // 16 wide.
    pm = Canvas(16);
    QPainter p(&pm);
    DrawFolder(p, QColor(250, 210, 60), true);
    return pm;
}
