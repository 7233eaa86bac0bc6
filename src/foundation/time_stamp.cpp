/*
 * Gives the program its run clock and its date and time texts. The text functions take their
 * moment from Now, which prefers SOURCE_DATE_EPOCH and otherwise reads the local clock, so a fixed
 * environment fixes the texts. GetSeconds stands apart: it reads the steady clock and ignores that
 * variable. Nothing is cached, so each text reads the environment and the clock again.
 */
#include "foundation/time_stamp.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

namespace ob7 {
namespace {

// The moment SOURCE_DATE_EPOCH names (seconds since 1970 in decimal digits), in UTC, so
// that output written from the same input is the same file anywhere; false when the
// variable is not set or not such a number.
bool SourceDateEpoch(std::tm& t) {
    const char* text = std::getenv("SOURCE_DATE_EPOCH");
    // Eighteen digits at most keep the sum below 10^18, within a 64-bit time_t, so the loop cannot
    // overflow.
    if (!text || !*text || std::strlen(text) > 18) return false;
    std::time_t seconds = 0;
    for (const char* c = text; *c; ++c) {
        if (*c < '0' || *c > '9') return false;
        seconds = seconds * 10 + (*c - '0');
    }
    // A count whose year does not fit tm_year gives null, and Now then falls back to local time.
    return gmtime_r(&seconds, &t) != nullptr;
}

// Now in local time, or the reproducible moment when one is set.
std::tm Now() {
    std::tm t{};
    if (!SourceDateEpoch(t)) {
        const std::time_t now = std::time(nullptr);
        localtime_r(&now, &t);
    }
    return t;
}

std::string FormatNow(const char* format) {
    const std::tm now = Now();
    char text[100];
    // strftime returns 0 when the text does not fit, which gives an empty string.
    std::size_t n = std::strftime(text, sizeof text, format, &now);
    return std::string(text, n);
}

}  // namespace

double GetSeconds() {
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

std::string GetDateString() { return FormatNow("%x"); }

std::string GetTimeString() { return FormatNow("%X"); }

std::string FormatDateTimePicture(const std::string& picture) {
    const std::tm t = Now();
    std::string out;
    for (std::size_t i = 0; i < picture.size();) {
        char c = picture[i];
        if (c == '\'') {
            std::size_t close = picture.find('\'', i + 1);
            // An unclosed quote copies everything to the end of the picture; i then passes the
            // size and ends the loop.
            if (close == std::string::npos) close = picture.size();
            out += picture.substr(i + 1, close - i - 1);
            i = close + 1;
            continue;
        }
        std::size_t run = 1;
        while (i + run < picture.size() && picture[i + run] == c) ++run;
        // Stays -1 for a letter that is no picture code; its run is then copied unchanged.
        int value = -1;
        switch (c) {
        case 'y': value = run >= 3 ? t.tm_year + 1900 : t.tm_year % 100; break;
        case 'M': value = t.tm_mon + 1; break;
        case 'd': value = t.tm_mday; break;
        case 'H': value = t.tm_hour; break;
        case 'h': value = t.tm_hour % 12 == 0 ? 12 : t.tm_hour % 12; break;
        case 'm': value = t.tm_min; break;
        case 's': value = t.tm_sec; break;
        default: break;
        }
        if (value < 0) {
            out.append(run, c);
        } else {
            char text[16];
            // The year shortens for short runs and the other values pad for long ones: in 2026, y
            // and yy give 26 and yyy gives 2026, while month 7 is 7 for M and 07 for MM.
            bool twoDigits = c == 'y' ? run < 3 : run >= 2;
            std::snprintf(text, sizeof text, twoDigits ? "%02d" : "%d", value);
            out += text;
        }
        i += run;
    }
    return out;
}

std::string FormatTimeDateStamp(int stampBits, bool withLabels) {
    std::string stamp;
    if (stampBits & kStampDate) {
        if (withLabels) stamp += "Date ";
        stamp += GetDateString();
    }
    if ((stampBits & kStampDate) && (stampBits & kStampTime)) stamp += ' ';
    if (stampBits & kStampTime) {
        if (withLabels) stamp += "Time ";
        stamp += GetTimeString();
    }
    return stamp;
}

}  // namespace ob7
