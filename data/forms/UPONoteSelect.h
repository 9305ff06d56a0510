#pragma once
// TPONoteSelect ("Note Selection"): asks whether the header note or the line
// note is meant. The caller reads NoteIndex after OK: 0 header, 1 line.

#include <QDialog>
#include <QStringList>

class QListWidget;

class TPONoteSelect : public QDialog {
    Q_OBJECT
public:
    // choices: the two entries; the order screens' by default.
    explicit TPONoteSelect(QWidget* parent = nullptr,
        const QStringList& choices
        = { QStringLiteral("Purchase Order Header Note"), QStringLiteral("Purchase Order Line Note") });

    int NoteIndex() const;
    QListWidget* Choices = nullptr;
};
