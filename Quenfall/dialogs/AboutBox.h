// The about box: the program's name, version and build date.
#pragma once

#include <QDialog>

class Tf_QuenfallInfo : public QDialog {
    Q_OBJECT
public:
    explicit Tf_QuenfallInfo(QWidget* parent = nullptr);

    // "22.02.2024" from the compiler's build date.
    static QString BuildDate();
};
