#include "crawl/TCodePage.h"

#include "crawl/Exception.h"

#include <unicode/ucnv.h>

#include <limits>

namespace {

// ICU's names for the converters that follow Microsoft's tables of these code pages.
const char* IcuName(int CodePage)
{
    switch (CodePage) {
    case 932:
        return "windows-31j";
    case 20932:
        return "EUC-JP";
    case 50220:
        return "ISO_2022,locale=ja,version=4";
    default:
        return nullptr;
    }
}

} // namespace

void TCodePage::TConverterClose::operator()(UConverter* p) const
{
    ucnv_close(p);
}

TCodePage::TCodePage(int CodePage) : fCodePage(CodePage)
{
    const char* name = IcuName(CodePage);
    if (!name)
        throw Exception(QStringLiteral("Code page %1 is not supported").arg(CodePage));
    UErrorCode status = U_ZERO_ERROR;
    fConverter.reset(ucnv_open(name, &status));
    if (U_FAILURE(status) || !fConverter)
        throw Exception(QStringLiteral("Code page %1 cannot be opened: %2")
                            .arg(CodePage).arg(QString::fromLatin1(u_errorName(status))));
    // Substitution is ICU's default for unmapped and illegal input: conversion goes on past them.
}

TCodePage::~TCodePage() = default;

QString TCodePage::ToUnicode(const QByteArray& Bytes)
{
    if (Bytes.isEmpty())
        return QString();
    if (Bytes.size() > std::numeric_limits<int32_t>::max())
        throw Exception(QStringLiteral("Text too large for code page %1").arg(fCodePage));
    const int32_t n = int32_t(Bytes.size());

    // One byte never yields more than one UTF-16 unit in these code pages; the retry covers a
    // converter that does better than that.
    QString text(n, Qt::Uninitialized);
    UErrorCode status = U_ZERO_ERROR;
    int32_t length = ucnv_toUChars(fConverter.get(), reinterpret_cast<UChar*>(text.data()), n,
                                   Bytes.constData(), n, &status);
    if (status == U_BUFFER_OVERFLOW_ERROR) {
        text = QString(length, Qt::Uninitialized);
        status = U_ZERO_ERROR;
        length = ucnv_toUChars(fConverter.get(), reinterpret_cast<UChar*>(text.data()), length,
                               Bytes.constData(), n, &status);
    }
    if (U_FAILURE(status))
        throw Exception(QStringLiteral("Conversion from code page %1 failed: %2")
                            .arg(fCodePage).arg(QString::fromLatin1(u_errorName(status))));
    if (length <= 0)
        throw Exception(QStringLiteral("Conversion from code page %1 yielded no text").arg(fCodePage));
    text.truncate(length);
    return text;
}
