/*
 * Translates the text meant for a bar-code font into the widths of bars and spaces. code128Modules
 * checks the frame, turns each character into its symbol value, recomputes the check value and
 * only then looks up the patterns, so a text that fails any of these tests gives an empty result
 * and not a partial symbol.
 */
#include "platform/report/Code128.h"

#include <array>

namespace report {

namespace {

    // Bar and space widths of every symbol value, bar first.
    constexpr std::array<const char*, 107> kPatterns = { "212222", "222122", "222221", "121223", "121322",
        "131222", "122213", "122312", "132212", "221213", "221312", "231212", "112232", "122132", "122231",
        "113222", "123122", "123221", "223211", "221132", "221231", "213212", "223112", "312131", "311222",
        "321122", "321221", "312212", "322112", "322211", "212123", "212321", "232121", "111323", "131123",
        "131321", "112313", "132113", "132311", "211313", "231113", "231311", "112133", "112331", "132131",
        "113123", "113321", "133121", "313121", "211331", "231131", "213113", "213311", "213131", "311123",
        "311321", "331121", "312113", "312311", "332111", "314111", "221411", "431111", "111224", "111422",
        "121124", "121421", "141122", "141221", "112214", "112412", "122114", "122411", "142112", "142211",
        "241211", "221114", "413111", "241112", "134111", "111242", "121142", "121241", "114212", "124112",
        "124211", "411212", "421112", "421211", "212141", "214121", "412121", "111143", "111341", "131141",
        "114113", "114311", "411113", "411311", "113141", "114131", "311141", "411131", "211412", "211214",
        "211232", "2331112" };

    constexpr int kStartA = 103;
    constexpr int kStop = 106;
    constexpr QChar kStartCharacter = QChar(130);
    constexpr QChar kStopCharacter = QChar(133);

    // The symbol value a font character stands for (the inverse of the framing).
    int symbolValue(QChar c)
    {
        // Undoes the font's two ranges: "A" (65) gives 33, and character 170 gives 95.
        const int code = c.unicode();
        return code < 127 ? code - 32 : code - 75;
    }

    bool framed(const QString& text)
    {
        // Three characters are the least a frame can have: start, check and stop around an empty
        // code.
        return text.size() >= 3 && text.front() == kStartCharacter && text.back() == kStopCharacter;
    }

}

const std::vector<int>& code128Pattern(int value)
{
    // The digit strings are converted once, at the first call, and the returned references stay
    // valid until the program ends.
    static const std::vector<std::vector<int>> patterns = [] {
        std::vector<std::vector<int>> result;
        for (const char* pattern : kPatterns) {
            std::vector<int> widths;
            for (const char* p = pattern; *p != 0; ++p)
                widths.push_back(*p - '0');
            result.push_back(widths);
        }
        return result;
    }();
    // at() throws std::out_of_range for a value outside 0 to 106.
    return patterns.at(static_cast<std::size_t>(value));
}

QString code128Content(const QString& text)
{
    // Drops one character in front and two behind, so a framed text of four characters gives one.
    return framed(text) ? text.mid(1, text.size() - 3) : QString();
}

std::vector<int> code128Modules(const QString& text)
{
    if (!framed(text))
        return {};
    std::vector<int> values { kStartA };
    // The start value counts once and each character by its position from 1. For "AB" that is 103
    // + 33 * 1 + 34 * 2 = 204, and 204 % 103 gives the check value 101.
    int check = kStartA;
    for (int i = 1; i < text.size() - 2; ++i) {
        const int value = symbolValue(text[i]);
        // Code set A holds blank to underscore and the control characters;
        // anything else (lower case, "{" ...) has no bars.
        if (value < 0 || value > 95)
            return {};
        values.push_back(value);
        check += value * i;
    }
    // A check character that does not match means a damaged text, so nothing is drawn for it.
    if (symbolValue(text[text.size() - 2]) != check % 103)
        return {};
    values.push_back(check % 103);
    values.push_back(kStop);
    std::vector<int> modules;
    for (const int value : values) {
        const std::vector<int>& pattern = code128Pattern(value);
        modules.insert(modules.end(), pattern.begin(), pattern.end());
    }
    return modules;
}

}
