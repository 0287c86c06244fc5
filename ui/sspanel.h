#pragma once

#include <QColor>
#include <QWidget>

// A 3-D panel: a face with a raised or inset bevel round its edge and an
// optional caption, which can itself be lettered raised or inset. Other
// controls may lie on it. Stands in for the old desktop's Threed.SSPanel;
// the enum values are the numbers that control used.
class SSPanel : public QWidget
{
    Q_OBJECT
    Q_PROPERTY(QString caption READ caption WRITE setCaption)
    Q_PROPERTY(QColor captionColor READ captionColor WRITE setCaptionColor)
    Q_PROPERTY(QColor faceColor READ faceColor WRITE setFaceColor)
    Q_PROPERTY(Bevel outerBevel READ outerBevel WRITE setOuterBevel)
    Q_PROPERTY(int bevelWidth READ bevelWidth WRITE setBevelWidth)
    Q_PROPERTY(Font3D font3D READ font3D WRITE setFont3D)
    Q_PROPERTY(Qt::Alignment alignment READ alignment WRITE setAlignment)

public:
    enum Bevel { NoBevel = 0, Inset = 1, Raised = 2 };
    Q_ENUM(Bevel)
    // Lettering of the caption: light shading adds a highlight on one side,
    // heavy shading a shadow on the other side as well.
    enum Font3D { Flat = 0, RaisedLight = 1, RaisedHeavy = 2, InsetLight = 3, InsetHeavy = 4 };
    Q_ENUM(Font3D)

    explicit SSPanel(QWidget *parent = nullptr);

    QString caption() const { return m_caption; }
    void setCaption(const QString &caption);
    QColor captionColor() const { return m_captionColor; }
    void setCaptionColor(const QColor &color);
    QColor faceColor() const { return m_faceColor; }
    void setFaceColor(const QColor &color);
    Bevel outerBevel() const { return m_outerBevel; }
    void setOuterBevel(Bevel bevel);
    int bevelWidth() const { return m_bevelWidth; }
    void setBevelWidth(int pixels);
    Font3D font3D() const { return m_font3D; }
    void setFont3D(Font3D style);
    Qt::Alignment alignment() const { return m_alignment; }
    void setAlignment(Qt::Alignment alignment);

    // Where the caption is drawn: inside the bevel.
    QRect captionRect() const;

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_caption;
    QColor m_captionColor = Qt::black;
    QColor m_faceColor = QColor(192, 192, 192);
    Bevel m_outerBevel = Raised;
    int m_bevelWidth = 1;
    Font3D m_font3D = Flat;
    Qt::Alignment m_alignment = Qt::AlignCenter;
};
