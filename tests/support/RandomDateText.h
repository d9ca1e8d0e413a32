#pragma once

#include <QString>

#include <random>

// Date-like texts: well-formed dates of the four feed notations with pieces replaced, added
// or dropped, and random runs of the pieces that dates are made of.
QString RandomDateText(std::mt19937& generator);
