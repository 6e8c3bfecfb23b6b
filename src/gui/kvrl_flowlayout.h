#pragma once

#include <QLayout>
#include <QList>

namespace kvrl
{

// Lays its widgets out left to right and starts a new row where the next one would not fit, so that
// every widget keeps the width its text needs (the channel check boxes of the main window). The widget
// it lays out gets the height its rows need at its width as its minimum height.
class FlowLayout : public QLayout
{
public:
    explicit FlowLayout(QWidget* parent = nullptr, int spacing = 6);
    ~FlowLayout() override;

    void addItem(QLayoutItem* item) override;
    int count() const override;
    QLayoutItem* itemAt(int index) const override;
    QLayoutItem* takeAt(int index) override;

    Qt::Orientations expandingDirections() const override;
    bool hasHeightForWidth() const override;
    int heightForWidth(int width) const override;
    QSize minimumSize() const override;
    QSize sizeHint() const override;
    void setGeometry(const QRect& rect) override;

private:
    // Places the items in rect (or only measures, with apply false); returns the height used.
    int arrange(const QRect& rect, bool apply) const;

    QList<QLayoutItem*> _items;
};

} // namespace kvrl
