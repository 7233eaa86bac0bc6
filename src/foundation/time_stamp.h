#pragma once
// Time services: seconds for run timing, and the locale's date and time texts for
// printed stamps and logs.

#include <string>

namespace ob7 {

// Seconds from a fixed start, from a monotonic clock (never wraps or jumps).
double GetSeconds();

// Today's date and the time of now in the locale's short forms (the C library's
// current LC_TIME locale). Every date and time text below reads the moment that the
// environment variable SOURCE_DATE_EPOCH gives in seconds since 1970, in UTC, when it
// holds such a number (reproducible output); other values are ignored.
std::string GetDateString();
std::string GetTimeString();

// Now, formatted by a date or time picture: runs of y (yy two digits, yyyy four), M, d,
// H (24 h), h (12 h), m and s (one letter: no padding, two: two digits); text in single
// quotes and every other character is copied. "yyyy M d" gives "2026 12 7".
std::string FormatDateTimePicture(const std::string& picture);

// Print-stamp option bits of the preferences.
enum StampBits : int { kStampTime = 0x800, kStampDate = 0x1000 };

// "Date <date>" and/or "Time <time>" by the stamp bits, separated by a blank; the
// labels only when `withLabels`. Empty when neither bit is set.
std::string FormatTimeDateStamp(int stampBits, bool withLabels);

}  // namespace ob7
