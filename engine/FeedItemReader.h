#pragma once

#include "TInfoNotification.h"
#include "XmlDocument.h"

#include <functional>
#include <memory>

// Reading one item of a feed document. RSS 2.0, RSS 1.0 and Atom share one rule set: only
// element names (without regard to namespaces or letter case), texts and a few attributes
// are looked at, never the document's format or version.

// True for text, CDATA and comment nodes: their names match no name test. Every other child
// (element or processing instruction) is tested by its name.
bool IsCharacterData(const XmlNode& node);

// The most UTF-16 units of one text that the store keeps.
inline constexpr qsizetype MaxStoredTextLength = qsizetype{1} << 20;

// The text as the store keeps it: at most MaxStoredTextLength UTF-16 units, cut on a
// character boundary.
QString CappedForStore(QString text);

// True when the node is an "item" or "entry" element, in any letter case and without prefix.
bool IsFeedItem(const XmlNode& node);

// Whether the node is the element `word` (lower case, no ":"): its name in lower case equals it.
bool NodeIs(const XmlNode& node, const char* word);

// Calls visit for every item or entry element below node (node itself excluded), in
// document order, at any depth; an item is handed over whole and not searched further.
void ForEachFeedItem(const XmlNode& node, const std::function<void(const XmlNode& item)>& visit);

// The notification record for an item or entry element, filled from its direct children;
// null when the item lacks a title, an identity or a description that is not empty once
// cleaned. Each text is kept to 1 Mi UTF-16 units at most. Raises only when reading the
// document fails (a date that cannot be read keeps the date read before it).
std::unique_ptr<TInfoNotification> ReadFeedItem(const XmlNode& item);
