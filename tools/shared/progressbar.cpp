#include "tools/shared/progressbar.h"

#include <algorithm>
#include <cmath>

#include <unistd.h>

namespace tools {

namespace {

constexpr int barWidth = 40;
constexpr double redrawInterval = 0.1; // seconds

} // namespace

ProgressBar::Output ProgressBar::standardOutput()
{
    return ::isatty(STDOUT_FILENO) == 1 ? Output::Terminal : Output::Log;
}

QString ProgressBar::line(double fraction, double speed)
{
    fraction = std::clamp(std::isnan(fraction) ? 0.0 : fraction, 0.0, 1.0);
    const int filled = int(std::floor(fraction * barWidth));
    const QString speedText = (speed > 0.0 && std::isfinite(speed)) ? QStringLiteral("%1").arg(speed, 5, 'f', 1)
                                                                    : QStringLiteral("  -.-");
    return QStringLiteral("[%1%2] %3%  %4x")
        .arg(QString(filled, u'#'), QString(barWidth - filled, u'.'))
        .arg(int(std::floor(fraction * 100.0)), 3)
        .arg(speedText);
}

QString ProgressBar::update(double done, double total, double elapsed)
{
    if (m_finished)
        return {};
    const double fraction = total > 0.0 ? done / total : 1.0;
    const bool last = fraction >= 1.0;
    // A rip updates once a sector: what is due is decided before the bar is
    // built, as most updates print nothing.
    const auto bar = [&] { return line(fraction, elapsed > 0.0 ? done / elapsed : 0.0); };

    if (m_output == Output::Log) {
        const int tenths = int(std::floor(std::clamp(fraction, 0.0, 1.0) * 10.0));
        if (tenths <= m_tenthsShown)
            return {};
        m_tenthsShown = tenths;
        m_finished = last;
        return bar() + u'\n';
    }

    if (!last && m_drawnAt >= 0.0 && elapsed - m_drawnAt < redrawInterval)
        return {};
    m_drawnAt = elapsed;
    const QString text = bar();
    m_width = std::max(m_width, text.size());
    m_open = !last;
    m_finished = last;
    // A faster or slower speed can make the bar shorter: blanks cover the rest.
    return u'\r' + text.leftJustified(m_width) + (last ? QStringLiteral("\n") : QString());
}

QString ProgressBar::close()
{
    if (!m_open)
        return {};
    m_open = false;
    return QStringLiteral("\n");
}

} // namespace tools
