#pragma once
// Why a request got no answer, in words for the user: the tool's words, which the window shows
// too. They are filed under the tool's translation context "TToolText" (tools/translations holds
// the Japanese), so each front end gets them in the language it has loaded.
#include <QString>

struct TFailure;

namespace FailureWording {
// The failure's kind in words, with the transfer's own detail in parentheses; empty for none.
QString Text(const TFailure& failure);
}
