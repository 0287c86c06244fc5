#pragma once

#include <QString>

#include <functional>

class QWidget;

// The programs' one message box: a text, one OK button, the program's title.
namespace messagebox {

// "Ripstation" in the main program, "Ripstation vB Setup" in the setup
// program; each program sets it at start.
void setProgramTitle(const QString &title);

// Shows the text modally over the active window and returns when the user
// has pressed OK.
void show(const QString &text, QWidget *parent = nullptr);

// Replaces the box, for tests: the handler gets the title and the text and
// stands for the user pressing OK. An empty handler brings the box back.
using Handler = std::function<void(const QString &title, const QString &text)>;
void setHandler(Handler handler);

} // namespace messagebox
