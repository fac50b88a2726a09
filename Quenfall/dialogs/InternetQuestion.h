// The question before connecting: is the internet reached by dial-up or by LAN/proxy?
#pragma once

#include <QDialog>

class QCheckBox;
class QPushButton;
class QRadioButton;

class Tf_InternetQuestion : public QDialog {
    Q_OBJECT
public:
    explicit Tf_InternetQuestion(QWidget* parent = nullptr);

    void FormCreate();
    void bnOkClick();

    QRadioButton* rbDFUE = nullptr;
    QRadioButton* rbLAN = nullptr;
    QCheckBox* cbInternetQuestion = nullptr;
    QPushButton* bnOk = nullptr;
    QPushButton* bnCancel = nullptr;

protected:
    void showEvent(QShowEvent* event) override;
};
