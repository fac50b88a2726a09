// Small builders for the fixed-geometry controls of our dialogs.
#pragma once

#include <QLabel>

// A word-wrapped, top-left aligned text at a designed place.
inline QLabel* MakeText(QWidget* parent, const QString& text, int x, int y, int w, int h)
{
    auto* l = new QLabel(text, parent);
    l->setWordWrap(true);
    l->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    l->setGeometry(x, y, w, h);
    return l;
}
