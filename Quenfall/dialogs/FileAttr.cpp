/*
 * Shows a server file's permissions as nine check boxes and turns them back into three octal
 * digits. SetPermissionText checks the server's text with Qf_IsUnixPermissionText and sets the
 * boxes; ModeText reads them back. A partly ticked box means "not known", and while one is left
 * ModeText is empty and UpdateOk keeps "Ok" disabled. Box gives the order shared by these loops:
 * owner, group, public, each with read, write, execute.
 */
#include "FileAttr.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>

#include <string_view>

// Checks the form only, character by character; SetPermissionText relies on it before it indexes
// into the text.
bool Qf_IsUnixPermissionText(const std::string& text)
{
    if (text.size() != 10)
        return false;
    const unsigned char type = static_cast<unsigned char>(text[0]);
    // A letter or "-" has to come first. This turns away a date such as "01-02-2024", which also
    // has ten characters.
    if (type != '-' && !(type >= 'a' && type <= 'z') && !(type >= 'A' && type <= 'Z'))
        return false;
    for (int g = 0; g < 3; ++g) {
        // Group g starts at 1 + 3 * g, after the type character: the second group (g = 1) is at 4,
        // 5 and 6.
        const char r = text[size_t(1 + 3 * g)];
        const char w = text[size_t(2 + 3 * g)];
        const char x = text[size_t(3 + 3 * g)];
        if ((r != 'r' && r != '-') || (w != 'w' && w != '-'))
            return false;
        if (std::string_view("xsStT-").find(x) == std::string_view::npos)
            return false;
    }
    return true;
}

namespace {

// Builds one framed row of three boxes and writes them to boxes[0] to boxes[2] as read, write,
// execute; boxes needs room for three. Object names are prefix plus right, such as "OwnerRead".
QGroupBox* MakeGroup(QWidget* parent, const QString& name, const QString& caption, int y, QCheckBox** boxes,
                     const QString& prefix)
{
    auto* g = new QGroupBox(caption, parent);
    g->setObjectName(name);
    g->setGeometry(10, y, 330, 56);
    const QString texts[3] = {QStringLiteral("Lesen"), QStringLiteral("Schreiben"), QStringLiteral("Ausführen")};
    const QString names[3] = {QStringLiteral("Read"), QStringLiteral("Write"), QStringLiteral("Execute")};
    for (int i = 0; i < 3; ++i) {
        boxes[i] = new QCheckBox(texts[i], g);
        boxes[i]->setObjectName(prefix + names[i]);
        boxes[i]->setGeometry(12 + 105 * i, 24, 100, 22);
    }
    return g;
}

} // namespace

TF_FileAttr::TF_FileAttr(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("F_FileAttr"));
    setWindowTitle(QStringLiteral("Dateiattribute anzeigen oder ändern..."));
    setFixedSize(350, 268);
    // A fixed-size dialog: no minimise or maximise buttons.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);

    lbFile = new QLabel(QStringLiteral("Dateiname"), this);
    lbFile->setObjectName(QStringLiteral("lbFile"));
    lbFile->setGeometry(12, 8, 326, 20);
    QPalette pal = lbFile->palette();
    pal.setColor(QPalette::WindowText, Qt::blue);
    lbFile->setPalette(pal);

    // One array serves all three groups, so its pointers have to be copied into the fields before
    // the next MakeGroup overwrites them.
    QCheckBox* boxes[3];
    gbOwner = MakeGroup(this, QStringLiteral("gbOwner"), QStringLiteral("  Besitzer Rechte (Owner)  "), 34, boxes,
                        QStringLiteral("Owner"));
    OwnerRead = boxes[0], OwnerWrite = boxes[1], OwnerExecute = boxes[2];
    gbGroup = MakeGroup(this, QStringLiteral("gbGroup"), QStringLiteral("  Gruppen Rechte (Group)  "), 96, boxes,
                        QStringLiteral("Group"));
    GroupRead = boxes[0], GroupWrite = boxes[1], GroupExecute = boxes[2];
    gbPublic = MakeGroup(this, QStringLiteral("gbPublic"), QStringLiteral("  Öffentliche Rechte (Public)  "), 158,
                         boxes, QStringLiteral("Public"));
    PublicRead = boxes[0], PublicWrite = boxes[1], PublicExecute = boxes[2];

    bnOk = new QPushButton(QStringLiteral("Ok"), this);
    bnOk->setObjectName(QStringLiteral("bnOk"));
    bnOk->setGeometry(150, 226, 90, 30);
    bnOk->setDefault(true);
    bnCancel = new QPushButton(QStringLiteral("Abbrechen"), this);
    bnCancel->setObjectName(QStringLiteral("bnCancel"));
    bnCancel->setGeometry(248, 226, 90, 30);
    connect(bnOk, &QPushButton::clicked, this, &QDialog::accept);
    connect(bnCancel, &QPushButton::clicked, this, &QDialog::reject);

    lbUnknown =
        new QLabel(QStringLiteral("Der Server nennt die jetzigen Rechte dieser Datei nicht. Geändert wird erst, "
                                  "wenn Sie alle neun Kästchen festgelegt haben."),
                   this);
    lbUnknown->setObjectName(QStringLiteral("lbUnknown"));
    lbUnknown->setWordWrap(true);
    // This place overlaps the buttons at y = 226; SetPermissionText moves them down whenever it
    // shows the label.
    lbUnknown->setGeometry(12, 218, 326, 44);
    lbUnknown->hide();
    for (int i = 0; i < 9; ++i) {
        // A click takes an unknown box to a set one; from then on it only toggles.
        connect(Box(i), &QCheckBox::clicked, this, [this, i] { Box(i)->setTristate(false); });
        // stateChanged also fires for changes made by code, while clicked comes only from the
        // user, so SetPermissionText doesn't end the unknown state by itself.
        connect(Box(i), &QCheckBox::stateChanged, this, [this] { UpdateOk(); });
    }
}

// Box i belongs to character 1 + i of the permission text, so the order must stay as it is. i has
// to be 0 to 8, and the nine fields must be set before the first call.
QCheckBox* TF_FileAttr::Box(int i) const
{
    QCheckBox* const boxes[9] = {OwnerRead,    OwnerWrite, OwnerExecute, GroupRead,    GroupWrite,
                                 GroupExecute, PublicRead, PublicWrite,  PublicExecute};
    return boxes[i];
}

void TF_FileAttr::UpdateOk() { bnOk->setEnabled(!ModeText().empty()); }

void TF_FileAttr::SetPermissionText(const std::string& text)
{
    const bool readable = Qf_IsUnixPermissionText(text);
    const char wanted[3] = {'r', 'w', 'x'};
    for (int i = 0; i < 9; ++i) {
        // Clear boxes for bits the server did not tell would send them as cleared.
        Box(i)->setTristate(!readable);
        // In "-rwxr-x---" box 5 compares text[6], an "x", with wanted[2] and is ticked; box 7
        // finds "-" instead of "w" and is cleared. An unreadable text is never indexed, so it may
        // be short or empty.
        Box(i)->setCheckState(!readable                              ? Qt::PartiallyChecked
                              : text[size_t(1 + i)] == wanted[i % 3] ? Qt::Checked
                                                                     : Qt::Unchecked);
    }
    lbUnknown->setVisible(!readable);
    // The note needs 42 more pixels: the height goes from 268 to 310 and the buttons from 226 to
    // 268. Both cases are set, so a later call can shrink the dialog again.
    setFixedSize(350, readable ? 268 : 310);
    bnOk->move(150, readable ? 226 : 268);
    bnCancel->move(248, readable ? 226 : 268);
    // Boxes that already had the wanted state send no stateChanged, so "Ok" is brought up to date
    // here in any case.
    UpdateOk();
}

std::string TF_FileAttr::ModeText() const
{
    for (int i = 0; i < 9; ++i)
        if (Box(i)->checkState() == Qt::PartiallyChecked)
            return {};
    const auto on = [](QCheckBox* b) { return b->checkState() == Qt::Checked; };
    // Read counts 4, write 2 and execute 1: "rwx" gives '7', "r-x" gives '5' and "---" gives '0'.
    const auto digit = [&on](QCheckBox* r, QCheckBox* w, QCheckBox* x) {
        return char('0' + (on(r) ? 4 : 0) + (on(w) ? 2 : 0) + (on(x) ? 1 : 0));
    };
    return {digit(OwnerRead, OwnerWrite, OwnerExecute), digit(GroupRead, GroupWrite, GroupExecute),
            digit(PublicRead, PublicWrite, PublicExecute)};
}
