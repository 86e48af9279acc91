#pragma once
// Trimming as the whole program means it: every character up to U+0020 (space and control
// characters) goes from both ends; other blanks, the ideographic space among them, stay.
#include <QString>
#include <QByteArrayView>
#include <QStringView>

QStringView TrimmedView(QStringView text);
// Shares the text when there is nothing to trim.
QString Trimmed(const QString& text);
// The same rule over bytes (header values, numbers on a command line).
QByteArrayView TrimmedView(QByteArrayView bytes);
// Empty, or nothing but characters up to U+0020.
bool IsBlank(QStringView text);
