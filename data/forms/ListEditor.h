#pragma once
// The editing panel of a company list window (standard texts, terms,
// retainage codes, delivery conditions, price lists, FOB points, ship-via
// texts, custom lists): a tool bar with "Close Window", "Add new entry",
// first, previous, next and last entry, "Delete entry" and help, over an
// editable grid of the list's table. F3 closes the window, F11 adds a row and
// F1 in the grid opens the current column's help topic. The window that
// holds the panel decides what closing does; the panel only asks it.

#include <functional>
#include <map>

#include <QString>
#include <QWidget>

class QAction;
class QToolBar;
class TDataSet;
class TDataSource;
class TDBGrid;

class TListEditor final : public QWidget {
    Q_OBJECT
public:
    // helpContext: the help button's topic.
    TListEditor(TDataSource& source, int helpContext, QWidget* parent = nullptr);

    // A new row: appended after the row being edited is stored.
    void AddClick();
    // Deletes the current row: a row being added is dropped (asking first
    // only when AskBeforeDroppingNew), a stored one deleted after
    // DeleteQuestion (none when empty).
    void DeleteClick();
    void MoveClick(int step); // -2 first, -1 previous, 1 next, 2 last

    QString DeleteQuestion = QStringLiteral("Are you sure you want to delete this record?");
    bool AskBeforeDroppingNew = true;
    // F1 topics of the grid's columns by field; DefaultColumnHelp for the rest.
    std::map<QString, int> ColumnHelp;
    int DefaultColumnHelp = 0;

    TDBGrid* Grid = nullptr;
    QToolBar* Tools = nullptr;
    QAction* CloseAction = nullptr;
    QAction* AddAction = nullptr;
    QAction* FirstAction = nullptr;
    QAction* PriorAction = nullptr;
    QAction* NextAction = nullptr;
    QAction* LastAction = nullptr;
    QAction* DeleteAction = nullptr;
    QAction* HelpAction = nullptr;

Q_SIGNALS:
    // "Close Window" or F3.
    void closeRequested();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    TDataSet& dataSet() const;

    TDataSource& source_;
};
