#pragma once
// What every fuzz target shares: the input as bytes and as text, and the one
// rule of the targets: an input the parser refuses ends in an exception of
// the program (Exception, EDatabaseError, EReportError), which is a fine
// outcome; anything else (a crash, a sanitizer report, a hang, an exception
// of another type) is a fault to mend and keep in regressions/.

#include <cstddef>
#include <cstdint>

#include <QByteArray>
#include <QString>

#include "platform/core/Errors.h"

namespace fuzz {

inline QByteArray bytes(const std::uint8_t* data, std::size_t size)
{
    return QByteArray(reinterpret_cast<const char*>(data), qsizetype(size));
}

inline QString text(const std::uint8_t* data, std::size_t size)
{
    return QString::fromUtf8(bytes(data, size));
}

// Runs parse; a refusal of the program's own kind is an ordinary outcome.
template <typename Parse> int refusalsAllowed(Parse&& parse)
{
    try {
        parse();
    } catch (const Exception&) {
    }
    return 0;
}

}
