#pragma once

#include <QDialog>

#include <array>

class QLabel;
class QPlainTextEdit;
class QPushButton;
class SSCommand;

// Opens the About window modally over `owner` and returns when it has been
// hidden (OK) or closed. The window is made at its first opening and kept:
// OK hides it with its page and scroll positions, so the next opening shows
// it as it was left; the close box destroys it, so the next opening starts
// anew on page 1.
void showAboutWindow(QWidget *owner);

// The About window of both programs: the manual in two read-only pages on
// top of each other, the page buttons whose yellow caption tells the page
// on display, OK, and Make File, which writes the manual into the current
// folder as a text file.
class FormAbout : public QDialog
{
    Q_OBJECT

public:
    explicit FormAbout(QWidget *owner = nullptr);

    // 1 or 2.
    int pageOnDisplay() const;
    void showPage(int page);

    // Writes the help text file into the current folder and says what came
    // of it; the window stays as it is.
    void makeFile();

    // The close box was used: the window is done with.
    bool wasClosed() const { return m_closed; }

public slots:
    // Escape puts the window away as OK does.
    void reject() override;

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    void createControls();
    void setFocusOrder();
    QPlainTextEdit *createPage(int page);

    std::array<QPlainTextEdit *, 2> m_pages{};    // pages 1 and 2
    std::array<SSCommand *, 2> m_pageButtons{}; // P.[1] and P.[2]
    QPushButton *m_okButton = nullptr;
    QLabel *m_titleLabel = nullptr;
    QPushButton *m_makeFileButton = nullptr;
    bool m_closed = false;
};
