#include "ripstation/activationrule.h"

bool ActivationRule::shown()
{
    if (m_shown)
        return false;
    m_shown = true;
    m_lastOfOurs = Focus::MainWindow;
    return true;
}

bool ActivationRule::focusChanged(Focus now)
{
    if (!m_shown || now == Focus::MessageBox || now == Focus::OtherProgram)
        return false;
    // Our other windows are modal: the main window can only have the focus
    // after one of them once that one has gone, even if another program had
    // the focus in between.
    const bool otherWindowWent = now == Focus::MainWindow && m_lastOfOurs == Focus::OtherWindow;
    m_lastOfOurs = now;
    return otherWindowWent;
}
