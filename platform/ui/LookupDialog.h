#pragma once
// TLookupDialog: the lookup dialog of the pickers: a "Search For" edit over a
// read-only grid of a data set, OK (default) and Cancel. Each change of the
// search text moves the list (Search, by default the text at the start of
// SearchField); an empty text leaves it where it is. The dialog opens with
// the focus in the search edit; keys typed while the grid has the focus go
// into the search text as well (Backspace takes its last character), and
// Enter there acts as OK. Up and Down move the list while the grid does not
// have the focus; Page Up and Page Down give the grid the focus and page it;
// a double click acts as OK. A search text that no row matches leaves the
// list where it is and never takes that row: OK keeps the dialog open until
// the text matches or the list is moved by hand.

#include <functional>

#include <QDialog>

class QKeyEvent;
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

    // Whether the search text is one no row matches, the list not moved by
    // hand since.
    bool SearchMissed() const { return searchMissed_; }

    // OK is refused (the dialog stays open) while SearchMissed; otherwise
    // Closing runs, then the dialog closes.
    void done(int result) override;

    TDBGrid* Grid = nullptr;
    QLabel* SearchLabel = nullptr;
    QLineEdit* SearchEdit = nullptr;
    QPushButton* OKBtn = nullptr;
    QPushButton* CancelBtn = nullptr;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    // The dialog closes with result (OK standing): a picker writes its
    // choice here, so that a refused OK writes nothing.
    virtual void Closing(int result) { Q_UNUSED(result); }
    // Whether a character typed in the grid goes into the search text.
    virtual bool TakesSearchCharacter(QChar c) const { return c.isPrint(); }

private:
    bool gridKey(const QKeyEvent& key);
    void searchChanged(const QString& text);
    QString searchField() const;

    bool upperCaseSearch_ = false;
    bool searchMissed_ = false;
};
