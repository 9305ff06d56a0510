#pragma once
// TExportXml ("Export Purchase Orders as XML File"): every order in a list
// that sorts by a click on a column title; the orders chosen are written to
// an XML order file and leave the list (the stored orders stay as they are).

#include <QWidget>

class QLineEdit;
class QPushButton;
class QTableWidget;
class TtbDatabase;

class TExportXml final : public QWidget {
    Q_OBJECT
public:
    explicit TExportXml(TtbDatabase& database, QWidget* parent = nullptr);

    // "Export Data as XML": the selected orders, in the order selected.
    void Button1Click();
    // A title click: ascending by that column, descending when it already is.
    void POHeaderGridTitleButtonClick(int column);
    void BrowseClick();

    QTableWidget* POHeaderGrid = nullptr;
    QLineEdit* FileEdit = nullptr;
    QPushButton* BrowseBtn = nullptr;
    QPushButton* ExportBtn = nullptr;
    QPushButton* CloseBtn = nullptr;
    QPushButton* HelpBtn = nullptr;

private:
    TtbDatabase& database_;
    int sortColumn_ = -1;
    bool descending_ = false;
};
