/*
 * Searches the texts held by the controls below a widget for numbers written with the default
 * locale's group separator. The locale is read at each call, so a DefaultLocale must be alive by
 * then, and before the window formats its figures.
 */
#include "tests/support/GroupedFigures.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpression>

#include "platform/ui/DBGrid.h"

namespace testsupport {

QLocale UsEnglish() { return QLocale(QLocale::English, QLocale::UnitedStates); }

QLocale German() { return QLocale(QLocale::German, QLocale::Germany); }

QStringList GroupedFigures(const QWidget& root)
{
    const QLocale locale;
    // The separator is escaped because German's "." would otherwise match any character.
    // "1.316,00" matches at "1.316", while "1.3160" does not, as a fourth digit follows.
    const QRegularExpression grouped(QStringLiteral(R"(\d%1\d{3}(?!\d))")
                                         .arg(QRegularExpression::escape(locale.groupSeparator())));
    QStringList found;
    const auto look = [&](const QObject& control, const QString& text) {
        if (grouped.match(text).hasMatch())
            found << control.objectName() + QStringLiteral(": ") + text;
    };
    for (const QLabel* label : root.findChildren<QLabel*>())
        look(*label, label->text());
    for (const QLineEdit* box : root.findChildren<QLineEdit*>())
        look(*box, box->text());
    for (const QComboBox* box : root.findChildren<QComboBox*>())
        look(*box, box->currentText());
    for (const QAbstractItemView* view : root.findChildren<QAbstractItemView*>()) {
        const QAbstractItemModel* model = view->model();
        if (model == nullptr)
            continue;
        // Without a parent index, only top-level rows are counted, so a tree's child rows are not
        // searched.
        for (int row = 0; row < model->rowCount(); ++row)
            for (int column = 0; column < model->columnCount(); ++column)
                look(*view, model->index(row, column).data().toString());
    }
    for (const TDBGrid* grid : root.findChildren<TDBGrid*>())
        for (const GridColumn& column : grid->Columns())
            look(*grid, grid->ColumnFooter(column.fieldName));
    return found;
}

}
