#pragma once
// Picture masks of entry fields and grid columns: "[-]*11[#][.[#][#][#][#]]"
// (an optional minus, up to eleven digits, an optional point with up to four
// decimals), "[*#][*?]..." and the like.
//
//   #  a digit                 ?  a letter
//   &  a letter (upper case)   @  any character
//   !  any character (upper case)
//   ;c the character c itself  *n x  x exactly n times;  * x  x any number of times
//   [..] optional              {a,b,..} one of the alternatives
// Every other character stands for itself (letters in any case).

#include <QRegularExpression>
#include <QString>
#include <QValidator>

class PictureMask final {
public:
    // An empty picture accepts anything.
    explicit PictureMask(const QString& picture = QString());

    bool IsEmpty() const { return picture_.isEmpty(); }
    // False when the picture does not parse (unbalanced brackets); such a
    // picture accepts anything, as an empty one does.
    bool IsValid() const { return valid_; }

    enum class Match { Complete, Partial, None };
    // Complete: text fits the picture; Partial: text can still grow into a
    // fit (typing goes on); None: it cannot.
    Match Check(const QString& text) const;
    // text with the letters of the "&" and "!" places upper-cased, where the
    // text fits; unchanged otherwise.
    QString Fixup(const QString& text) const;

private:
    QString picture_;
    bool valid_ = true;
    QRegularExpression expression_;
};

// The validator of an edit with a picture: partial fits are Intermediate, so
// the user can type on.
class PictureValidator final : public QValidator {
    Q_OBJECT
public:
    explicit PictureValidator(const QString& picture, QObject* parent = nullptr);
    State validate(QString& input, int& position) const override;
    void fixup(QString& input) const override;
    const PictureMask& Picture() const { return picture_; }

private:
    PictureMask picture_;
};
