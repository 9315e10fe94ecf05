#pragma once
// Fitting a problem's description into the free part of the title bar:
// first names become initials, then the text is cut with "...", and only
// when a cut would drop a link are the links' texts shortened, so that
// every reference stays clickable. Widths come from the caller's measure
// (the window's font), so this stays free of the window toolkit.
#include <functional>
#include <string>
#include <vector>

#include "gui/description_links.h"

// Pixel width of a text in the title bar's font.
using TTextMeasure = std::function<int(const std::wstring&)>;

// "Johann Friedrich Berger" -> "J. F. Berger": the surname is the last word
// of letters only (one inner hyphen allowed) that begins with a capital;
// words before it of more than two letters, all letters, capitalised,
// become their initial. Fewer than two words, no surname, or a surname in
// first place leave the text unchanged.
std::wstring AbbreviateFirstNames(const std::wstring& text);
// Each ","-separated part through AbbreviateFirstNames, until a part that
// holds a digit (a year, a source): it and the rest stay unchanged.
std::wstring AbbreviateAuthorNames(const std::wstring& text);
// Rewrites the segments and returns their joined texts: plain segments
// before the first link get their authors' names abbreviated (the old text
// kept as the long form); with `shortenLinks` each link's text becomes its
// first character and "...".
std::wstring AbbreviateDescriptionSegments(std::vector<TDescriptionSegment>& segments, bool shortenLinks);
// Fits the segments to `text`, a cut of their joined texts: the segment the
// cut falls in keeps the rest of `text`, the ones after it go. Refuses
// (changing nothing) when one of those carries a link, unless
// `dropLinks`.
bool TrimSegmentsToText(std::vector<TDescriptionSegment>& segments, const std::wstring& text, bool dropLinks);
// The text to show in `width` pixels; `segments` (the description's
// references and links, possibly none) are rewritten to match it.
std::wstring FitDescriptionToWidth(const std::wstring& description, const TTextMeasure& measure, int width,
                                   std::vector<TDescriptionSegment>& segments);
