#pragma once
// The footer row of a data grid: one text under each column (totals), kept
// under its column as columns are resized, moved and scrolled.

#include <QHash>
#include <QWidget>

class QHeaderView;

class GridFooter final : public QWidget {
    Q_OBJECT
public:
    // header: the grid's title row, whose sections the footer follows.
    GridFooter(QHeaderView* header, QWidget* parent = nullptr);

    // The text under the column with this logical index.
    void SetText(int logicalIndex, const QString& text);
    QString Text(int logicalIndex) const { return texts_.value(logicalIndex); }
    void Clear();

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QHeaderView* header_;
    QHash<int, QString> texts_;
};
