// XML from outside: the pull reader and the document tree built on it.

#include "platform/xml/XmlDocument.h"
#include "platform/xml/XmlReader.h"
#include "tests/fuzz/FuzzInput.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QByteArray input = fuzz::bytes(data, size);
    fuzz::refusalsAllowed([&] {
        xml::XmlReader reader(input, QStringLiteral("fuzz.xml"));
        while (!reader.atEnd())
            reader.readNext();
    });
    return fuzz::refusalsAllowed([&] { xml::parseDocument(input, QStringLiteral("fuzz.xml")); });
}
