#pragma once

#include <QDate>
#include <QString>

// The short date as the settings files store it: "yyyy/M/d", e.g. "2027/6/12",
// at most 10 characters. An invalid date gives the empty string.
QString DateText(const QDate& date);

// Reads a date written by DateText. Files from older systems may use "-" or "."
// instead of "/" and may pad month and day with zeros, so those are accepted
// too; surrounding spaces are ignored. Anything else, an impossible date such
// as 2027/2/30 included, gives an invalid QDate.
QDate DateFromText(const QString& text);
