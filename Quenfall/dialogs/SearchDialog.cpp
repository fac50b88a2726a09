/*
 * One class serves as find and as replace dialog: the constructor's flag decides which controls
 * are created, and the pointers of the replace-only ones stay null in the find dialog. It does no
 * searching itself. The buttons emit findNext, replaceOne or replaceAll, and the receiver fetches
 * the current input through Options().
 */
#include "SearchDialog.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

Tf_SearchDialog::Tf_SearchDialog(bool replace, QWidget* parent) : QDialog(parent)
{
    setObjectName(replace ? QStringLiteral("ReplaceDialog") : QStringLiteral("FindDialog"));
    setWindowTitle(replace ? QStringLiteral("Ersetzen") : QStringLiteral("Suchen"));
    setModal(false);

    auto* fields = new QFormLayout;
    edFind = new QLineEdit(this);
    edFind->setObjectName(QStringLiteral("edFind"));
    fields->addRow(QStringLiteral("&Suchen nach:"), edFind);
    // Leaves edReplace null in the find dialog, which Options() relies on.
    if (replace) {
        edReplace = new QLineEdit(this);
        edReplace->setObjectName(QStringLiteral("edReplace"));
        fields->addRow(QStringLiteral("Ersetzen &durch:"), edReplace);
    }

    auto* options = new QVBoxLayout;
    cbMatchCase = new QCheckBox(QStringLiteral("&Groß-/Kleinschreibung beachten"), this);
    cbMatchCase->setObjectName(QStringLiteral("cbMatchCase"));
    cbWholeWord = new QCheckBox(QStringLiteral("Nur ganzes W&ort"), this);
    cbWholeWord->setObjectName(QStringLiteral("cbWholeWord"));
    options->addWidget(cbMatchCase);
    options->addWidget(cbWholeWord);
    if (replace) {
        cbPrompt = new QCheckBox(QStringLiteral("Bei jedem Ersetzen &nachfragen"), this);
        cbPrompt->setObjectName(QStringLiteral("cbPrompt"));
        options->addWidget(cbPrompt);
    }
    auto* direction = new QGroupBox(QStringLiteral("Richtung"), this);
    direction->setObjectName(QStringLiteral("gbDirection"));
    auto* dirLayout = new QHBoxLayout(direction);
    rbUp = new QRadioButton(QStringLiteral("&Aufwärts"), direction);
    rbUp->setObjectName(QStringLiteral("rbUp"));
    rbDown = new QRadioButton(QStringLiteral("A&bwärts"), direction);
    rbDown->setObjectName(QStringLiteral("rbDown"));
    // Both buttons have the group box as parent, so checking one clears the other. One of them is
    // checked from the start, which is why Options() needs to read only rbUp.
    rbDown->setChecked(true);
    dirLayout->addWidget(rbUp);
    dirLayout->addWidget(rbDown);

    auto* optionRow = new QHBoxLayout;
    optionRow->addLayout(options);
    optionRow->addWidget(direction);

    auto* left = new QVBoxLayout;
    left->addLayout(fields);
    left->addLayout(optionRow);
    left->addStretch(1);

    auto* buttons = new QVBoxLayout;
    bnFindNext = new QPushButton(QStringLiteral("&Weitersuchen"), this);
    bnFindNext->setObjectName(QStringLiteral("bnFindNext"));
    bnFindNext->setDefault(true);
    buttons->addWidget(bnFindNext);
    if (replace) {
        bnReplace = new QPushButton(QStringLiteral("&Ersetzen"), this);
        bnReplace->setObjectName(QStringLiteral("bnReplace"));
        bnReplaceAll = new QPushButton(QStringLiteral("A&lle ersetzen"), this);
        bnReplaceAll->setObjectName(QStringLiteral("bnReplaceAll"));
        buttons->addWidget(bnReplace);
        buttons->addWidget(bnReplaceAll);
    }
    bnCancel = new QPushButton(QStringLiteral("Abbrechen"), this);
    bnCancel->setObjectName(QStringLiteral("bnCancel"));
    buttons->addWidget(bnCancel);
    buttons->addStretch(1);

    auto* layout = new QHBoxLayout(this);
    layout->addLayout(left, 1);
    layout->addLayout(buttons);

    connect(edFind, &QLineEdit::textChanged, this, &Tf_SearchDialog::UpdateButtons);
    // Signal to signal: the click is passed on without closing the dialog, so the search can be
    // repeated.
    connect(bnFindNext, &QPushButton::clicked, this, &Tf_SearchDialog::findNext);
    if (replace) {
        connect(bnReplace, &QPushButton::clicked, this, &Tf_SearchDialog::replaceOne);
        connect(bnReplaceAll, &QPushButton::clicked, this, &Tf_SearchDialog::replaceAll);
    }
    connect(bnCancel, &QPushButton::clicked, this, &QDialog::reject);
    // The field is still empty and has sent no textChanged, so the buttons have to be disabled by
    // this first call.
    UpdateButtons();
}

TzSearchOptions Tf_SearchDialog::Options() const
{
    TzSearchOptions o;
    o.text = edFind->text();
    // In the find dialog replaceWith stays an empty string.
    if (edReplace)
        o.replaceWith = edReplace->text();
    o.matchCase = cbMatchCase->isChecked();
    o.wholeWord = cbWholeWord->isChecked();
    o.up = rbUp->isChecked();
    // The pointer is tested first because the find dialog has no such box; the option is then
    // false.
    o.promptOnReplace = cbPrompt && cbPrompt->isChecked();
    return o;
}

void Tf_SearchDialog::SetSearchText(const QString& text)
{
    // A changed text sends textChanged, so UpdateButtons runs without being called here.
    edFind->setText(text);
    // With everything selected, typing replaces the suggested text at once.
    edFind->selectAll();
    edFind->setFocus();
}

void Tf_SearchDialog::UpdateButtons()
{
    // Nothing to search for: nothing to run.
    const bool any = !edFind->text().isEmpty();
    // Only an empty field disables the buttons; a single blank counts as text to search for.
    bnFindNext->setEnabled(any);
    // One test covers both buttons, since the constructor creates them together or not at all.
    if (bnReplace) {
        bnReplace->setEnabled(any);
        bnReplaceAll->setEnabled(any);
    }
}
