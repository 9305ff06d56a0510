#pragma once
// Code 128 bar codes drawn as bars, from the text a Code 128 bar-code font
// would be given (code128AText): start character 130 (start code A), the
// characters, the check character and stop character 133.

#include <vector>

#include <QString>

namespace report {

// Widths of bar, space, bar ... in modules for the whole symbol (start,
// characters, check, stop with its final bar). Empty when the text is not
// framed that way or a character has no code-set-A value.
std::vector<int> code128Modules(const QString& framed);

// The code inside the frame (without start, check and stop characters).
QString code128Content(const QString& framed);

// The module widths of symbol value 0..106 (106: stop, seven elements).
const std::vector<int>& code128Pattern(int value);

}
