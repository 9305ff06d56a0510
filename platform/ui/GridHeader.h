#pragma once
// The title row of a data grid: titles of several lines ("~" breaks a title),
// and above the titles of a column group one band with the group's caption
// spanning its columns. Clicks on titles are reported when the titles act as
// buttons.

#include <algorithm>

#include <QHeaderView>

class GridHeader final : public QHeaderView {
    Q_OBJECT
public:
    explicit GridHeader(QWidget* parent = nullptr);

    // Lines of title text the row makes room for, at least as many as its
    // longest title has.
    void SetTitleLines(int lines);
    int TitleLines() const { return std::max(titleLines_, titlesNeed_); }
    // Group caption and title of each logical column (empty group: none).
    void SetGroups(const QStringList& groups, const QStringList& titles);

    QSize sizeHint() const override;

protected:
    void paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const override;

private:
    int bandHeight() const;
    // The visual span (first and last visual index) of the group of a column.
    std::pair<int, int> groupSpan(int logicalIndex) const;

    int titleLines_ = 1;
    int titlesNeed_ = 1;
    QStringList groups_;
};

// The column of row indicators at the left of a data grid: rows of one fixed
// height, and a width that depends on the font alone, so that moving the
// current record never measures the rows' titles again.
class RowIndicatorHeader final : public QHeaderView {
    Q_OBJECT
public:
    explicit RowIndicatorHeader(QWidget* parent = nullptr);

    QSize sizeHint() const override;
};
