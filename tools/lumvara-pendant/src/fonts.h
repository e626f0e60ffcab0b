#pragma once
// The pages name fonts of another desktop; these are the Debian fonts that stand in for them,
// so that text is measured as it will be shown.

// Latin text in a sans face (the CJK font's Latin letters include a serifed capital I), Chinese
// from the CJK font; the application font as on the pendant.
void mapFonts();
