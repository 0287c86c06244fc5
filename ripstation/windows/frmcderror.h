#pragma once

#include <QDialog>

class QLabel;
class QPushButton;

// The CD error window: the CD check found no audio CD in the configured
// drive. "&Ok" gives up the selection and stays in the program, "E&xit
// program" ends it. The window only says which; the main window carries it
// out. Closing it by its close box does neither.
class FrmCDerror : public QDialog
{
    Q_OBJECT

public:
    explicit FrmCDerror(QWidget *parent = nullptr);

signals:
    // "&Ok" was pressed: the selection goes, then the window closes.
    void selectionGivenUp();
    // "E&xit program" was pressed: the program ends at once.
    void exitChosen();

private:
    void placeWindow();

    QLabel *m_messageLabel = nullptr;
    QPushButton *m_okButton = nullptr;
    QPushButton *m_exitButton = nullptr;
};
