#pragma once
#include <QString>

// The small markup of the window's titles and result texts: FONT with color, size (points)
// and face, B, and blink; other tags are dropped and "&&" shows as one "&", as in the
// controls' captions. Tags may be left open and names are matched ignoring letter case.

// The markup as Qt rich text; with blinkOn false the blinking parts keep their room but
// are not seen.
QString markupToRichText(const QString& markup, bool blinkOn = true);
bool markupBlinks(const QString& markup);
