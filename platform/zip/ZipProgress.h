#pragma once
// Turns bytes processed into the percentages a Progress callback receives,
// calling it only when the percentage changes.

#include "platform/zip/Zip.h"

namespace zip {

class ByteProgress final {
public:
    ByteProgress(const Progress& progress, qint64 totalBytes)
        : progress_(progress), totalBytes_(totalBytes)
    {
        report(0);
    }

    void advance(qint64 bytes)
    {
        doneBytes_ += bytes;
        if (totalBytes_ > 0)
            report(int(qMin<qint64>(100, doneBytes_ * 100 / totalBytes_)));
    }

    void finish() { report(100); }

private:
    void report(int percent)
    {
        if (!progress_ || percent == lastPercent_)
            return;
        lastPercent_ = percent;
        progress_(percent);
    }

    const Progress& progress_;
    qint64 totalBytes_ = 0;
    qint64 doneBytes_ = 0;
    int lastPercent_ = -1;
};

}
