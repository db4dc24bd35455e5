#pragma once

#include <QProcess>
#include <QRegularExpression>
#include <QString>
#include <QStringList>

// Reading a printed PDF back with poppler's tools.

// Runs a poppler tool; its standard output, or empty with `error` set.
inline QString RunPoppler(const QString& tool, const QStringList& args, QString* error) {
    QProcess process;
    process.start(tool, args);
    if (!process.waitForFinished(60000) || process.exitStatus() != QProcess::NormalExit ||
        process.exitCode() != 0) {
        *error = QStringLiteral("%1 %2 failed: %3 %4")
                     .arg(tool, args.join(u' '), process.errorString(),
                          QString::fromUtf8(process.readAllStandardError()));
        return {};
    }
    return QString::fromUtf8(process.readAllStandardOutput());
}

// The lines of a PDF printed in a fixed-pitch font, character for character: `pdftotext -layout`
// with the pitch measured on the first word, the left margin (the indent of the first line)
// removed, page breaks dropped. Trailing spaces are lost in a PDF, so lines have none.
// Empty with `error` set on failure.
inline QStringList PrintedLines(const QString& pdfPath, QString* error) {
    const QString boxes =
        RunPoppler(QStringLiteral("pdftotext"),
                   {QStringLiteral("-bbox"), QStringLiteral("-f"), QStringLiteral("1"),
                    QStringLiteral("-l"), QStringLiteral("1"), pdfPath, QStringLiteral("-")},
                   error);
    static const QRegularExpression word(QStringLiteral(
        R"re(<word xMin="([0-9.]+)" yMin="[0-9.]+" xMax="([0-9.]+)"[^>]*>([^<]+)<)re"));
    const QRegularExpressionMatch first = word.match(boxes);
    if (!first.hasMatch()) {
        if (error->isEmpty()) *error = QStringLiteral("no text in ") + pdfPath;
        return {};
    }
    const double pitch =
        (first.captured(2).toDouble() - first.captured(1).toDouble()) / first.captured(3).size();

    QString text = RunPoppler(
        QStringLiteral("pdftotext"),
        {QStringLiteral("-layout"), QStringLiteral("-fixed"), QString::number(pitch, 'f', 4),
         QStringLiteral("-enc"), QStringLiteral("UTF-8"), pdfPath, QStringLiteral("-")},
        error);
    text.remove(QChar(u'\f'));
    QStringList lines = text.split(u'\n');
    while (!lines.isEmpty() && lines.last().trimmed().isEmpty()) lines.removeLast();
    if (lines.isEmpty()) return {};
    qsizetype margin = 0;
    while (margin < lines.first().size() && lines.first()[margin] == u' ') ++margin;
    for (QString& line : lines) {
        if (line.left(margin).trimmed().isEmpty()) {
            line.remove(0, margin);
        } else {
            *error = QStringLiteral("text left of the margin: ") + line;
            return {};
        }
    }
    return lines;
}

// The size of the first page and where its first word starts, in points from the top left.
struct PdfPageGeometry {
    double width = 0;
    double height = 0;
    double textLeft = 0;
    double textTop = 0;
};

// The geometry of the first page; all zero with `error` set when it has no text.
inline PdfPageGeometry FirstPageGeometry(const QString& pdfPath, QString* error) {
    const QString boxes =
        RunPoppler(QStringLiteral("pdftotext"),
                   {QStringLiteral("-bbox"), QStringLiteral("-f"), QStringLiteral("1"),
                    QStringLiteral("-l"), QStringLiteral("1"), pdfPath, QStringLiteral("-")},
                   error);
    static const QRegularExpression page(
        QStringLiteral(R"re(<page width="([0-9.]+)" height="([0-9.]+)">)re"));
    // A glyph on a borderless page may start left of its edge.
    static const QRegularExpression word(
        QStringLiteral(R"re(<word xMin="(-?[0-9.]+)" yMin="(-?[0-9.]+)")re"));
    const QRegularExpressionMatch p = page.match(boxes);
    const QRegularExpressionMatch w = word.match(boxes);
    if (!p.hasMatch() || !w.hasMatch()) {
        if (error->isEmpty()) *error = QStringLiteral("no page or no text in ") + pdfPath;
        return {};
    }
    return {p.captured(1).toDouble(), p.captured(2).toDouble(), w.captured(1).toDouble(),
            w.captured(2).toDouble()};
}

// The page count that pdfinfo gives, or -1.
inline int PdfPageCount(const QString& pdfPath) {
    QString error;
    const QString info = RunPoppler(QStringLiteral("pdfinfo"), {pdfPath}, &error);
    static const QRegularExpression pages(QStringLiteral(R"(^Pages:\s+(\d+)$)"),
                                          QRegularExpression::MultilineOption);
    const QRegularExpressionMatch m = pages.match(info);
    return m.hasMatch() ? m.captured(1).toInt() : -1;
}

// The expected lines as they read back: without their trailing spaces.
inline QStringList AsReadBack(const std::vector<std::string>& lines) {
    QStringList result;
    for (const std::string& line : lines) {
        QString text = QString::fromStdString(line);
        while (text.endsWith(u' ')) text.chop(1);
        result.push_back(text);
    }
    return result;
}
