#pragma once
// Edit masks in the classic three-part form "mask;save literals;blank", as the
// host code formats build them ("AAA\-AAA\.AAAA;0;_": three places, a literal
// "-", three places, a literal ".", four places; literals not stored; blanks
// shown as "_").
//
// Mask characters: L/l letter, A/a letter or digit, C/c any character, 0/9
// digit, # digit or sign (upper case required, lower case optional; # is
// optional); > upper-cases and < lower-cases what follows, <> ends that;
// \ makes the next character a literal; ! is accepted and has no effect here;
// "_" stands for a literal blank; every other character is a literal.
//
// The stored value of a masked field holds the typed characters only (with
// the literals too when the second part is "1"); blanks keep their place, so a
// right-justified code shows right-justified in its mask.

#include <vector>

#include <QChar>
#include <QString>

class TField;

class EditMask final {
public:
    // An empty mask accepts anything (IsEmpty).
    explicit EditMask(const QString& mask = QString());

    bool IsEmpty() const { return places_.empty(); }
    bool SavesLiterals() const { return saveLiterals_; }
    QChar Blank() const { return blank_; }

    // The text shown for a stored value: literals in their places, the value's
    // characters in the input places in order (blank where it runs out).
    QString Display(const QString& value) const;
    // The value stored for a shown text (Display's inverse): the characters of
    // the input places (and of the literals when SavesLiterals), blank
    // characters as blanks, trailing blanks dropped.
    QString Value(const QString& text) const;
    // The value of a text typed freely, without the mask guiding each key: a
    // text of the mask's shape (its length, each literal in its place) is
    // read as Value reads it; any other text is what was typed, trimmed (the
    // field's rules put a typed code into its stored form).
    QString TypedValue(const QString& text) const;
    // True when every required place of the shown text holds a character of
    // its kind and every optional place a character of its kind or a blank.
    bool IsComplete(const QString& text) const;
    // Whether c may stand in input place index (blank always may).
    bool Accepts(int place, QChar c) const;

    // The equivalent mask of QLineEdit (every input place takes any
    // character there; Accepts checks the kind), with the same blank.
    QString QtInputMask() const;

private:
    enum class Kind { Literal, Letter, LetterOrDigit, Any, Digit, DigitOrSign };
    enum class Case { Keep, Upper, Lower };
    struct Place {
        Kind kind = Kind::Literal;
        bool required = false;
        Case caseMode = Case::Keep;
        QChar literal;
    };
    std::vector<Place> places_;
    bool saveLiterals_ = true;
    QChar blank_ = QLatin1Char('_');
};

// A stored code as mask shows it: with its literals, without the blanks a
// right-justified code is kept with; nothing for a blank code; the value
// trimmed for an empty mask.
QString MaskedCodeText(const QString& mask, const QString& value);

// The text of field as its grid cell shows it: MaskedCodeText through the
// field's edit mask when it has one, else its display text.
QString MaskedText(const TField& field);
