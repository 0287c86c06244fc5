#pragma once

#include <QList>
#include <QWidget>

#include <functional>

class QTabBar;

// A tab control whose pages share the control's own coordinates: a page's
// controls are placed from the control's top-left corner, the row of tabs
// included, as the old desktop's tab control placed them. The tabs fill the
// top row side by side; the page in front is the only one shown.
class TabControl : public QWidget
{
    Q_OBJECT

public:
    explicit TabControl(QWidget *parent = nullptr);

    // A new page behind the others; its controls are placed on it.
    QWidget *addPage(const QString &caption);
    // The same, its controls made by `build` only when the page is first
    // brought forward (or buildPage asks), so that a window shows without
    // the work of a page behind.
    QWidget *addPage(const QString &caption, std::function<void(QWidget *page)> build);
    // Makes a page's controls now, when they have not been made yet.
    void buildPage(int index);
    bool isPageBuilt(int index) const { return !m_builders.value(index); }
    int count() const { return int(m_pages.size()); }
    QWidget *page(int index) const { return m_pages.value(index); }

    int currentIndex() const;
    void setCurrentIndex(int index);
    QTabBar *tabBar() const { return m_tabBar; }
    // The height of the row of tabs, in pixels; by default the style's.
    void setTabHeight(int pixels);

protected:
    void resizeEvent(QResizeEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void changeEvent(QEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void showPage(int index);
    void placeTabs();

    QTabBar *m_tabBar = nullptr;
    QList<QWidget *> m_pages;
    QList<std::function<void(QWidget *)>> m_builders; // empty once a page is built
};
