/*
 * Keeps one open company and answers queries by packing its data into byte records at fixed
 * offsets in the caller's buffers. initialize must succeed before the queries can give data; until
 * then they answer NotInitialised. Every public call takes the mutex, so a query never sees a
 * company half replaced. Record buffers are zeroed before they are filled, which pads short texts
 * and leaves a blank record when a query fails after that point.
 */
#include "host/HostCore.h"

#include <QByteArray>
#include <QStringConverter>

#include <cstring>

#include "host/HostCredential.h"
#include "host/HostStandIn.h"
#include "platform/core/Errors.h"

namespace {

// UTF-8 text from the caller; nullopt for a null pointer or invalid UTF-8.
std::optional<QString> fromC(const char* text)
{
    if (text == nullptr)
        return std::nullopt;
    // Stateless makes a character cut off at the end of the text an error, instead of holding its
    // bytes back for a next call.
    auto decode = QStringDecoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString result = decode(QByteArrayView(text, static_cast<qsizetype>(std::strlen(text))));
    if (decode.hasError())
        return std::nullopt;
    return result;
}

// The UTF-8 bytes of text, cut to at most width bytes without splitting a character.
QByteArray fitted(const QString& text, int width)
{
    QByteArray bytes = text.toUtf8();
    if (bytes.size() <= width)
        return bytes;
    // Steps back over continuation bytes (binary 10xxxxxx) to the start of the character that does
    // not fit. "aé" is 61 C3 A9; at width 2 the cut moves from A9 to C3, leaving "a".
    qsizetype end = width;
    while (end > 0 && (static_cast<unsigned char>(bytes[end]) & 0xC0) == 0x80)
        --end;
    return bytes.left(end);
}

// Writes no terminating zero: a text that fills its width runs straight up to the next field, so
// readers must go by the width.
void putText(char* buffer, int offset, int width, const QString& text)
{
    const QByteArray bytes = fitted(text, width);
    std::memcpy(buffer + offset, bytes.constData(), static_cast<size_t>(bytes.size()));
}

// Stores the low 16 bits, low byte first, whatever the machine's byte order: 2024 (0x07E8) becomes
// E8 07. Going byte by byte also allows odd offsets.
void putInt16(char* buffer, int offset, int value)
{
    const auto v = static_cast<quint16>(static_cast<qint16>(value));
    buffer[offset] = static_cast<char>(v & 0xFF);
    buffer[offset + 1] = static_cast<char>(v >> 8);
}

bool isLedgerOrFolderWithSeparator(const QString& code) { return code != QLatin1String("SMD"); }

}

int HostCore::initialize(const char* dataRoot, const char* userId, const char* credential)
{
    const auto root = fromC(dataRoot);
    const auto user = fromC(userId);
    const auto secret = fromC(credential);
    std::lock_guard lock(mutex_);
    company_.reset();
    companyFolder_.clear();
    userId_.clear();
    if (!root || !user || !secret || root->trimmed().isEmpty())
        return BadArgument;
    HostCompanyFile file;
    try {
        file = HostCompanyFile::load(*root);
    } catch (const Exception&) {
        // A missing file and a damaged one give the same code; the exception's text is dropped.
        return CompanyNotFound;
    }
    // With security off, neither the user nor the credential is checked, and the user id is only
    // remembered.
    if (file.securityEnabled) {
        const HostUser* known = file.findUser(*user);
        // Verify even for an unknown user, so the answer takes as long either way.
        const bool matches = HostCredential::verify(*secret, known ? known->credentialHash : QString());
        // A match alone is not enough: an unknown user is verified against an empty stored form,
        // which an empty credential matches.
        if (known == nullptr || user->trimmed().isEmpty() || !matches)
            return AccessDenied;
    }
    company_ = std::move(file);
    companyFolder_ = *root;
    userId_ = user->trimmed();
    return Ok;
}

int HostCore::controlDef(char* buffer) const
{
    if (buffer == nullptr)
        return BadArgument;
    std::lock_guard lock(mutex_);
    std::memset(buffer, 0, ControlDefSize);
    if (!company_)
        return NotInitialised;
    const HostCompanyDetails& c = company_->company;
    putText(buffer, 0, 34, c.name);
    putText(buffer, 34, 34, c.address1);
    putText(buffer, 68, 34, c.address2);
    putText(buffer, 102, 16, c.city);
    putText(buffer, 118, 5, c.state);
    putText(buffer, 123, 11, c.zip);
    putText(buffer, 134, 16, c.phone);
    putInt16(buffer, 150, c.fiscalStartMonth);
    putInt16(buffer, 152, c.periods);
    // The last field ends at byte 174, so byte 175 of the record stays zero.
    putText(buffer, 154, 21, c.taxId);
    return Ok;
}

int HostCore::fileDef(const char* fileCode, char* buffer) const
{
    if (buffer == nullptr)
        return BadArgument;
    std::lock_guard lock(mutex_);
    std::memset(buffer, 0, FileDefSize);
    const auto code = fromC(fileCode);
    if (!code)
        return BadArgument;
    if (!company_)
        return NotInitialised;
    const QString key = code->trimmed().toUpper();
    // A code outside both lists and a listed code without a folder both answer NotDefined.
    if (!HostStandIn::LedgerCodes.contains(key) && !HostStandIn::OtherFileCodes.contains(key))
        return NotDefined;
    const std::optional<QString> folder = company_->fileFolder(key, companyFolder_);
    if (!folder)
        return NotDefined;
    // fileFolder returns no trailing separator, so "/" is added for every code but "SMD".
    const QString answer = isLedgerOrFolderWithSeparator(key) ? *folder + u'/' : *folder;
    const QByteArray bytes = answer.toUtf8();
    // 263 - 8 - 1 leaves 254 bytes of path. A longer one is refused, not cut, since a cut path
    // would name another place.
    constexpr int textSpace = FileDefSize - 8 - 1; // room for the terminating zero byte
    if (bytes.size() > textSpace)
        return TooLong;
    putText(buffer, 0, 8, key);
    std::memcpy(buffer + 8, bytes.constData(), static_cast<size_t>(bytes.size()));
    return Ok;
}

int HostCore::sectionDef(int section, int item, char* buffer) const
{
    if (buffer == nullptr)
        return BadArgument;
    std::lock_guard lock(mutex_);
    std::memset(buffer, 0, SectionDefSize);
    if (!company_)
        return NotInitialised;
    const HostSectionItem* def = company_->sectionItem(section, item);
    if (def == nullptr)
        return NotDefined;
    putText(buffer, 0, 26, def->text);
    putInt16(buffer, 26, def->number);
    putInt16(buffer, 28, def->length);
    // One byte only: a separator outside Latin-1 becomes 0, the same as none.
    buffer[30] = def->separator.isEmpty() ? '\0' : def->separator.at(0).toLatin1();
    // After the single byte at 30 the numbers sit at odd offsets without padding; the last one
    // fills bytes 35 and 36 of the 37.
    putInt16(buffer, 31, def->flag);
    putInt16(buffer, 33, def->upperCase ? 1 : 0);
    putInt16(buffer, 35, def->width);
    return Ok;
}

int HostCore::optionAllowed(const char* module, int option) const
{
    const auto code = fromC(module);
    if (!code)
        return BadArgument;
    std::lock_guard lock(mutex_);
    if (!company_)
        return NotInitialised;
    // With security off every option is allowed, even to a user the company file does not list.
    if (!company_->securityEnabled)
        return Ok;
    const HostUser* user = company_->findUser(userId_);
    return user != nullptr && HostCompanyFile::userMayUse(*user, *code, option) ? Ok : OptionDenied;
}
