#pragma once
// TdistributeTax: the "DistributeTaxes" dialog over the tax split of the
// receipt window's current line (TaxDistribution). It distributes when it is
// created, lets the user type each type's actual or liability part, shows
// the column sums and, on "&Finish", writes the line's totals and the
// prompt. Closed any other way, the rows stay as distributed and edited.

#include <functional>
#include <memory>

#include <QDialog>
#include <QStringList>

#include "receiving/TaxDistribution.h"

class QButtonGroup;
class QLineEdit;
class QPushButton;
class TDBGrid;
class TDataSource;

// The look of a dialog of this kind over another line's rows: its line
// description, the prompt's choices with the one saved, the key of its grid
// layout, and what "&Finish" does with the chosen prompt (the rows are
// stored by then).
struct TaxDialogSpec {
    QString description;
    QStringList choices;
    int savedChoice = 0;
    QString gridKey;
    std::function<void(int prompt)> finish;
};

// The receipt window's dialog; the invoice window's two are built on it.
class TdistributeTax : public QDialog {
    Q_OBJECT
public:
    // header, line and rows as TaxDistribution takes them; rowsSource shows
    // the rows in the grid. Throws what the distribution throws.
    TdistributeTax(
        TtbTable& header, TtbTable& line, TtbTable& rows, TDataSource& rowsSource, QWidget* parent = nullptr);
    // The same dialog over split's rows, as spec describes it.
    TdistributeTax(std::unique_ptr<TaxDistribution> split, TaxDialogSpec spec, TtbTable& rows,
        TDataSource& rowsSource, QWidget* parent = nullptr);
    ~TdistributeTax() override;

    // "&Finish".
    void FinishClick();
    // Fills the footers with the column sums.
    void ShowTotals();

    QLineEdit* LineDescription = nullptr;
    QButtonGroup* DistributionControl = nullptr;
    TDBGrid* TaxGrid = nullptr;
    QPushButton* FinishBtn = nullptr;

private:
    TtbTable& rows_;
    std::unique_ptr<TaxDistribution> split_;
    TaxDialogSpec spec_;
};
