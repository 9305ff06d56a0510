// A host core library for the bridge tests: it answers from settings the test
// makes through fake_set, and counts the rights it is asked for.

#include <cstdint>
#include <cstring>
#include <map>
#include <sstream>
#include <string>

namespace {

// The map is built on first use, so it is ready whenever an exported function is first called.
std::map<std::string, std::string>& settings()
{
    static std::map<std::string, std::string> values;
    return values;
}

int optionQuestions = 0;

const std::string* setting(const std::string& key)
{
    const auto found = settings().find(key);
    return found == settings().end() ? nullptr : &found->second;
}

// Stores the low byte first whatever the machine's own order: 300 is 0x012C and becomes 2C, 01.
void putInt16(char* buffer, int offset, int value)
{
    const auto v = static_cast<std::uint16_t>(value);
    buffer[offset] = static_cast<char>(v & 0xff);
    buffer[offset + 1] = static_cast<char>(v >> 8);
}

} // namespace

// C linkage keeps the names unmangled, so that they can be resolved by plain text such as
// "fake_set".
#define FAKE_EXPORT extern "C" __attribute__((visibility("default")))

FAKE_EXPORT void fake_set(const char* key, const char* value) { settings()[key] = value; }
FAKE_EXPORT void fake_reset()
{
    settings().clear();
    optionQuestions = 0;
}
FAKE_EXPORT int fake_option_questions() { return optionQuestions; }

// The arguments are kept under "seen." keys, and the status is 0 unless the test has set "init" to
// another number.
FAKE_EXPORT int kqx_ad_initialize(const char* dataRoot, const char* userId, const char* credential)
{
    settings()["seen.dataRoot"] = dataRoot;
    settings()["seen.user"] = userId;
    settings()["seen.credential"] = credential;
    const std::string* answer = setting("init");
    return answer ? std::stoi(*answer) : 0;
}

FAKE_EXPORT int kqx_ad_get_xc_control_def(char* buffer)
{
    const std::string* name = setting("company");
    if (!name)
        return 4;
    std::memset(buffer, 0, 176);
    std::memcpy(buffer, name->data(), std::min<std::size_t>(name->size(), 34));
    // Copies ten letters without a terminator; the zeros written by memset end the text.
    std::memcpy(buffer + 102, "Springdale", 10);
    return 0;
}

FAKE_EXPORT int kqx_ad_get_xc_file_def(const char* code, char* buffer)
{
    const std::string* folder = setting(std::string("file.") + code);
    if (!folder)
        return 2;
    std::memset(buffer, 0, 263);
    // 8 + 254 leaves the last of the 263 bytes zero, so even a folder cut at 254 bytes stays
    // terminated.
    std::memcpy(buffer + 8, folder->data(), std::min<std::size_t>(folder->size(), 254));
    return 0;
}

// "section.<s>.<i>" = "text|length|separator|upper"
FAKE_EXPORT int kqx_ad_get_xc_section_def(int section, int item, char* buffer)
{
    const std::string* value = setting("section." + std::to_string(section) + "." + std::to_string(item));
    if (!value)
        return 2;
    std::memset(buffer, 0, 37);
    std::stringstream parts(*value);
    std::string text, length, separator, upper;
    std::getline(parts, text, '|');
    std::getline(parts, length, '|');
    std::getline(parts, separator, '|');
    std::getline(parts, upper, '|');
    std::memcpy(buffer, text.data(), std::min<std::size_t>(text.size(), 26));
    // An empty length counts as 0, because std::stoi throws on empty text. "Year|3|-|0" thus gives
    // 3 at offset 28, '-' at 30 and 0 at 33.
    putInt16(buffer, 28, length.empty() ? 0 : std::stoi(length));
    if (!separator.empty())
        buffer[30] = separator[0];
    putInt16(buffer, 33, upper == "1" ? 1 : 0);
    return 0;
}

FAKE_EXPORT int kqx_ad_xs_option_allowed(const char* module, int option)
{
    // Counted before the answer is looked up, so refused rights count as well. The mere presence
    // of a "deny." key refuses, whatever its value.
    ++optionQuestions;
    return setting(std::string("deny.") + module + "." + std::to_string(option)) ? 7 : 0;
}
