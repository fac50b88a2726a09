// The builders of our dialogs' controls: one way to make each kind.
#pragma once

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRect>

#include <type_traits>

// A control with its object name (what tests and the accessibility tree find it by),
// its caption and its designed place (an empty rectangle: a layout places it later).
// Push buttons never make themselves the default button.
template <class W>
W* MakeControl(QWidget* parent, const QString& name, const QString& text = {}, const QRect& at = {})
{
    auto* w = new W(parent);
    w->setObjectName(name);
    if constexpr (requires { w->setText(text); }) {
        if (!text.isEmpty())
            w->setText(text);
    }
    if constexpr (std::is_base_of_v<QPushButton, W>)
        w->setAutoDefault(false);
    if (at.isValid())
        w->setGeometry(at);
    return w;
}

// A word-wrapped, top-left aligned text at a designed place.
inline QLabel* MakeText(QWidget* parent, const QString& text, int x, int y, int w, int h)
{
    auto* l = new QLabel(text, parent);
    l->setWordWrap(true);
    l->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    l->setGeometry(x, y, w, h);
    return l;
}

// An input field with its caption in front; the caption ("<name>Label") names the
// field for screen readers too. label receives the caption when asked for.
inline QLineEdit* MakeField(QWidget* parent, const QString& name, const QString& caption, const QRect& labelAt,
                            const QRect& editAt, QLabel** label = nullptr)
{
    QLabel* l = MakeControl<QLabel>(parent, name + QStringLiteral("Label"), caption, labelAt);
    auto* ed = MakeControl<QLineEdit>(parent, name, {}, editAt);
    l->setBuddy(ed);
    if (label)
        *label = l;
    return ed;
}
