// Local date from the system clock, the DAYLEAF_TODAY override or a test's fixed date.
#include "platform/clock.h"

#include <cstdio>
#include <cstdlib>
#include <ctime>

namespace {
std::optional<GregorianDate> gFixed;
bool gReportedBadEnv = false;

bool IsCivilLeap(int32_t year) { return year % 4 == 0 && (year % 100 != 0 || year % 400 == 0); }
}  // namespace

std::optional<GregorianDate> ParseCivilDate(std::string_view text) {
    if (text.size() != 10 || text[4] != '-' || text[7] != '-') return std::nullopt;
    int32_t parts[3] = {0, 0, 0};
    const size_t starts[3] = {0, 5, 8};
    const size_t lengths[3] = {4, 2, 2};
    for (int p = 0; p < 3; ++p) {
        for (size_t i = 0; i < lengths[p]; ++i) {
            char c = text[starts[p] + i];
            if (c < '0' || c > '9') return std::nullopt;
            parts[p] = parts[p] * 10 + (c - '0');
        }
    }
    const int32_t year = parts[0], month = parts[1], day = parts[2];
    static constexpr int32_t kLengths[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (year < 1 || month < 1 || month > 12 || day < 1) return std::nullopt;
    const int32_t length = kLengths[month - 1] + (month == 2 && IsCivilLeap(year) ? 1 : 0);
    if (day > length) return std::nullopt;
    return GregorianDate{month, day, year};
}

void SetFixedLocalDate(std::optional<GregorianDate> date) { gFixed = date; }

GregorianDate ReadLocalDate() {
    if (gFixed) return *gFixed;
    if (const char* env = std::getenv("DAYLEAF_TODAY"); env && *env) {
        if (auto parsed = ParseCivilDate(env)) return *parsed;
        if (!gReportedBadEnv) {
            gReportedBadEnv = true;
            std::fprintf(stderr,
                         "dayleaf: DAYLEAF_TODAY=\"%s\" is not a date of the form YYYY-MM-DD; "
                         "using the system clock\n",
                         env);
        }
    }
    std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    return GregorianDate{local.tm_mon + 1, local.tm_mday, local.tm_year + 1900};
}
