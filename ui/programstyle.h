#pragma once

#include <QProxyStyle>

// The programs' style: the application's own, drawing as it does, except
// that the menu bar's overflow button reads its picture when it is first
// drawn instead of when it is made. The menu bar makes that button, hidden,
// with every window's menu, and Qt reads such a picture only after it has
// loaded every image plugin installed (GIF, ICO, JPEG, ...) to ask each
// whether it reads the file: more than half a millisecond at start-up for a
// button that a window's one-line menu never shows.
class ProgramStyle : public QProxyStyle
{
    Q_OBJECT

public:
    // Wraps a fresh instance of the application's current style.
    ProgramStyle();

    QIcon standardIcon(StandardPixmap standardIcon, const QStyleOption *option = nullptr,
                       const QWidget *widget = nullptr) const override;
};

// Makes ProgramStyle the application's style. Call it after the
// QApplication is made, before the first window.
void useProgramStyle();

// The name of the style the application draws with, ProgramStyle's own
// base when that is the application's style.
QString applicationStyleName();
