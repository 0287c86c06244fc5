#pragma once

#include <QAbstractButton>
#include <QColor>

// A 3-D command button with a picture beside or above its caption and a
// caption colour of its own; it paints its own raised bevel in the old
// desktop's manner. Being a QAbstractButton, it takes the focus, is pressed
// with Space, takes its access key from the "&" in its caption and is a
// button with its caption as name for accessibility tools. Stands in for
// the old desktop's Threed.SSCommand.
class SSCommand : public QAbstractButton
{
    Q_OBJECT
    Q_PROPERTY(QColor captionColor READ captionColor WRITE setCaptionColor)
    Q_PROPERTY(PicturePosition picturePosition READ picturePosition WRITE setPicturePosition)

public:
    enum PicturePosition { PictureLeft, PictureAbove };
    Q_ENUM(PicturePosition)

    explicit SSCommand(QWidget *parent = nullptr);
    explicit SSCommand(const QString &caption, QWidget *parent = nullptr);

    // Black unless set.
    QColor captionColor() const { return m_captionColor; }
    void setCaptionColor(const QColor &color);

    PicturePosition picturePosition() const { return m_picturePosition; }
    void setPicturePosition(PicturePosition position);

    // Where picture and caption go when the button is up (pressed, both
    // move one pixel down and right).
    QRect pictureRect() const;
    QRect captionRect() const;
    // The caption as drawn: broken into lines at blanks where it is wider
    // than its place.
    QString wrappedCaption() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    QRect contentsArea() const;
    QSize pictureSize() const;

    QColor m_captionColor = Qt::black;
    PicturePosition m_picturePosition = PictureLeft;
};

// Breaks text into lines at blanks so that each line is at most `width`
// wide, as far as words allow; "&" marks count as the access key, not as
// characters.
QString wrapAtBlanks(const QString &text, const QFontMetrics &metrics, int width);
