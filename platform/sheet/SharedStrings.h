#pragma once
// The table both file formats keep every distinct text of a workbook in;
// cells refer to their text by its index.

#include <vector>

#include <QHash>
#include <QString>

namespace sheet {

class SharedStrings final {
public:
    // The index of `text`, added when new; every call counts as one use.
    int add(const QString& text)
    {
        ++uses_;
        const auto found = index_.constFind(text);
        if (found != index_.constEnd())
            return found.value();
        const int index = int(strings_.size());
        strings_.push_back(text);
        index_.insert(text, index);
        return index;
    }

    const std::vector<QString>& strings() const { return strings_; }
    int uses() const { return uses_; }

private:
    std::vector<QString> strings_;
    QHash<QString, int> index_;
    int uses_ = 0;
};

}
