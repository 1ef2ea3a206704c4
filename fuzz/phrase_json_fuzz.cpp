// Any byte string either fails to decode with JsonFormatError or decodes to a
// list that survives a write and a read unchanged.
#include "core/PhraseJson.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    QList<pm::Phrase> list;
    try {
        list = pm::PhraseJson::decode(bytes);
    } catch (const pm::JsonFormatError&) {
        return 0;
    }
    const QList<pm::Phrase> again = pm::PhraseJson::decode(pm::PhraseJson::encode(list));
    if (!(again == list))
        std::abort();
    return 0;
}
