// MergePath on any two texts (input: Base 0xFF Rel).
//
// A Rel that begins with "/" comes back unchanged; any other result is a directory path: it ends
// with "/", begins with "/" when Base does, and equals what the item-list rules give (split both
// at every "/", drop one empty last item of each, apply Rel's items: "." and blank items skipped,
// ".." removes the last item of a list of more than one, anything else appended). Merging a
// result with an empty Rel gives it back, and a leading "./" on Rel changes nothing.
#include "FuzzSupport.h"

#include "support/MergePathOracle.h"
#include "url/LinkResolution.h"

#include <QStringList>

using MergePathOracle::ListMergePath;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QList<QString> args = fuzz::Texts(data, size, 2);
    const QString& base = args[0];
    const QString& rel = args[1];
    const QByteArray at = "base " + fuzz::Show(base) + " rel " + fuzz::Show(rel);

    const QString merged = MergePath(base, rel);
    if (rel.startsWith(u'/')) {
        FUZZ_CHECK(merged == rel, at);
        return 0;
    }
    FUZZ_CHECK(merged.endsWith(u'/'), at);
    if (base.startsWith(u'/'))
        FUZZ_CHECK(merged.startsWith(u'/'), at);
    FUZZ_CHECK(merged == ListMergePath(base, rel), at);
    FUZZ_CHECK(MergePath(merged, QString()) == merged, at);
    FUZZ_CHECK(MergePath(base, QStringLiteral("./") + rel) == merged, at);
    return 0;
}
