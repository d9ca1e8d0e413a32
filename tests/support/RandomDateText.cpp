/*
 * Builds date-like fuzz texts from the caller's generator, so a fixed seed gives the same sequence
 * of texts.
 */
#include "RandomDateText.h"

#include <vector>

QString RandomDateText(std::mt19937& generator) {
    static const std::vector<QString> pieces = {
        "Mon",    "monday", "SUN", "Lun",      "Jan", "february", "FEB",  "Foo", "Dec", ",",     ", ",
        " ",      "  ",     "\t",  "/",        "-",   " - ",      ":",    "T",   "+",   ".",     "Z",
        "0",      "5",      "05",  "12",       "31",  "45",       "2026", "99",  "123", "+0100", "-0500",
        "+01:00", "GMT",    "é",   "Thursday", "May", "0000",     "00",   "9"};
    static const std::vector<QString> dates = {
        "Mon, 05 Jan 2026 10:20:30 +0100", "2026-01-05T10:20:30.123+01:00",          "05/01/2026 10:20:30",
        "Mon 05/01/2026 - 10:20",          "Tuesday, 6 January 2026 23:59:59 +0000", "2026-01-05T10:20:30Z"};
    std::uniform_int_distribution<std::size_t> piece(0, pieces.size() - 1);
    std::uniform_int_distribution<int> choice(0, 3);
    QString text;
    // choice yields 0 to 3, so three times in four a well-formed date is altered, and once in four
    // a random run of pieces is built.
    if (choice(generator) != 0) {
        text = dates[std::uniform_int_distribution<std::size_t>(0, dates.size() - 1)(generator)];
        // Up to three edits: each replaces 0 to 3 characters, at a position from 0 to the text's
        // end, with a piece, or deletes them when choice gives 0. A length of 0 inserts, and a
        // position at the end appends.
        for (int change = choice(generator); change > 0; --change) {
            const auto at = std::uniform_int_distribution<qsizetype>(0, text.size())(generator);
            const auto length = std::uniform_int_distribution<qsizetype>(0, 3)(generator);
            text.replace(at, length, choice(generator) == 0 ? QString() : pieces[piece(generator)]);
        }
    } else {
        // Between 0 and 12 pieces; a count of 0 gives an empty text.
        for (int count = std::uniform_int_distribution<int>(0, 12)(generator); count > 0; --count)
            text += pieces[piece(generator)];
    }
    return text;
}
