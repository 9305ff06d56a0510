#pragma once
// TLookupDialog: the lookup dialog of the pickers: a "Search For" edit over a
// read-only grid of a data set, OK (default) and Cancel. Each change of the
// search text moves the list (Search, by default the text at the start of
// SearchField); an empty text leaves it where it is. Up and Down move the
// list while the grid does not have the focus; Page Up and Page Down give the
// grid the focus and page it; a double click acts as OK.

#include <functional>

#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;
class TDataSet;
class TDataSource;
class TDBGrid;

class TLookupDialog : public QDialog {
    Q_OBJECT
public:
    explicit TLookupDialog(QWidget* parent = nullptr);

    void SetLookupSource(TDataSource* source);
    // The field searched; empty: the field of the grid's first column.
    QString SearchField;
    // How a text is sought (IncrementalSearch.h); returns whether found.
    std::function<bool(TDataSet& dataSet, const QString& text)> Search;
    // Puts text into the search edit (blanks that preset a right-justified
    // search included) and searches it when it is not blank.
    void SetSearchText(const QString& text);
    // Upper-cases what is typed into the search edit (hosts whose codes are
    // kept in upper case).
    void SetUpperCaseSearch(bool upper);

    TDBGrid* Grid = nullptr;
    QLabel* SearchLabel = nullptr;
    QLineEdit* SearchEdit = nullptr;
    QPushButton* OKBtn = nullptr;
    QPushButton* CancelBtn = nullptr;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void searchChanged(const QString& text);
    QString searchField() const;
};
