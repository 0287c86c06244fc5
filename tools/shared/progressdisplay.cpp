/*
 * Passes the clock's reading to the bar and writes whatever text it returns to standard output.
 */
#include "tools/shared/progressdisplay.h"

#include <cstdio>

namespace tools {

namespace {

void print(const QString &text)
{
    if (text.isEmpty())
        return;
    std::fputs(text.toLocal8Bit().constData(), stdout);
    // A terminal redraw has no line break, so unflushed it could sit in the buffer unseen.
    std::fflush(stdout);
}

} // namespace

ProgressDisplay::ProgressDisplay() { m_clock.start(); }

void ProgressDisplay::show(double done, double total) { print(m_bar.update(done, total, seconds())); }

void ProgressDisplay::close() { print(m_bar.close()); }

double ProgressDisplay::seconds() const { return double(m_clock.nsecsElapsed()) / 1e9; }

} // namespace tools
