/*
 * Words the tool's file, state and output failures for the user in the run's language. FileCause
 * turns an errno into a known phrase or keeps the caller's text. FileError and StateError build
 * one sentence around it for each kind of failure. OutputConflict checks the planned outputs
 * before a crawl, so that no two of them land in one file.
 */
#include "tools/ToolWording.h"

#include "app/EFileError.h"
#include "app/TOutputFile.h"
#include "app/TOutputTarget.h"
#include "app/TSitemapWriter.h"
#include "state/TCrawlState.h"
#include "tools/TCrawlOptions.h"
#include "tools/TToolText.h"

#include <QList>

#include <cerrno>

QString ToolWording::FileCause(int error, const QString& fallback)
{
    // Only the errno values listed here get a translated phrase; any other keeps the fallback the
    // caller passed, such as the error's own cause.
    switch (error) {
    case ENOENT: return TToolText::tr("no such file or folder");
    case EACCES:
    // EPERM and EACCES read the same to the user.
    case EPERM: return TToolText::tr("permission denied");
    case EISDIR: return TToolText::tr("it is a folder");
    case ENOTDIR: return TToolText::tr("a part of the path is not a folder");
    case ENOSPC: return TToolText::tr("no space left on the device");
    case EROFS: return TToolText::tr("read-only file system");
    case EFBIG: return TToolText::tr("the file is too large");
    case EPIPE: return TToolText::tr("the reader went away");
    default: return fallback;
    }
}

namespace {

// How a message names an output: its option and value as given.
QString OutputLabel(const char* option, const TOutputTarget& target)
{
    if (target.IsStandardOutput())
        return QLatin1String(option) + QStringLiteral(" -");
    return QStringLiteral("%1 \"%2\"").arg(QLatin1String(option), target.Path());
}

} // namespace

QString ToolWording::FileError(const EFileError& e)
{
    const QString cause = FileCause(e.Error(), e.Cause());
    // Standard output is checked first, so its message never names a path.
    if (e.OnStandardOutput())
        return TToolText::tr("cannot write to standard output: %1").arg(cause);
    if (e.Kind() == EFileError::TKind::Create)
        return TToolText::tr("cannot create file \"%1\": %2").arg(e.Path(), cause);
    return TToolText::tr("cannot write file \"%1\": %2").arg(e.Path(), cause);
}

QString ToolWording::StateError(const EStateError& e)
{
    using K = EStateError::TKind;
    switch (e.Kind()) {
    case K::Open:
        return TToolText::tr("cannot open the crawl state \"%1\": %2").arg(e.Path(), FileCause(e.Error(), e.Detail()));
    case K::NotOurs:
        return TToolText::tr("\"%1\" is not a crawl state of lintrove-crawl; the file was left as it was").arg(e.Path());
    case K::Corrupt:
        return TToolText::tr("the crawl state \"%1\" is damaged or not a database (%2); the file was left as it was")
            .arg(e.Path(), e.Detail());
    case K::Newer:
        return TToolText::tr("the crawl state \"%1\" was written by a newer lintrove-crawl (version %2 of the file)")
            .arg(e.Path(), e.Detail());
    case K::Busy:
        return TToolText::tr("the crawl state \"%1\" is in use by another crawl").arg(e.Path());
    case K::Write:
        return TToolText::tr("cannot write the crawl state \"%1\": %2; it keeps what was written before")
            .arg(e.Path(), FileCause(e.Error(), e.Detail()));
    case K::OtherStart:
        return TToolText::tr("the crawl state \"%1\" belongs to a crawl of %2: give another file for this start URL")
            .arg(e.Path(), e.Detail());
    case K::OtherOptions:
        return TToolText::tr("the crawl state \"%1\" was kept with other values of %2: give the same ones, or another file")
            .arg(e.Path(), e.Detail());
    case K::NothingToResume:
        return TToolText::tr("--resume: the crawl state \"%1\" holds no crawl to resume").arg(e.Path());
    }
    // Reached only when the kind is none of the cases above; the error's own message is used.
    return e.Message();
}

QString ToolWording::OutputConflict(const TCrawlOptions& options)
{
    struct TOutput {
        QString Path;
        QString Label;
    };
    // Outputs are collected in a fixed order: sitemap, report, events. When a sitemap is given it
    // is first, and the split check below relies on that.
    QList<TOutput> outputs;
    const TOutputTarget sitemap(options.OutputPath);
    // The sitemap is compared under the path SitemapFilePath derives from the given path and the
    // gzip setting.
    if (!options.OutputPath.isEmpty())
        outputs.append({SitemapFilePath(options.OutputPath, options.Sitemap.Gzip),
                        sitemap.IsStandardOutput() ? TToolText::tr("the sitemap on standard output")
                                                   : OutputLabel("--output", sitemap)});
    if (!options.ReportPath.isEmpty())
        outputs.append({options.ReportPath, OutputLabel("--report", TOutputTarget(options.ReportPath))});
    if (options.Events)
        outputs.append({TOutputTarget::StandardOutputPath(), TToolText::tr("--events (standard output)")});
    // Each pair is compared once, and the first pair found in collection order is the one
    // reported, e.g. "--output "a.xml" and --report "a.xml" write to the same file".
    for (qsizetype i = 0; i < outputs.size(); ++i)
        for (qsizetype k = i + 1; k < outputs.size(); ++k)
            if (TOutputFile::SameFile(outputs.at(i).Path, outputs.at(k).Path))
                return TToolText::tr("%1 and %2 write to the same file").arg(outputs.at(i).Label, outputs.at(k).Label);
    // Only a split sitemap written to a file has parts. Index 0 is that sitemap itself, so the
    // loop starts at 1 and checks each other output against the part names.
    if (options.Sitemap.Split && !options.OutputPath.isEmpty() && !sitemap.IsStandardOutput()) {
        for (qsizetype k = 1; k < outputs.size(); ++k)
            if (IsSitemapPartPath(options.OutputPath, options.Sitemap.Gzip, outputs.at(k).Path))
                return TToolText::tr("%1 has the name of a part of the split sitemap %2")
                    .arg(outputs.at(k).Label, outputs.at(0).Label);
    }
    return QString();
}
