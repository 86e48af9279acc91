#pragma once
// Why a request got no answer, as the user reads it: the tool's messages and the window's boxes
// word a failure alike. English in the code; the Japanese comes with the tool's translation
// (tools/translations), which the window loads too under a Japanese locale.
#include <QCoreApplication>
#include <QString>

struct TFailure;

class TFailureWording {
    Q_DECLARE_TR_FUNCTIONS(TFailureWording) // the context lupdate files the texts under

public:
    // The failure's kind in words, with the transfer's own detail in parentheses; empty for none.
    static QString Text(const TFailure& failure);
};
