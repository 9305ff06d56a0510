/*
 * Measures the text of a window's controls in pixels, with each control's own font metrics, and
 * lists the ones whose text is wider than the room left for it. CutCaptions has one loop for each
 * kind of control, because each kind loses a different part of its width to frames, indicators or
 * icons. OpeningSizeFaults lays a form out in a shown MDI area, runs the pending events and joins
 * the results of the four checks. The widths are those of the moment, so a caller of a single
 * check must have its window laid out first.
 */
#include "tests/support/CaptionFit.h"

#include <algorithm>

#include <QAbstractButton>
#include <QCheckBox>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QApplication>
#include <QMdiArea>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QStyleOptionButton>
#include <QStyleOptionFrame>
#include <QAbstractItemView>
#include <QTableView>
#include <QTreeWidget>

#include "platform/ui/DBGrid.h"
#include "platform/ui/MdiWindows.h"
#include "platform/ui/Screenshot.h"

namespace {

// The text as drawn: without the mnemonic marks, the widest of its lines.
int advanceOf(const QWidget& widget, QString text)
{
    // A doubled mark stands for a real ampersand, so it is parked as \x01 while the single marks
    // are removed and put back last. "Save && E&xit" is thus measured as "Save & Exit"; removing
    // the single marks first would lose both.
    text.replace(QStringLiteral("&&"), QStringLiteral("\x01"));
    text.remove(QLatin1Char('&'));
    text.replace(QLatin1Char('\x01'), QLatin1Char('&'));
    int widest = 0;
    for (const QString& line : text.split(QLatin1Char('\n')))
        widest = std::max(widest, widget.fontMetrics().horizontalAdvance(line));
    return widest;
}

QString cut(const QString& caption, int room, int needed)
{
    return QStringLiteral("%1 (%2 < %3)").arg(caption).arg(room).arg(needed);
}

}

QStringList CutCaptions(const QWidget& window)
{
    QStringList found;
    for (const QLabel* label : window.findChildren<QLabel*>()) {
        // Visibility is asked relative to the window, so the window itself need not be shown, but
        // a label inside a hidden parent is passed over. A wrapping label takes more lines instead
        // of more width, and rich text would be measured with its tags.
        if (!label->isVisibleTo(&window) || label->wordWrap() || label->text().isEmpty()
            || Qt::mightBeRichText(label->text()))
            continue;
        // The contents rectangle already leaves out the frame; the margin is then taken off both
        // sides. An unset indent is -1, which must not add room: contents of 100, margin 2 and
        // indent -1 leave 96.
        const int room = label->contentsRect().width() - 2 * label->margin()
            - std::max(0, label->indent());
        const int needed = advanceOf(*label, label->text());
        if (room < needed)
            found << cut(label->text(), room, needed);
    }
    for (const QAbstractButton* button : window.findChildren<QAbstractButton*>()) {
        if (!button->isVisibleTo(&window) || button->text().isEmpty())
            continue;
        // Check boxes and radio buttons draw their indicator before the text.
        int indicator = 0;
        // The indicator's width also tells the kinds apart below: it stays 0 for a push button,
        // and any other kind of button, such as a tool button, is skipped.
        if (qobject_cast<const QCheckBox*>(button) != nullptr)
            indicator = button->style()->pixelMetric(QStyle::PM_IndicatorWidth, nullptr, button)
                + button->style()->pixelMetric(QStyle::PM_CheckBoxLabelSpacing, nullptr, button);
        else if (qobject_cast<const QRadioButton*>(button) != nullptr)
            indicator = button->style()->pixelMetric(QStyle::PM_ExclusiveIndicatorWidth, nullptr, button)
                + button->style()->pixelMetric(QStyle::PM_RadioButtonLabelSpacing, nullptr, button);
        else if (qobject_cast<const QPushButton*>(button) == nullptr)
            continue;
        const int needed = indicator + advanceOf(*button, button->text());
        // Only a button without an indicator gives up 4 pixels: one 80 wide has room for 76, so a
        // text of 78 is reported.
        const int room = button->width() - (indicator == 0 ? 4 : 0);
        if (room < needed)
            found << cut(button->text(), room, needed);
    }
    for (const QGroupBox* box : window.findChildren<QGroupBox*>()) {
        if (!box->isVisibleTo(&window) || box->title().isEmpty())
            continue;
        // A checkable box draws its indicator in the title's line, so 20 pixels are added to the
        // width needed.
        const int needed = advanceOf(*box, box->title()) + (box->isCheckable() ? 20 : 0);
        if (box->width() < needed)
            found << cut(box->title(), box->width(), needed);
    }
    for (TDBGrid* grid : window.findChildren<TDBGrid*>()) {
        if (!grid->isVisibleTo(&window))
            continue;
        const QHeaderView& header = *grid->View().horizontalHeader();
        const std::vector<GridColumn> columns = grid->Columns();
        for (int visual = 0; visual < header.count(); ++visual) {
            // Columns() is read by position on screen, whereas the header wants the logical index
            // for hidden state and size. If logical section 3 stands first, the title of
            // columns[0] is held against the size of section 3. Sections past the end of the list
            // are skipped.
            const int logical = header.logicalIndex(visual);
            if (header.isSectionHidden(logical) || std::size_t(visual) >= columns.size())
                continue;
            const QString& title = columns[std::size_t(visual)].title;
            const int needed = advanceOf(header, title);
            if (header.sectionSize(logical) < needed)
                found << cut(title, header.sectionSize(logical), needed);
        }
    }
    for (const QTreeWidget* tree : window.findChildren<QTreeWidget*>()) {
        if (!tree->isVisibleTo(&window))
            continue;
        // A tree whose icon size was never set returns an invalid size, and the style's small icon
        // width stands in for it.
        const int icon = tree->iconSize().isValid() ? tree->iconSize().width()
                                                    : tree->style()->pixelMetric(QStyle::PM_SmallIconSize);
        for (int i = 0; i < tree->topLevelItemCount(); ++i) {
            const QTreeWidgetItem* item = tree->topLevelItem(i);
            // Room runs from the item's left edge to the viewport's right edge. With a viewport of
            // 200 and an item starting at 20, 180 is left; a 16 pixel icon, the 8 pixels and a
            // text of 160 need 184, so the node is reported.
            const int room = tree->viewport()->width() - tree->visualItemRect(item).left();
            const int needed = icon + 8 + advanceOf(*tree, item->text(0));
            if (room < needed)
                found << cut(item->text(0), room, needed);
        }
    }
    return found;
}

QStringList CutTexts(const QWidget& window)
{
    QStringList found;
    // An editor opened in a view is a child of its viewport, which makes the view its grandparent.
    // The first parent always exists, as findChildren returns descendants only; the second may be
    // null, and qobject_cast then gives null.
    for (const QLineEdit* box : window.findChildren<QLineEdit*>()) {
        // A grid's cell editor and a box inside another control are judged
        // with their owner; a date box's text is its line edit's.
        if (!box->isVisibleTo(&window) || box->text().isEmpty() || box->echoMode() != QLineEdit::Normal
            || qobject_cast<const QAbstractItemView*>(box->parentWidget()->parentWidget()) != nullptr)
            continue;
        QStyleOptionFrame option;
        option.initFrom(box);
        const QRect room = box->style()->subElementRect(QStyle::SE_LineEditContents, &option, box);
        const QMargins margins = box->textMargins();
        const int width = room.width() - margins.left() - margins.right() - 4;
        // The displayed text is measured, not the stored one, and blanks at its ends don't count
        // as cut.
        const int needed = box->fontMetrics().horizontalAdvance(box->displayText().trimmed());
        if (width < needed)
            found << cut(box->displayText().trimmed(), width, needed);
    }
    return found;
}

QStringList ShownAmpersands(const QWidget& window)
{
    QStringList found;
    for (const QLabel* label : window.findChildren<QLabel*>()) {
        QString text = label->text();
        // Pairs are taken out of a copy before the search for a single mark, so "Terms && Notes"
        // passes and "Import &Mode" is found. The list gets the label's unchanged text.
        text.remove(QStringLiteral("&&"));
        if (label->isVisibleTo(&window) && label->buddy() == nullptr && label->textFormat() != Qt::RichText
            && !Qt::mightBeRichText(text) && text.contains(QLatin1Char('&')))
            found << label->text();
    }
    return found;
}

QStringList RawGridTitles(const QWidget& window)
{
    QStringList found;
    for (const TDBGrid* grid : window.findChildren<TDBGrid*>()) {
        if (!grid->isVisibleTo(&window))
            continue;
        // The test for an empty title must come first: front() and begin() + 1 both need at least
        // one character.
        for (const GridColumn& column : grid->Columns())
            // A field name written as it stands: in lower case, or with a
            // capital inside ("QtyReceived"); "Description" is a caption.
            if (!column.title.isEmpty() && column.title.compare(column.fieldName, Qt::CaseInsensitive) == 0
                && (column.title.front().isLower()
                    || std::any_of(column.title.begin() + 1, column.title.end(),
                        [](QChar c) { return c.isUpper(); })))
                found << column.title;
    }
    return found;
}

QStringList OpeningSizeFaults(const std::function<std::pair<QWidget*, TDBGrid*>(QMdiArea& area)>& open)
{
    // The main window's opening size less its menus, tool bar and status bar.
    QMdiArea area;
    area.resize(1024, 700);
    area.show();
    QApplication::setActiveWindow(&area);
    const auto [form, grid] = open(area);
    ShowMdiChild(area, form);
    // Pending layout and resize events have to be delivered before anything is measured, or the
    // checks would see widths from before the layout.
    QApplication::processEvents();
    CaptureForReview(area, form->windowTitle());
    QStringList faults = CutCaptions(*form) + CutTexts(*form) + RawGridTitles(*form) + ShownAmpersands(*form);
    if (grid == nullptr)
        return faults;
    const QTableView& rows = grid->View();
    // Whole rows that fit are counted, not rows of data: a viewport of 70 with rows of 25 gives 2,
    // which is reported, even if the grid is empty.
    const int shown = rows.viewport()->height() / rows.verticalHeader()->defaultSectionSize();
    if (shown < 3)
        faults << QStringLiteral("%1 rows shown").arg(shown);
    return faults;
}
