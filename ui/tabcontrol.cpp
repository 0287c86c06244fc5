#include "ui/tabcontrol.h"

#include <QApplication>
#include <QEvent>
#include <QPainter>
#include <QStyleOptionTabWidgetFrame>
#include <QTabBar>

namespace {

// A row of tabs of a set height, drawn by the style as a style sheet's
// height drew them, without the style sheet's style, whose polishing costs
// the window's start-up more.
class TabRow : public QTabBar
{
public:
    using QTabBar::QTabBar;

    // 0: the style's own height.
    void setTabHeight(int pixels)
    {
        m_height = pixels;
        // Tabs of a set height keep the application's colours, not their
        // window's, as they had when a style sheet set their height.
        QPalette own = QApplication::palette(this);
        own.setResolveMask(~QPalette::ResolveMask(0));
        setPalette(pixels > 0 ? own : QPalette());
        // The tabs are laid out again as after a change of style.
        QEvent changed(QEvent::StyleChange);
        QCoreApplication::sendEvent(this, &changed);
    }

protected:
    QSize tabSizeHint(int index) const override
    {
        QSize size = QTabBar::tabSizeHint(index);
        if (m_height > 0)
            size.setHeight(m_height);
        return size;
    }

private:
    int m_height = 0;
};

} // namespace

TabControl::TabControl(QWidget *parent)
    : QWidget(parent), m_tabBar(new TabRow(this))
{
    m_tabBar->setObjectName(QStringLiteral("tabs"));
    m_tabBar->setExpanding(true);
    m_tabBar->setDrawBase(false);
    connect(m_tabBar, &QTabBar::currentChanged, this, &TabControl::showPage);
}

QWidget *TabControl::addPage(const QString &caption)
{
    return addPage(caption, {});
}

QWidget *TabControl::addPage(const QString &caption, std::function<void(QWidget *page)> build)
{
    auto *page = new QWidget(this);
    page->setAccessibleName(caption);
    page->setGeometry(rect());
    page->lower(); // the tabs stay on top, where the pages overlap them
    m_pages.append(page);
    m_builders.append(std::move(build));
    m_tabBar->addTab(caption);
    placeTabs();
    showPage(m_tabBar->currentIndex());
    return page;
}

int TabControl::currentIndex() const
{
    return m_tabBar->currentIndex();
}

void TabControl::setCurrentIndex(int index)
{
    m_tabBar->setCurrentIndex(index);
}

void TabControl::buildPage(int index)
{
    if (index < 0 || index >= m_builders.size() || !m_builders[index])
        return;
    // Taken first: the builder may bring pages forward itself.
    const std::function<void(QWidget *)> build = std::move(m_builders[index]);
    m_builders[index] = {};
    QWidget *page = m_pages[index];
    // Controls made on a page in sight would stay hidden; made while it is
    // hidden, they show with it.
    const bool inSight = page->isVisible();
    if (inSight)
        page->hide();
    build(page);
    if (inSight)
        page->show();
}

void TabControl::showPage(int index)
{
    // A page is built as it comes into sight, not as it is added.
    if (isVisible())
        buildPage(index);
    for (int i = 0; i < m_pages.size(); ++i)
        m_pages[i]->setVisible(i == index);
}

void TabControl::setTabHeight(int pixels)
{
    static_cast<TabRow *>(m_tabBar)->setTabHeight(pixels);
    placeTabs();
}

void TabControl::placeTabs()
{
    m_tabBar->setGeometry(0, 0, width(), m_tabBar->sizeHint().height());
    update();
}

void TabControl::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    placeTabs();
    for (QWidget *page : m_pages)
        page->setGeometry(rect());
}

void TabControl::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    buildPage(currentIndex());
}

void TabControl::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::FontChange)
        placeTabs();
}

void TabControl::paintEvent(QPaintEvent *)
{
    // The frame round the pages, from under the tabs to the bottom edge.
    QPainter painter(this);
    QStyleOptionTabWidgetFrame frame;
    frame.initFrom(this);
    frame.rect = rect().adjusted(0, m_tabBar->height() - 1, 0, 0);
    frame.shape = QTabBar::RoundedNorth;
    frame.tabBarSize = m_tabBar->size();
    frame.tabBarRect = m_tabBar->geometry();
    style()->drawPrimitive(QStyle::PE_FrameTabWidget, &frame, &painter, this);
}
