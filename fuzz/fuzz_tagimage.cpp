// A tag image, any bytes: restore and diff read whatever file they are
// given. Either the text is refused with a reason, or it is an image whose
// every page holds hex of its page's length, whose page 03 is its tag, and
// which reads back the same from the text a dump would write of it.
#include "fuzz/fuzzcheck.h"

#include "cli/tagimage.h"
#include "link/hextext.h"

#include <cstddef>
#include <cstdint>

using namespace tavo::cli;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray text(reinterpret_cast<const char *>(data), qsizetype(size));
    QString why;
    const std::optional<TagImage> image = parseImage(text, &why);
    if (!image) {
        FUZZ_CHECK(!why.isEmpty());
        return 0;
    }
    FUZZ_CHECK(image->tag.manufacturer.size() == 2 && image->tag.serial.size() == 6);
    for (auto it = image->pages.cbegin(); it != image->pages.cend(); ++it) {
        FUZZ_CHECK(pageDigits(it.key()) > 0 && it->data.size() == pageDigits(it.key()));
        FUZZ_CHECK(tavo::link::isHexText(it->data));
    }
    if (image->pages.contains(QStringLiteral("03")))
        FUZZ_CHECK(image->pages.value(QStringLiteral("03")).data == image->tag.manufacturer + image->tag.serial);
    const std::optional<TagImage> again = parseImage(toJson(*image), &why);
    FUZZ_CHECK(again && again->tag == image->tag && again->pages == image->pages && again->taken == image->taken &&
               again->reader == image->reader);
    return 0;
}
